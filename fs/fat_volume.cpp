#include "fs/fat_volume.h"

#include "disk/bios_disk.h"
#include "ui/memory.h"

FatParams fatParams;

FatVolume::FatVolume(SectorSource* sectorSource) : Volume(sectorSource) {
    if (itemCount == 0) return;
    itemCount = 0;
    auto* params = reinterpret_cast<uint8_t*>(&fatParams);
    copyBytes(params, sectorBuffer + 0x03, 16);
    copyBytes(params + 16, sectorBuffer + 0x16, 14);
    copyBytes(params + 30, sectorBuffer + 0x27, 23);
    uint16_t shortTotal = uint16_t(sectorBuffer[0x13] | (sectorBuffer[0x14] << 8));
    if (shortTotal != 0) fatParams.totalSectors = shortTotal;
    valid = sectorBuffer[0x15] >= 0xF0 ? 1 : 0;
}

FatVolume::~FatVolume() = default;

Fat32Volume::Fat32Volume(SectorSource* sectorSource) : FatVolume(sectorSource) {
    // Sector 0 is still in the buffer only when the FAT part accepted it;
    // an unread boot sector leaves fatParams alone.
    if (!valid) return;
    auto* params = reinterpret_cast<uint8_t*>(&fatParams);
    copyBytes(params + 16, sectorBuffer + 0x24, 4);
    copyBytes(params + 30, sectorBuffer + 0x43, 23);
}

Fat32Volume::~Fat32Volume() = default;
