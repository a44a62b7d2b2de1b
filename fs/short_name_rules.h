// The rules for 8.3 names on their own, free of disk and DOS calls: which
// characters DOS takes, when a long name stands as an 8.3 name as it is,
// and the names made up for entries that have only a long name.
#pragma once

#include <cstdint>

// A real DOS name that a generated one could be mistaken for, with the
// folder it lives in.
struct TakenShortName {
    uint32_t parent;
    uint8_t name[11];
};

namespace ntfs {

// DOS's upper case (dosUpperCase), and "_" for what DOS refuses in a name.
extern const uint8_t* const dosCharacterTable;
inline uint8_t dosCharacter(uint8_t c) { return dosCharacterTable[c]; }

// The upper-case 8.3 split of a converted long name when it is a valid
// DOS file name as it stands; false otherwise.
bool plainShortName(const uint8_t* name, uint16_t length, uint8_t* shortName);

// Whether the `length` characters at `base` (an 8.3 name's base, either
// letter case) name a device DOS finds in every folder.
bool isDeviceName(const uint8_t* base, uint16_t length);

// Whether a real DOS name could equal a made-up one (in DOS's upper case).
bool looksMadeUp(const uint8_t* shortName);

// The pieces a made-up 8.3 name is built from, taken from a converted long
// name (takeNameParts).
struct NameBasis {
    uint8_t basis[6];
    uint8_t basisLength;
    uint8_t extension[3];
    uint8_t extensionLength;
};
void takeNameParts(const uint8_t* name, uint16_t length, NameBasis& parts);

// The 8.3 name made for record `record` of a volume of `recordCount`
// records in `folder`, stepping around the real DOS names in `taken`; the
// `link`-th of a record's `links` names in one folder (hard links) gets a
// number of its own.
void makeShortName(const NameBasis& parts, uint32_t record, uint32_t recordCount, uint32_t folder,
                   const TakenShortName* taken, uint16_t takenCount, uint8_t* shortName, uint16_t link = 0,
                   uint16_t links = 1);

}  // namespace ntfs
