// Orphans: deleted entries whose folder is gone. A name keeps the folder's
// record number and the sequence number that record had; once the record
// has been freed and given to a file, or to a folder of a later life, the
// number names something else, and listing the entry there would put it
// into an unrelated folder. Such entries are listed in a folder of their
// own instead, at the end of the root.
//
// NTFS raises a record's sequence number when it frees the record, so the
// folder of a deleted entry may be one step past the name's number when
// it was deleted too; a folder in use must carry the number exactly.
#include "base/memory.h"
#include "fs/heap_sort.h"
#include "fs/ntfs_volume.h"
#include "fs/record_names.h"

using namespace ntfs;

struct NtfsVolume::DeletedName {
    uint32_t record;
    uint32_t parent;
    uint16_t parentSequence;
    bool folder;
    bool orphan;
};

namespace {

bool byRecordAndParent(const OrphanName& a, const OrphanName& b) {
    return a.record != b.record ? a.record < b.record : a.parent < b.parent;
}

// What a deleted name needs to know of the record its folder reference
// names, read once for all the names that name it.
struct FolderRecord {
    bool folder;  // readable, a base record, and a folder
    bool inUse;
    uint16_t sequence;
};

// Whether the folder record still is the folder the name was made in. A
// sequence number of 0 is no sequence number: old NTFS versions wrote none.
bool stillHolds(const FolderRecord& holder, uint16_t nameSequence) {
    if (!holder.folder) return false;
    if (nameSequence == 0 || holder.sequence == nameSequence) return true;
    return !holder.inUse && holder.sequence == uint16_t(nameSequence + 1);
}

}  // namespace

void NtfsVolume::noteDeletedNames(uint32_t record) {
    if (!orphansKnown) return;
    for (uint16_t k = 0; k < recordNameCount; ++k) {
        const RecordName& name = recordNames[k];
        // The root is never freed; the other metadata folders ($Extend)
        // are never listed.
        if (name.parent < firstUserRecord) continue;
        bool seen = false;
        for (uint16_t e = 0; e < k && !seen; ++e) seen = recordNames[e].parent == name.parent;
        if (seen) continue;
        if (deletedCount == deletedCapacity) {
            uint32_t larger = deletedCapacity ? deletedCapacity * 2 : 256;
            DeletedName* grown = larger > deletedCapacity ? newArray<DeletedName>(larger) : nullptr;
            if (!grown) {
                // Without the list no entry is taken for an orphan: each
                // stays in the folder its name gives, as before.
                dropOrphans();
                return;
            }
            for (uint32_t n = 0; n < deletedCount; ++n) grown[n] = deletedNames[n];
            if (deletedNames) deleteArray(deletedNames);
            deletedNames = grown;
            deletedCapacity = larger;
        }
        deletedNames[deletedCount++] = {record, name.parent, name.parentSequence, recordDirectory, false};
    }
}

void NtfsVolume::settleOrphans() {
    if (!orphansKnown) return;
    heapSort(deletedNames, deletedCount, [](const DeletedName& a, const DeletedName& b) {
        return a.parent != b.parent ? a.parent < b.parent : a.record < b.record;
    });
    FolderRecord holder{};
    for (uint32_t i = 0; i < deletedCount; ++i) {
        DeletedName& name = deletedNames[i];
        if (i == 0 || name.parent != deletedNames[i - 1].parent) {
            holder = FolderRecord{};
            const RecordRead read = name.parent != name.record ? fetchRecord(name.parent) : RecordRead{};
            if (read.ok()) {
                const MftRecord folder = read.record;
                holder.folder = folder.isDirectory() && !folder.isExtension();
                holder.inUse = folder.inUse();
                holder.sequence = folder.sequence();
            }
        }
        name.orphan = !stillHolds(holder, name.parentSequence);
    }
    settleDeletedLoops();
    // The orphans are written over the front of the list, which is read
    // ahead of them.
    uint32_t kept = 0;
    for (uint32_t i = 0; i < deletedCount; ++i)
        if (deletedNames[i].orphan) deletedNames[kept++] = deletedNames[i];
    OrphanName* orphans = kept ? newArray<OrphanName>(kept) : nullptr;
    if (kept && !orphans) {
        dropOrphans();
        return;
    }
    uint32_t count = 0;
    for (uint32_t i = 0; i < kept; ++i) {
        // Only names a listing would show: the row must have both names.
        const DeletedName& name = deletedNames[i];
        if (parseRecord(name.record, 0) != Outcome::ok || !recordHasParent(name.parent) ||
            selectNames(name.parent) != Outcome::ok)
            continue;
        orphans[count++] = {name.record, name.parent};
    }
    heapSort(orphans, count, byRecordAndParent);
    if (deletedNames) deleteArray(deletedNames);
    deletedNames = nullptr;
    deletedCount = deletedCapacity = 0;
    orphanNames = orphans;
    orphanCount = count;
    if (count == 0 && orphans) {
        deleteArray(orphans);
        orphanNames = nullptr;
    }
}

void NtfsVolume::settleDeletedLoops() {
    // Deleted folders that hold each other (a damaged volume) reach the root
    // from nowhere: each is taken for an orphan, so that what they hold can
    // still be found and given back.
    heapSort(deletedNames, deletedCount, [](const DeletedName& a, const DeletedName& b) {
        return a.record != b.record ? a.record < b.record : a.parent < b.parent;
    });
    auto firstNameOf = [&](uint32_t record) -> const DeletedName* {
        uint32_t low = 0, high = deletedCount;
        while (low < high) {
            uint32_t middle = low + (high - low) / 2;
            if (deletedNames[middle].record < record) low = middle + 1;
            else high = middle;
        }
        return low < deletedCount && deletedNames[low].record == record ? &deletedNames[low] : nullptr;
    };
    // Deeper than the walk goes is as unreachable as a loop.
    constexpr uint16_t deepest = 255;
    for (uint32_t i = 0; i < deletedCount; ++i) {
        DeletedName& name = deletedNames[i];
        if (!name.folder || name.orphan) continue;
        uint32_t c = name.parent;
        uint16_t steps = 0;
        // A chain ends well at a folder that is not deleted, and at an
        // orphan, which the orphan folder holds.
        for (const DeletedName* up = firstNameOf(c); up && !up->orphan && steps < deepest; up = firstNameOf(c)) {
            if (up->record == name.record) break;
            c = up->parent;
            ++steps;
        }
        const DeletedName* up = firstNameOf(c);
        if (up && !up->orphan) name.orphan = true;
    }
}

void NtfsVolume::dropOrphans() {
    if (deletedNames) deleteArray(deletedNames);
    deletedNames = nullptr;
    deletedCount = deletedCapacity = 0;
    // A summary's orphans are the summary's.
    if (orphanNames && !summary) deleteArray(orphanNames);
    orphanNames = nullptr;
    orphanCount = 0;
    orphansKnown = 0;
}

bool NtfsVolume::isOrphan(uint32_t record, uint32_t folder) const {
    uint32_t low = 0, high = orphanCount;
    while (low < high) {
        uint32_t middle = low + (high - low) / 2;
        const OrphanName& entry = orphanNames[middle];
        if (entry.record < record || (entry.record == record && entry.parent < folder)) low = middle + 1;
        else high = middle;
    }
    return low < orphanCount && orphanNames[low].record == record && orphanNames[low].parent == folder;
}

bool NtfsVolume::listedIn(uint32_t record, uint32_t folder) const {
    return !(currentItem.flags & itemDeleted) || !isOrphan(record, folder);
}
