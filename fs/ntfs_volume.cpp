// Opening an NTFS volume: the boot sector, then the MFT's own runs.
#include "fs/ntfs_volume.h"

#include "disk/bios_disk.h"
#include "fs/ntfs_record.h"
#include "ui/memory.h"

using namespace ntfs;

NtfsParams ntfsParams;

namespace {

void copyParams() {
    const uint8_t* b = sectorBuffer;
    copyBytes(ntfsParams.oemName, b + 0x03, 8);
    ntfsParams.bytesPerSector = get16(b + 0x0B);
    ntfsParams.sectorsPerCluster = b[0x0D];
    ntfsParams.reservedSectors = get16(b + 0x0E);
    ntfsParams.sectorsPerTrack = get16(b + 0x18);
    ntfsParams.heads = get16(b + 0x1A);
    ntfsParams.hiddenSectors = get32(b + 0x1C);
    ntfsParams.totalSectors = get32(b + 0x28);
    ntfsParams.mftCluster = get32(b + 0x30);
    ntfsParams.mftMirrCluster = get32(b + 0x38);
    ntfsParams.clustersPerRecord = get32(b + 0x40);
    ntfsParams.clustersPerIndexBlock = get32(b + 0x44);
    ntfsParams.serialNumber = get64(b + 0x48);
}

// Sectors per cluster from the boot byte: Windows writes clusters above
// 64 KB as an exponent, 2^(256 - byte) sectors. 0 for a byte that gives no
// usable size (the largest NTFS cluster is 2 MB, 4096 sectors).
uint32_t sectorsPerClusterOf(uint8_t stored) {
    if (stored == 0) return 0;
    if (stored <= 0x80) return stored;
    uint32_t exponent = 256u - stored;
    return exponent <= 12 ? (1u << exponent) : 0;
}

}  // namespace

NtfsVolume::NtfsVolume(SectorSource* sectorSource, ProgressCallback progressCallback)
    : Volume(sectorSource), sectorsPerRecord(0), recordCount(0), mftRuns(nullptr), progress(nullptr),
      clusterSectors(0), takenNames(nullptr), takenCount(0), takenGathered(0),
      plainNames(nullptr), plainCount(0), plainCapacity(0), dosNameHashes(nullptr), dosHashCount(0),
      dosHashCapacity(0), plainUsable(0) {
    if (!source) return;
    copyParams();
    const uint8_t* b = sectorBuffer;
    bool accepted = itemCount == 1 && b[0x10] == 0 && b[0x11] == 0 && b[0x12] == 0 && b[0x16] == 0 &&
                    b[0x17] == 0 && b[0x15] == 0xF8;
    clusterSectors = sectorsPerClusterOf(b[0x0D]);
    // Sector and cluster numbers are 32-bit throughout; a larger volume is
    // refused rather than read at truncated addresses.
    // The MFT cluster is 64-bit: it is checked before the multiplication,
    // which could otherwise wrap onto a sector that is no MFT.
    uint64_t mftCluster = get64(b + 0x30);
    if (clusterSectors == 0 || get32(b + 0x2C) != 0 || mftCluster > (0xFFFFFFFFu - 8) / clusterSectors)
        accepted = false;
    uint32_t mftSector = accepted ? uint32_t(mftCluster * clusterSectors) : 0;
    if (!accepted) {
        itemCount = 0;
        return;
    }
    itemCount = 0;
    mftRuns = newRunList();
    progress = progressCallback;
    if (!readFirstMftRecord(mftSector)) return;

    uint32_t recordSize = get32(recordBuffer + 0x1C);
    uint8_t* list = nullptr;
    uint16_t listLength = 0;
    AttributeIterator walk;
    Attribute a;
    bool failed = false;
    while (!failed && walk.next(a)) {
        if (a.type == typeAttributeList) {
            if (list) deleteArray(list);
            list = loadAttributeList(source, a, clusterSectors, listLength);
            if (!list) failed = true;
        } else if (a.type == typeData && a.nonResident && a.nameLength == 0) {
            if (!appendRuns(a, clusterSectors, mftRuns)) failed = true;
            recordCount = uint32_t(a.dataSize) / recordSize;
        }
    }
    if (walk.damaged) failed = true;
    if (list && !failed) {
        uint16_t offset = 0;
        ListEntry entry;
        while (!failed && nextListEntry(list, listLength, offset, entry)) {
            if (entry.type != typeData || entry.nameLength != 0 || entry.record == 0) continue;
            uint32_t dataSize = 0;
            if (!loadMftExtent(entry.record, entry.firstVcn, dataSize)) failed = true;
            else if (dataSize) recordCount = dataSize / (uint32_t(sectorsPerRecord) * sectorSize);
        }
    }
    if (list) deleteArray(list);
    if (failed) {
        recordCount = 0;
        return;
    }
    valid = 1;
}

NtfsVolume::~NtfsVolume() {
    if (mftRuns) deleteObject(mftRuns);
    if (takenNames) deleteArray(takenNames);
    dropPlainNames();
}

uint16_t NtfsVolume::readFirstMftRecord(uint32_t sector) {
    for (uint16_t k = 0; k < 8; ++k) {
        if (source->readSector(sector + k) != 0) return 0;
        copyBytes(recordBuffer + k * sectorSize, sectorBuffer, sectorSize);
    }
    // The record size is only known from record 0 itself; one that does not
    // fit the buffer (or is no size at all) leaves the volume unopened.
    uint32_t recordSize = get32(recordBuffer + 0x1C);
    if (recordSize < sectorSize || recordSize > recordBufferSize) return 0;
    sectorsPerRecord = uint8_t((recordSize & 0xFFFF) / sectorSize);
    return checkRecord(uint32_t(sectorsPerRecord) * sectorSize);
}

uint16_t NtfsVolume::loadMftExtent(uint32_t record, uint64_t firstVcn, uint32_t& dataSize) {
    dataSize = 0;
    if (!readRecordBytes(record)) return 0;
    bool directory = (recordFlags() & recordIsDirectory) != 0;
    AttributeIterator walk;
    Attribute a;
    while (walk.next(a)) {
        // One record may hold several pieces, and the list names it once
        // for each: each entry takes only its own piece.
        if (a.type != typeData || !a.nonResident || a.nameLength != 0 || a.firstVcn != firstVcn) continue;
        dataSize = uint32_t(a.dataSize);
        if (!directory && !appendRuns(a, clusterSectors, mftRuns)) return 0;
    }
    return walk.damaged ? 0 : 1;
}

uint16_t NtfsVolume::isNtfs(uint32_t) { return 1; }

uint32_t NtfsVolume::clusterToSector(uint32_t cluster) { return cluster * clusterSectors; }

uint32_t NtfsVolume::sectorToCluster(uint32_t sector) {
    if (clusterSectors == 0) return 0xFFFFFFFFu;
    uint32_t cluster = sector / clusterSectors;
    return cluster < ntfsParams.mftCluster ? 0xFFFFFFFFu : cluster;
}
