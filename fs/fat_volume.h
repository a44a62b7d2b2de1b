// FAT partitions, opened only far enough to show their boot sector.
#pragma once

#include <cstddef>
#include <cstdint>

#include "fs/volume.h"

#pragma pack(push, 1)
// The boot sector's fields in the order it holds them, without the gaps
// between its three blocks; the constructors fill it field by field.
struct FatParams {
    uint8_t oemName[8];
    uint16_t bytesPerSector;
    uint8_t sectorsPerCluster;
    uint16_t reservedSectors;
    uint8_t fatCount;
    uint16_t rootEntries;
    // FAT32: the 32-bit FAT size, low half here and high half in
    // sectorsPerTrack (fatSize32 reads both).
    uint16_t sectorsPerFat;
    uint16_t sectorsPerTrack;
    uint16_t heads;
    uint32_t hiddenSectors;
    uint32_t totalSectors;
    uint32_t serialNumber;
    uint8_t volumeLabel[11];
    uint8_t systemId[8];

    uint32_t fatSize32() const { return uint32_t(sectorsPerFat) | (uint32_t(sectorsPerTrack) << 16); }
};
#pragma pack(pop)
static_assert(sizeof(FatParams) == 53, "FatParams holds three blocks of the boot sector");
static_assert(offsetof(FatParams, sectorsPerFat) == 16, "the second block, from 16h, starts here");
static_assert(offsetof(FatParams, serialNumber) == 30, "the third block, from 27h, starts here");
static_assert(offsetof(FatParams, systemId) == 45, "the system id ends the third block");

class FatVolume : public Volume {
public:
    explicit FatVolume(SectorSource* sectorSource);
    ~FatVolume() override;

    // This volume's boot sector fields, what the information panel shows.
    FatParams params;
};

class Fat32Volume : public FatVolume {
public:
    explicit Fat32Volume(SectorSource* sectorSource);
    ~Fat32Volume() override;
};
