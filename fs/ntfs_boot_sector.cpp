// Reading and checking the NTFS boot sector.
#include "fs/ntfs_boot_sector.h"

#include "base/memory.h"
#include "disk/sector_source.h"
#include "fs/ntfs_volume.h"

namespace ntfs {

void copyBootParams(ByteView b, NtfsParams& params) {
    namespace at = bootSector;
    copyBytes(params.oemName, b.data() + at::oemName, 8);
    params.bytesPerSector = b.le16(at::bytesPerSector);
    params.sectorsPerCluster = b.u8(at::sectorsPerCluster);
    params.reservedSectors = b.le16(at::reservedSectors);
    params.sectorsPerTrack = b.le16(at::sectorsPerTrack);
    params.heads = b.le16(at::heads);
    params.hiddenSectors = b.le32(at::hiddenSectors);
    params.totalSectors = b.le64(at::totalSectors);
    params.mftCluster = b.le64(at::mftCluster);
    params.mftMirrCluster = b.le64(at::mftMirrCluster);
    params.clustersPerRecord = b.le32(at::clustersPerRecord);
    params.clustersPerIndexBlock = b.le32(at::clustersPerIndexBlock);
    params.serialNumber = b.le64(at::serialNumber);
}

// Windows writes clusters above 64 KB as an exponent, 2^(256 - byte)
// sectors. The largest NTFS cluster is 2 MB, 4096 sectors: a larger
// exponent gives no usable size.
uint32_t sectorsPerClusterOf(uint8_t stored) {
    if (stored == 0) return 0;
    if (stored <= 0x80) return stored;
    uint32_t exponent = 256u - stored;
    return exponent <= 12 ? (1u << exponent) : 0;
}

Outcome checkBootSector(ByteView b, BootGeometry& geometry) {
    namespace at = bootSector;
    geometry = {0, 0};
    if (b.u8(at::fatCount) != 0 || b.le16(at::rootEntries) != 0 || b.le16(at::sectorsPerFat) != 0 ||
        b.u8(at::mediaDescriptor) != fixedDiskMedia)
        return Outcome::notNtfsBootFields;
    uint32_t clusterSectors = sectorsPerClusterOf(b.u8(at::sectorsPerCluster));
    if (clusterSectors == 0) return Outcome::clusterSizeUnusable;
    // No disk holds more sectors than sectorReach; a larger count is
    // damage, and keeping below it lets sums of sector numbers never wrap.
    if (b.le64(at::totalSectors) >= sectorReach) return Outcome::volumeTooLarge;
    // The MFT cluster is checked before the multiplication, which could
    // otherwise wrap onto a sector that is no MFT. Record 0's first eight
    // sectors must be reachable.
    uint64_t mftCluster = b.le64(at::mftCluster);
    if (mftCluster > (sectorReach - 8) / clusterSectors) return Outcome::mftOutOfReach;
    geometry.clusterSectors = clusterSectors;
    geometry.mftSector = mftCluster * clusterSectors;
    return Outcome::ok;
}

}  // namespace ntfs
