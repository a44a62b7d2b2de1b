// FAT boot sectors, read far enough for the information panel.
#include "fs/fat_volume.h"

#include "base/byte_view.h"
#include "base/memory.h"
#include "disk/bios_disk.h"

namespace {

// Where the boot sector's fields lie. FAT12/16 and FAT32 share them up to
// the hidden and total sectors; FAT32 then moves the rest down to make room
// for its 32-bit FAT size.
namespace fatBoot {
constexpr size_t oemName = 0x03;  // 8 bytes
constexpr size_t bytesPerSector = 0x0B;
constexpr size_t sectorsPerCluster = 0x0D;
constexpr size_t reservedSectors = 0x0E;
constexpr size_t fatCount = 0x10;
constexpr size_t rootEntries = 0x11;
constexpr size_t shortTotalSectors = 0x13;  // 16-bit; 0 when the 32-bit count holds it
constexpr size_t mediaDescriptor = 0x15;    // F0h and up
constexpr size_t sectorsPerFat = 0x16;
constexpr size_t sectorsPerTrack = 0x18;
constexpr size_t heads = 0x1A;
constexpr size_t hiddenSectors = 0x1C;
constexpr size_t totalSectors = 0x20;
constexpr size_t serialNumber = 0x27;  // then the label (11 bytes) and the system id (8)
constexpr size_t volumeLabel = 0x2B;
constexpr size_t systemId = 0x36;
// FAT32.
constexpr size_t fatSize32 = 0x24;
constexpr size_t serialNumber32 = 0x43;
constexpr size_t volumeLabel32 = 0x47;
constexpr size_t systemId32 = 0x52;
}  // namespace fatBoot

constexpr uint8_t lowestMediaDescriptor = 0xF0;

}  // namespace

FatVolume::FatVolume(SectorSource* sectorSource) : Volume(sectorSource) {
    fillBytes(&params, 0, sizeof params);
    if (!bootSigned) return;
    namespace at = fatBoot;
    const ByteView b(sectorBuffer, sectorSize);
    copyBytes(params.oemName, b.data() + at::oemName, 8);
    params.bytesPerSector = b.le16(at::bytesPerSector);
    params.sectorsPerCluster = b.u8(at::sectorsPerCluster);
    params.reservedSectors = b.le16(at::reservedSectors);
    params.fatCount = b.u8(at::fatCount);
    params.rootEntries = b.le16(at::rootEntries);
    params.sectorsPerFat = b.le16(at::sectorsPerFat);
    params.sectorsPerTrack = b.le16(at::sectorsPerTrack);
    params.heads = b.le16(at::heads);
    params.hiddenSectors = b.le32(at::hiddenSectors);
    params.totalSectors = b.le32(at::totalSectors);
    params.serialNumber = b.le32(at::serialNumber);
    copyBytes(params.volumeLabel, b.data() + at::volumeLabel, 11);
    copyBytes(params.systemId, b.data() + at::systemId, 8);
    uint16_t shortTotal = b.le16(at::shortTotalSectors);
    if (shortTotal != 0) params.totalSectors = shortTotal;
    valid = b.u8(at::mediaDescriptor) >= lowestMediaDescriptor ? 1 : 0;
}

FatVolume::~FatVolume() = default;

Fat32Volume::Fat32Volume(SectorSource* sectorSource) : FatVolume(sectorSource) {
    // Sector 0 is still in the buffer only when the FAT part accepted it;
    // an unread boot sector leaves params as they are.
    if (!valid) return;
    namespace at = fatBoot;
    const ByteView b(sectorBuffer, sectorSize);
    // The 32-bit FAT size goes where FAT12/16 keep the FAT size and the
    // sectors per track: its low half, then its high half (fatSize32()).
    uint32_t fatSize = b.le32(at::fatSize32);
    params.sectorsPerFat = uint16_t(fatSize);
    params.sectorsPerTrack = uint16_t(fatSize >> 16);
    params.serialNumber = b.le32(at::serialNumber32);
    copyBytes(params.volumeLabel, b.data() + at::volumeLabel32, 11);
    copyBytes(params.systemId, b.data() + at::systemId32, 8);
}

Fat32Volume::~Fat32Volume() = default;
