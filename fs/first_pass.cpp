// The one pass over the MFT before the first enumeration: every record
// from 12 up is read once, and what later listings, walks and the search
// need of the whole volume is gathered on the way: the records that could
// not be read, the names for made-up and plain 8.3 names (taken_names.cpp),
// the folder index (folder_index.cpp) and the deleted records' names that
// make the orphans (orphans.cpp).
#include "fs/name_conversion.h"
#include "fs/ntfs_volume.h"
#include "fs/table_room.h"

using namespace ntfs;

namespace {

// A record the pass could not read or make sense of (a bad sector, broken
// fix-ups, a record Windows marked BAAD, damaged attributes), as opposed
// to one never used (all zeros on newer Windows) or a sound one that holds
// no entry of its own. `bytes`: the record as read.
bool unreadable(Outcome outcome, const ByteView& bytes) {
    switch (outcome) {
    case Outcome::ok:
    case Outcome::unnamed:
    case Outcome::extensionRecord:
        return false;
    case Outcome::badSignature: {
        uint8_t any = 0;
        for (uint16_t k = 0; k < 4; ++k) any |= bytes.u8(k);
        return any != 0;
    }
    default:
        return true;
    }
}

}  // namespace

uint16_t NtfsVolume::firstPass(ProgressCallback report) {
    if (firstPassDone) return 1;
    if (adoptSummary()) return 1;
    takenCount = 0;
    dropUnreadable();
    dropPlainNames();
    plainUsable = 1;
    dropFolderIndex();
    dropOrphans();
    orphansKnown = 1;
    // What is kept holds only while the disk stays as it is.
    uint8_t disk = 0;
    uint64_t start = 0;
    folderIndexed = source->whereFrom(disk, start) && recordCount - 1 <= folderEntryRecord;
    TableCharacterMemo characters;
    for (uint32_t j = firstUserRecord; j < recordCount; ++j) {
        // Stopped: the pass starts again with the next enumeration.
        if (report && !report(percentOf(j))) {
            dropFolderIndex();
            dropOrphans();
            return 0;
        }
        const Outcome parsed = parseRecord(j, 0);
        // A record turned away at its signature is still in the buffer.
        if (unreadable(parsed, currentRecord().bytes())) noteUnreadable(j);
        if (parsed != Outcome::ok) continue;
        noteFolderEntries(j);
        notePlainNames(currentItem.record, currentItem.flags & itemDeleted);
        if (currentItem.flags & itemDeleted) noteDeletedNames(j);
    }
    settlePlainNames();
    settleFolderIndex();
    settleOrphans();
    firstPassDone = 1;
    shareSummary();
    return 1;
}

void NtfsVolume::noteUnreadable(uint32_t record) {
    ++unreadableRecords;
    if (!unreadableKnown) return;
    if (makeRoom(unreadableList, unreadableListCount, unreadableCapacity)) {
        unreadableList[unreadableListCount++] = record;
        return;
    }
    // Without the memory to remember which, only how many is known.
    if (unreadableList) deleteArray(unreadableList);
    unreadableList = nullptr;
    unreadableListCount = unreadableCapacity = 0;
    unreadableKnown = false;
}

void NtfsVolume::dropUnreadable() {
    if (unreadableList && !summary) deleteArray(unreadableList);
    unreadableList = nullptr;
    unreadableRecords = unreadableListCount = unreadableCapacity = 0;
    unreadableKnown = true;
}

bool NtfsVolume::isUnreadable(uint32_t record) const {
    return sortedHolds(unreadableList, unreadableListCount, record);
}
