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
    // Of the unnamed stream, whole: files of 4 GiB and more are no rarity.
    uint64_t size;
    // First 36 characters of the long name, blank-padded; all zero when
    // the record has no long name.
    uint8_t longName[36];
    // Non-zero when the unnamed stream is a placeholder and Windows keeps
    // the file's bytes elsewhere (a WOF-compressed file): its zeros are not
    // the file and must not be copied as if they were.
    uint8_t dataElsewhere;
};

constexpr uint16_t itemsPerPage = 256;

// An entry's whole long name as NTFS keeps it: up to 255 UTF-16 code
// units, which DOS characters may not hold. A copy onto a drive that keeps
// long names gives the entry this name.
struct LongName {
    uint8_t length;  // 0: none known
    uint16_t units[255];
};

// The folder that holds a volume's orphans: deleted entries whose folder's
// record has gone to a file, or to a folder of a later life. No record has
// this number (the MFT's records stay far below it).
constexpr uint32_t orphanFolderRecord = 0xFFFFFFF0u;
// Its row at the end of the root's listing: names DOS cannot hold, so that
// no real entry is taken for it; a copy makes it as orphanFolderCopyName.
constexpr char orphanFolderShortName[] = "<ORPHAN>";
constexpr char orphanFolderLongName[] = "<Orphan files>";
constexpr char orphanFolderCopyName[] = "ORPHANS";

// Answers of listFolder and listDeletedFolder.
constexpr uint8_t listingDone = 0;
constexpr uint8_t listingMore = 2;
