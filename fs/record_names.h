// The names of the MFT record read last, taken from its $FILE_NAME values
// and converted into DOS characters when first used.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/byte_view.h"
#include "base/string.h"
#include "fs/ntfs_outcome.h"
#include "fs/short_name_rules.h"

namespace ntfs {

// Where the fields of a $FILE_NAME value lie.
namespace fileName {
constexpr size_t parent = 0x00;      // the folder's reference; the record number's low 32 bits
constexpr size_t parentSequence = 0x06;  // the folder record's sequence number when the name was made
constexpr size_t modified = 0x10;    // NTFS time; Windows updates it only now and then
constexpr size_t fileFlags = 0x38;   // the DOS attributes in the low byte
constexpr size_t nameLength = 0x40;  // UTF-16 code units
constexpr size_t nameSpace = 0x41;
constexpr size_t name = 0x42;
}  // namespace fileName

// Which names a $FILE_NAME gives: a DOS name is also the long name when
// the two are one (win32AndDos).
constexpr uint8_t nameSpacePosix = 0;
constexpr uint8_t nameSpaceWin32 = 1;
constexpr uint8_t nameSpaceDos = 2;
constexpr uint8_t nameSpaceWin32AndDos = 3;

// One name of a record, as its $FILE_NAME value gives it. A pass over the
// MFT meets far more names than it uses, and converting one costs
// a DOS call per character (Unicode.dat), so a name is kept as it stands
// and converted when it is first used (convertRecordName).
struct RecordName {
    uint32_t parent;
    uint16_t parentSequence;
    uint8_t nameSpace;
    uint8_t fileFlags;
    uint8_t length;       // UTF-16 code units
    bool converted;
    uint64_t modified;    // NTFS time
    uint8_t units[2 * 255];
    // Set by convertRecordName:
    uint16_t dosTime;
    uint16_t dosDate;
    uint8_t text[36];     // converted, blank-padded
    // For a made-up 8.3 name, which only entries without a DOS name need:
    // taken by makeShortName.
    bool partsTaken;
    NameBasis parts;
    uint8_t shortName[11];  // the 8.3 split in upper case, for DOS names
    // A long name that is itself a valid 8.3 name gives that name, in upper
    // case, to an entry without a DOS name (as Windows would make it); set
    // by standsAsItIs.
    uint8_t plainName[11];
};
constexpr uint16_t maxRecordNames = 256;

inline bool isDosName(const RecordName& name) {
    return name.nameSpace == nameSpaceDos || name.nameSpace == nameSpaceWin32AndDos;
}

// Takes the $FILE_NAME value into `names` after the `count` there.
Outcome collectName(ByteView value, RecordName* names, uint16_t& count);

// Fills in the converted fields of `name` (once).
void convertRecordName(RecordName& name);
// The whole name in DOS characters, however long (text holds 36 of them).
String wholeName(const RecordName& name);
// Whether the long name is a valid 8.3 name as it stands (see plainName).
bool standsAsItIs(RecordName& name);
// The 8.3 split of a DOS name in DOS's upper case, in `scratch` (11
// bytes) or in the name.
const uint8_t* dosShortName(RecordName& name, uint8_t* scratch);
// The 8.3 name made for an entry that has only a long name.
void makeShortName(RecordName& name, uint32_t record, uint32_t recordCount, uint32_t folder,
                   const TakenShortName* taken, uint16_t takenCount, uint8_t* shortName, uint16_t link = 0,
                   uint16_t links = 1);

// Which of a record's `count` names in `folder` a made-up 8.3 name comes
// from when the record has no DOS name there: the last Win32 name, else
// the last POSIX name; -1 when there is a DOS name or no long name.
int16_t nameForMadeUpShortName(const RecordName* names, uint16_t count, uint32_t folder);

}  // namespace ntfs
