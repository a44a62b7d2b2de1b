#include "fs/folder_sort.h"

#include "base/memory.h"
#include "fs/heap_sort.h"

namespace {

bool byFolderAndRecord(const FolderEntry& a, const FolderEntry& b) {
    if (a.parent != b.parent) return a.parent < b.parent;
    return (a.record & folderEntryRecord) < (b.record & folderEntryRecord);
}

// Whether each folder's entries already follow each other by record: the
// counting keeps their order, and that order must be the right one.
bool inRecordOrder(const FolderEntry* entries, uint32_t count) {
    for (uint32_t k = 1; k < count; ++k)
        if ((entries[k - 1].record & folderEntryRecord) > (entries[k].record & folderEntryRecord)) return false;
    return true;
}

}  // namespace

void sortByFolder(FolderEntry*& entries, uint32_t count, uint32_t& capacity, uint32_t folderCount) {
    if (count < 2) return;
    // One bucket per folder record and one after them for every other
    // reference; a record count near 2^32 would leave no room to count in.
    uint32_t* starts = folderCount < 0xFFFFFFF0u && inRecordOrder(entries, count)
                           ? newArray<uint32_t>(folderCount + 2)
                           : nullptr;
    FolderEntry* sorted = starts ? newArray<FolderEntry>(count) : nullptr;
    if (!sorted) {
        if (starts) deleteArray(starts);
        heapSort(entries, count, byFolderAndRecord);
        return;
    }
    const uint32_t others = folderCount;
    auto bucketOf = [&](const FolderEntry& e) { return e.parent < folderCount ? e.parent : others; };
    for (uint32_t b = 0; b < folderCount + 2; ++b) starts[b] = 0;
    for (uint32_t k = 0; k < count; ++k) ++starts[bucketOf(entries[k]) + 1];
    for (uint32_t b = 1; b < folderCount + 2; ++b) starts[b] += starts[b - 1];
    const uint32_t othersFrom = starts[others];
    for (uint32_t k = 0; k < count; ++k) sorted[starts[bucketOf(entries[k])]++] = entries[k];
    deleteArray(starts);
    deleteArray(entries);
    entries = sorted;
    capacity = count;
    heapSort(entries + othersFrom, count - othersFrom, byFolderAndRecord);
}
