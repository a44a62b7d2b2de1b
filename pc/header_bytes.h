// What the machine reads of images' own structures (containers' headers
// before their library is given the file, a partition image's boot
// sector): fields of either byte order, and reads that never reach past
// the file's end, so that a header naming offsets beyond it fails the
// check instead of the read.
#pragma once

#include <sys/types.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>

namespace pc::header_bytes {

inline uint64_t bigEndian(const uint8_t* s, size_t at, int bytes) {
    uint64_t v = 0;
    for (int i = 0; i < bytes; ++i) v = v << 8 | s[at + size_t(i)];
    return v;
}

inline uint64_t littleEndian(const uint8_t* s, size_t at, int bytes) {
    uint64_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) v = v << 8 | s[at + size_t(i)];
    return v;
}

inline void putLittleEndian(uint8_t* s, size_t at, uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) s[at + size_t(i)] = uint8_t(value >> (8 * i));
}

inline bool readExactly(int fd, uint64_t offset, void* into, size_t bytes, uint64_t fileSize) {
    if (offset > fileSize || bytes > fileSize - offset) return false;
    return ::pread(fd, into, bytes, off_t(offset)) == ssize_t(bytes);
}

}  // namespace pc::header_bytes
