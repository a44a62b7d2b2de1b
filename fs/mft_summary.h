// What the first pass over a volume's MFT learned (the taken DOS names,
// the plain 8.3 names, the folder index and the orphans), kept for the whole run for
// every later volume object of the same partition: the main screen makes
// a new one for every key, and going back into a drive then costs no new
// pass. The BIOS disks are only read, so what was learned stays true.
#pragma once

#include <cstdint>

#include "fs/ntfs_volume.h"

struct MftSummary {
    // Which volume: the BIOS disk and partition start, and what its boot
    // sector and MFT say, in case another volume was put there.
    uint8_t disk;
    uint64_t start;
    uint64_t serialNumber;
    uint32_t recordCount;
    // Volume objects using it now; it is freed only when none is.
    uint16_t users;
    TakenShortName* takenNames;
    uint16_t takenCount;
    PlainShortName* plainNames;
    uint32_t plainCount;
    uint16_t plainUsable;
    FolderEntry* folderEntries;
    uint32_t folderEntryCount;
    uint16_t folderIndexed;
    uint32_t unreadableRecords;
    uint32_t* unreadableList;
    uint32_t unreadableListCount;
    bool unreadableKnown;
    OrphanName* orphanNames;
    uint32_t orphanCount;
    uint16_t orphansKnown;
};

// The summary of the volume, with one more user; null when none is kept.
MftSummary* findMftSummary(uint8_t disk, uint64_t start, uint64_t serialNumber, uint32_t recordCount);
// Keeps a new summary, with one user, taking over the tables it is given;
// null (and the tables stay the caller's) when it cannot be kept.
MftSummary* keepMftSummary(const MftSummary& learned);
// One user fewer.
void releaseMftSummary(MftSummary* summary);
// Frees every summary no volume uses; true when one was freed. Run when
// memory is short.
bool dropIdleMftSummaries();
