// Opening an NTFS volume: the boot sector, then the MFT's own runs from
// record 0 and, when it has one, its attribute list.
#include "fs/ntfs_volume.h"

#include "base/memory.h"
#include "disk/bios_disk.h"
#include "fs/attribute_list.h"
#include "fs/cluster_bitmap.h"
#include "fs/mft_summary.h"
#include "fs/ntfs_boot_sector.h"
#include "fs/run_list.h"

using namespace ntfs;

// Opens the volume in the constructor and converts between clusters and sectors afterwards. The
// boot fields are copied and checked first, then record 0 is read straight from its sectors, and
// its unnamed data stream fills mftRuns, with further pieces fetched through the attribute list.
// The steps share sectorBuffer and recordBuffer, which later reads overwrite, so whatever is
// needed afterwards is copied out in time. The first failure ends the opening and stays in
// openOutcome, and valid is set only after the last step.
NtfsVolume::NtfsVolume(SectorSource* sectorSource, ProgressCallback progressCallback)
    : Volume(sectorSource), openOutcome(Outcome::noBootSignature), currentParent(0), sectorsPerRecord(0), recordCount(0),
      mftRuns(nullptr), progress(nullptr), clusterSectors(0), takenNames(nullptr), takenCount(0), firstPassDone(0),
      unreadableRecords(0), folderIndexed(0), orphanNames(nullptr), summary(nullptr), serialNumber(0),
      volumeSectors(0), deletedNames(nullptr), deletedCount(0), deletedCapacity(0), listingStopped(false),
      bitmap(nullptr), bitmapTried(false) {
    fillBytes(&params, 0, sizeof params);
    fillBytes(recordBuffer, 0, recordBufferSize);
    fillBytes(&currentItem, 0, sizeof currentItem);
    if (!source) return;
    const ByteView boot(sectorBuffer, bootSector::size);
    // Copied before the checks, so a refused volume still has its parameters, and before openMft,
    // whose sector reads overwrite sectorBuffer and with it `boot`.
    copyBootParams(boot, params);
    serialNumber = params.serialNumber;
    volumeSectors = params.totalSectors;
    clusterSectors = sectorsPerClusterOf(boot.u8(bootSector::sectorsPerCluster));
    BootGeometry geometry{};
    Outcome bootOutcome = bootSigned ? checkBootSector(boot, geometry) : Outcome::noBootSignature;
    openOutcome = bootOutcome;
    if (bootOutcome != Outcome::ok) return;
    mftRuns = newRunList();
    progress = progressCallback;
    openOutcome = openMft(geometry.mftSector);
    if (openOutcome != Outcome::ok) return;
    valid = 1;
}

Outcome NtfsVolume::openMft(uint64_t mftSector) {
    Outcome first = readFirstMftRecord(mftSector);
    if (first != Outcome::ok) return first;
    const MftRecord record0 = currentRecord();
    // Kept in a local because loadStreamRuns may fetch extension records into the buffer that
    // holds record 0. It cannot be 0 in the division below: readFirstMftRecord refused anything
    // under a sector.
    uint32_t recordSize = record0.bytesAllocated();
    uint64_t dataSize = 0;
    Outcome result = loadStreamRuns(record0, 0, mftRuns, dataSize);
    // The MFT of a large volume passes 4 GiB: its records are counted whole.
    uint64_t records = dataSize / recordSize;
    // 5 GiB of 1024-byte records give 5242880; a quotient past 32 bits is capped, and a failed
    // load counts none.
    recordCount = result != Outcome::ok ? 0 : records > 0xFFFFFFFFu ? 0xFFFFFFFFu : uint32_t(records);
    return result;
}

Outcome NtfsVolume::loadStreamRuns(const MftRecord& base, uint32_t number, RunList* into, uint64_t& dataSize) {
    dataSize = 0;
    uint8_t* list = nullptr;
    uint16_t listLength = 0;
    AttributeIterator walk(base);
    Attribute a;
    Outcome result = Outcome::ok;
    while (result == Outcome::ok && walk.next(a)) {
        if (a.type == typeAttributeList) {
            if (list) deleteArray(list);
            result = loadAttributeList(source, a, clusterSectors, list, listLength);
        } else if (a.type == typeData && a.nonResident && a.nameLength == 0) {
            result = appendRuns(a.runs, clusterSectors, into);
            dataSize = a.dataSize;
        }
    }
    // The loop ends the same way at the last attribute and at a damaged one; only outcome() tells
    // them apart.
    if (result == Outcome::ok) result = walk.outcome();
    // Pieces are fetched only after the walk is over, since a fetch overwrites recordBuffer, which
    // the walk reads; the list survives in its own allocation.
    if (list && result == Outcome::ok) {
        uint16_t offset = 0;
        ListEntry entry;
        while (result == Outcome::ok && nextListEntry(ByteView(list, listLength), offset, entry, result)) {
            // The walk has already appended the base record's own pieces, so taking an entry that
            // names `number` would add the same runs twice.
            if (entry.type != typeData || entry.nameLength != 0 || entry.record == number) continue;
            uint64_t pieceSize = 0;
            result = loadStreamExtent(entry.record, entry.firstVcn, into, pieceSize);
            if (result == Outcome::ok && pieceSize) dataSize = pieceSize;
        }
    }
    if (list) deleteArray(list);
    return result;
}

NtfsVolume::~NtfsVolume() {
    if (mftRuns) deleteObject(mftRuns);
    if (summary) {
        // Its tables are the summary's.
        releaseMftSummary(summary);
        // Nulled so that the deletes below pass over tables the summary owns.
        takenNames = nullptr;
        plainNames = nullptr;
        folderEntries = nullptr;
        orphanNames = nullptr;
        unreadableList = nullptr;
    }
    if (takenNames) deleteArray(takenNames);
    dropPlainNames();
    dropFolderIndex();
    dropOrphans();
    dropUnreadable();
    if (bitmap) deleteObject(bitmap);
}

Outcome NtfsVolume::readFirstMftRecord(uint64_t sector) {
    // Eight sectors hold the largest record the buffer takes.
    for (uint16_t k = 0; k < recordBufferSize / sectorSize; ++k) {
        if (source->readSector(sector + k) != 0) return Outcome::readFailed;
        copyBytes(recordBuffer + k * sectorSize, sectorBuffer, sectorSize);
    }
    // The record size is only known from record 0 itself; one that does not
    // fit the buffer (or is no size at all) leaves the volume unopened.
    uint32_t recordSize = ByteView(recordBuffer, recordBufferSize).le32(recordHeader::bytesAllocated);
    if (recordSize < sectorSize || recordSize > recordBufferSize) return Outcome::recordSizeUnusable;
    sectorsPerRecord = uint8_t(recordSize / sectorSize);
    // Only the record's own sectors are checked: with 1024-byte records the buffer's other 3072
    // bytes are not part of it.
    return checkRecord(std::span<uint8_t>(recordBuffer, uint32_t(sectorsPerRecord) * sectorSize));
}

Outcome NtfsVolume::loadStreamExtent(uint32_t record, uint64_t firstVcn, RunList* into, uint64_t& dataSize) {
    dataSize = 0;
    const RecordRead read = fetchRecord(record);
    if (!read.ok()) return read.outcome;
    const MftRecord extent = read.record;
    bool directory = extent.isDirectory();
    AttributeIterator walk(extent);
    Attribute a;
    while (walk.next(a)) {
        // One record may hold several pieces, and the list names it once
        // for each: each entry takes only its own piece.
        if (a.type != typeData || !a.nonResident || a.nameLength != 0 || a.firstVcn != firstVcn) continue;
        dataSize = a.dataSize;
        if (!directory) {
            Outcome appended = appendRuns(a.runs, clusterSectors, into);
            if (appended != Outcome::ok) return appended;
        }
    }
    // Finding no matching piece is still ok, with dataSize 0 and nothing appended, unless the walk
    // met damage.
    return walk.outcome();
}

uint16_t NtfsVolume::isNtfs(uint32_t) { return 1; }

// Widened before multiplying: cluster 20000000h at 8 sectors each starts at sector 2^32, which 32
// bits would wrap to 0.
uint64_t NtfsVolume::clusterToSector(uint32_t cluster) { return uint64_t(cluster) * clusterSectors; }

uint32_t NtfsVolume::sectorToCluster(uint64_t sector) {
    if (clusterSectors == 0) return 0xFFFFFFFFu;
    uint64_t cluster = sector / clusterSectors;
    // FFFFFFFFh means no cluster, here also for sectors before the MFT's first cluster. With 8
    // sectors per cluster and mftCluster 4, sector 100 gives 12, while sector 24 gives 3 and so
    // none.
    return cluster < params.mftCluster || cluster >= 0xFFFFFFFFu ? 0xFFFFFFFFu : uint32_t(cluster);
}
