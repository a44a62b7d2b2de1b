// The folder index the first pass over the MFT fills: for every usable
// record, one entry for each folder its names lie in. A listing, a walk
// level or a path then reads only the records of its folder, each once;
// a record the pass turned away (damaged, unnamed, an extension record)
// has no entry and is skipped as before.
//
// It costs 8 bytes for each record and each further folder a hard link
// puts it in, and half as much again while it grows: 12 MB at the most
// for a million records. When it cannot have them (the DOS heap is short,
// or the volume has more than folderIndexLimit names), the volume keeps
// the old way, a pass over the MFT per enumeration. Placing the entries
// by folder at the end of the pass takes a second copy of them and 4
// bytes a record for a moment; without those it sorts them in place.
#include "base/memory.h"
#include "fs/folder_sort.h"
#include "fs/mft_summary.h"
#include "fs/ntfs_volume.h"
#include "fs/record_names.h"

using namespace ntfs;

// One bound for every volume the program opens, which tests lower.
uint32_t folderIndexLimit = 0x00FFFFFFu;

void NtfsVolume::noteFolderEntries(uint32_t record) {
    if (!folderIndexed) return;
    for (uint16_t k = 0; k < recordNameCount; ++k) {
        uint32_t parent = recordNames[k].parent;
        // Once per folder the record has names in.
        bool seen = false;
        for (uint16_t e = 0; e < k && !seen; ++e) seen = recordNames[e].parent == parent;
        if (seen) continue;
        if (folderEntryCount == folderEntryCapacity) {
            // Room for one name a record at first, which most volumes need.
            uint32_t larger = folderEntryCapacity ? folderEntryCapacity + folderEntryCapacity / 2 + 64
                                                  : recordCount - firstUserRecord + 64;
            if (larger > folderIndexLimit) larger = folderIndexLimit;
            FolderEntry* grown = larger > folderEntryCount ? newArray<FolderEntry>(larger) : nullptr;
            if (!grown) {
                dropFolderIndex();
                return;
            }
            for (uint32_t n = 0; n < folderEntryCount; ++n) grown[n] = folderEntries[n];
            if (folderEntries) deleteArray(folderEntries);
            folderEntries = grown;
            folderEntryCapacity = larger;
        }
        folderEntries[folderEntryCount++] = {parent, record};
    }
}

void NtfsVolume::settleFolderIndex() {
    if (!folderIndexed) return;
    sortByFolder(folderEntries, folderEntryCount, folderEntryCapacity, recordCount);
}

void NtfsVolume::dropFolderIndex() {
    if (folderEntries) deleteArray(folderEntries);
    folderEntries = nullptr;
    folderEntryCount = folderEntryCapacity = 0;
    folderIndexed = 0;
}

void NtfsVolume::entriesOf(uint32_t folder, uint32_t& first, uint32_t& end) const {
    uint32_t low = 0, high = folderEntryCount;
    while (low < high) {
        uint32_t middle = low + (high - low) / 2;
        if (folderEntries[middle].parent < folder) low = middle + 1;
        else high = middle;
    }
    first = low;
    high = folderEntryCount;
    while (low < high) {
        uint32_t middle = low + (high - low) / 2;
        if (folderEntries[middle].parent <= folder) low = middle + 1;
        else high = middle;
    }
    end = low;
}

bool NtfsVolume::adoptSummary() {
    uint8_t disk = 0;
    uint64_t start = 0;
    if (!source->whereFrom(disk, start)) return false;
    MftSummary* kept = findMftSummary(disk, start, serialNumber, recordCount);
    if (!kept) return false;
    if (takenNames) deleteArray(takenNames);
    dropPlainNames();
    dropFolderIndex();
    dropOrphans();
    dropUnreadable();
    summary = kept;
    takenNames = kept->takenNames;
    takenCount = kept->takenCount;
    plainNames = kept->plainNames;
    plainCount = plainCapacity = kept->plainCount;
    plainUsable = kept->plainUsable;
    folderEntries = kept->folderEntries;
    folderEntryCount = folderEntryCapacity = kept->folderEntryCount;
    folderIndexed = kept->folderIndexed;
    unreadableRecords = kept->unreadableRecords;
    unreadableList = kept->unreadableList;
    unreadableListCount = unreadableCapacity = kept->unreadableListCount;
    unreadableKnown = kept->unreadableKnown;
    orphanNames = kept->orphanNames;
    orphanCount = kept->orphanCount;
    orphansKnown = kept->orphansKnown;
    firstPassDone = 1;
    return true;
}

void NtfsVolume::shareSummary() {
    uint8_t disk = 0;
    uint64_t start = 0;
    if (summary || !source->whereFrom(disk, start)) return;
    MftSummary learned{};
    learned.disk = disk;
    learned.start = start;
    learned.serialNumber = serialNumber;
    learned.recordCount = recordCount;
    learned.takenNames = takenNames;
    learned.takenCount = takenCount;
    learned.plainNames = plainNames;
    learned.plainCount = plainCount;
    learned.plainUsable = plainUsable;
    learned.folderEntries = folderEntries;
    learned.folderEntryCount = folderEntryCount;
    learned.folderIndexed = folderIndexed;
    learned.unreadableRecords = unreadableRecords;
    learned.unreadableList = unreadableList;
    learned.unreadableListCount = unreadableListCount;
    learned.unreadableKnown = unreadableKnown;
    learned.orphanNames = orphanNames;
    learned.orphanCount = orphanCount;
    learned.orphansKnown = orphansKnown;
    summary = keepMftSummary(learned);
}
