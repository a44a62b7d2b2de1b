// One row of a folder listing, as the NTFS scan yields it.
#pragma once

#include <cstdint>

enum DirItemFlags : uint8_t {
    itemReadOnly = 0x01,
    itemHidden = 0x02,
    itemSystem = 0x04,
    itemBit3 = 0x08,
    itemFolder = 0x10,
    itemArchive = 0x20,
    itemDeleted = 0x40,
    itemCompressed = 0x80,
};

struct DirItem {
    // 8 base characters then 3 extension characters, blank-padded, no dot;
    // all zero when the record has no short name.
    uint8_t shortName[11];
    uint8_t flags;
    uint16_t dosTime;
    uint16_t dosDate;
    uint32_t record;
    uint32_t size;
    // First 36 characters of the long name, blank-padded; all zero when
    // the record has no long name.
    uint8_t longName[36];
    // Non-zero when the unnamed stream is a placeholder and Windows keeps
    // the file's bytes elsewhere (a WOF-compressed file): its zeros are not
    // the file and must not be copied as if they were.
    uint8_t dataElsewhere;
};

constexpr uint16_t itemsPerPage = 256;

// Answers of listFolder and listDeletedFolder.
constexpr uint8_t listingDone = 0;
constexpr uint8_t listingMore = 2;
