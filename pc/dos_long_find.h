// 714Eh / 714Fh / 71A1h, the find first, find next and find close of DOS
// 7: searches by long name, each with a handle of its own, that fill the
// 318-byte find data record:
//   00h attributes (32 bits)         04h creation time (64 bits)
//   0Ch last access time (64 bits)   14h last write time (64 bits)
//   1Ch size, high 32 bits           20h size, low 32 bits
//   24h 8 bytes kept zero            2Ch long name, NUL-terminated (260 bytes)
//   130h short name, NUL-terminated (14 bytes)
// Times are Windows file times (100 ns units since 1601, UTC), or with date
// format 1 the DOS time (low word) and date (high word) in the low 32 bits
// of each. The host keeps no creation time every file system has, so the
// last write time stands for it. Names are in DOS characters, whatever
// the name mode: the long name as pc/long_names.h spells it, so that
// conversion flag bit 0 (CX) says when '_' stands in for characters. The
// machine makes no aliases, so the short name is always empty: a long
// name that is itself an 8.3 name needs none, and the others have none.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace pc {

constexpr size_t longFindRecordSize = 318;

// `pattern` is a long path (UTF-8) whose last component is matched, as
// LongNamePattern does, against the entries of its folder: "." and ".."
// first below the root, then the host's entries in byte order. An entry is
// found when `allowed` admits its hidden, system and folder bits (as for
// 4Eh) and it has every bit of `required`. Each returns 0 or a DOS error
// code (errorNoMoreFiles when nothing, or nothing more, is found).
uint16_t dosLongFindFirst(const std::string& pattern, uint8_t allowed, uint8_t required, uint16_t dateFormat,
                          void* record, uint16_t& handle, uint16_t& conversion);
uint16_t dosLongFindNext(uint16_t handle, uint16_t dateFormat, void* record, uint16_t& conversion);
// A search stays open after its last entry until it is closed. A program
// that leaves searches open finds its oldest one taken for a new search
// when all 64 are in use.
uint16_t dosLongFindClose(uint16_t handle);

void forgetLongSearches();

}  // namespace pc
