// Whether a deleted file's data is still on the disk: its runs checked for
// sense, then each of their clusters looked up in $Bitmap.
#include "fs/data_left.h"

#include "base/memory.h"
#include "disk/bios_disk.h"
#include "fs/attribute.h"
#include "fs/cluster_bitmap.h"
#include "fs/heap_sort.h"
#include "fs/ntfs_volume.h"

using namespace ntfs;

namespace {

constexpr uint32_t bitmapRecord = 6;

struct Extent {
    uint64_t first;
    uint64_t count;
};

// The runs of `list` that hold data (holes left out), in stream order,
// into `extents` (room for them all); answers how many.
uint32_t dataExtents(const RunList& list, Extent* extents) {
    uint32_t count = 0;
    for (const Run* run = list.first; run; run = run->next) {
        if (run->hole) continue;
        if (extents) extents[count] = {run->firstSector, run->sectorCount};
        ++count;
    }
    return count;
}

uint64_t streamSectors(const RunList& list) {
    uint64_t sectors = 0;
    for (const Run* run = list.first; run; run = run->next) sectors += run->sectorCount;
    return sectors;
}

bool overlaps(const Extent& a, uint64_t first, uint64_t count) {
    return a.first < first + count && first < a.first + a.count;
}

}  // namespace

ClusterBitmap* NtfsVolume::clusterBitmap() {
    if (bitmapTried) return bitmap;
    bitmapTried = true;
    if (clusterSectors == 0) return nullptr;
    const RecordRead read = fetchRecord(bitmapRecord);
    if (!read.ok()) return nullptr;
    const MftRecord record = read.record;
    if (record.isExtension() || !record.inUse()) return nullptr;
    const uint64_t clusters = volumeSectors / clusterSectors;
    // A small volume's bitmap may lie in its record.
    AttributeIterator walk(record);
    Attribute a;
    while (walk.next(a)) {
        if (a.type != typeData || a.nameLength != 0 || a.nonResident) continue;
        bitmap = newObject<ClusterBitmap>(a.value.data(), uint32_t(a.value.size()), clusters);
        checkAlloc(bitmap);
        return bitmap;
    }
    RunList* runs = newRunList();
    uint64_t bytes = 0;
    if (loadStreamRuns(record, bitmapRecord, runs, bytes) != Outcome::ok || !runs->first) {
        deleteObject(runs);
        return nullptr;
    }
    bitmap = newObject<ClusterBitmap>(source, runs, bytes, clusters);
    checkAlloc(bitmap);
    return bitmap;
}

DataLeft NtfsVolume::dataLeft() {
    DataLeft left;
    if (!fileRuns) {
        // Resident data, or none: an empty file has nothing to lose.
        left.state = fileData || currentItem.size == 0 ? DataLeft::resident : DataLeft::damaged;
        return left;
    }
    const uint32_t count = dataExtents(*fileRuns, nullptr);
    // Fewer sectors than the size needs: a piece of the run list lay in an
    // extension record that another file has taken.
    if (streamSectors(*fileRuns) < (uint64_t(currentItem.size) + sectorSize - 1) / sectorSize) return left;
    Extent* extents = count ? newArray<Extent>(count) : nullptr;
    if (count) checkAlloc(extents);
    dataExtents(*fileRuns, extents);
    bool sound = true;
    for (uint32_t k = 0; k < count && sound; ++k) {
        const Extent& e = extents[k];
        if (e.count > volumeSectors || e.first > volumeSectors - e.count) sound = false;
        // The MFT's own clusters are never a file's, whatever the bitmap says.
        for (const Run* m = mftRuns ? mftRuns->first : nullptr; m && sound; m = m->next)
            if (!m->hole && overlaps(e, m->firstSector, m->sectorCount)) sound = false;
    }
    if (sound && count > 1) {
        heapSort(extents, count, [](const Extent& a, const Extent& b) { return a.first < b.first; });
        for (uint32_t k = 1; k < count && sound; ++k)
            if (extents[k].first < extents[k - 1].first + extents[k - 1].count) sound = false;
    }
    if (!sound) {
        if (extents) deleteArray(extents);
        return left;
    }
    left.state = DataLeft::clusters;
    ClusterBitmap* bits = clusterBitmap();
    for (uint32_t k = 0; k < count; ++k) {
        uint64_t first = extents[k].first / clusterSectors;
        uint64_t clusters = (extents[k].count + clusterSectors - 1) / clusterSectors;
        left.clusterCount += clusters;
        uint64_t freeClusters = 0, unknownClusters = clusters;
        if (bits) bits->tally(first, clusters, freeClusters, unknownClusters);
        left.freeClusters += freeClusters;
        left.unknownClusters += unknownClusters;
    }
    if (extents) deleteArray(extents);
    return left;
}
