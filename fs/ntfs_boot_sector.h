// The NTFS boot sector: where its fields lie, and the checks that tell an
// NTFS volume this program can read from anything else.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/byte_view.h"
#include "fs/ntfs_outcome.h"

struct NtfsParams;

namespace ntfs {

// Where the boot sector's fields lie.
namespace bootSector {
constexpr size_t oemName = 0x03;  // 8 bytes, "NTFS    " as Windows writes it
constexpr size_t bytesPerSector = 0x0B;
constexpr size_t sectorsPerCluster = 0x0D;  // above 80h an exponent: 2^(256 - byte) sectors
constexpr size_t reservedSectors = 0x0E;
// FAT's FAT count and root entries (10h-12h) and FAT size (16h-17h): NTFS
// keeps them zero, which tells it from FAT.
constexpr size_t fatCount = 0x10;
constexpr size_t rootEntries = 0x11;
constexpr size_t mediaDescriptor = 0x15;  // F8h, a fixed disk
constexpr size_t sectorsPerFat = 0x16;
constexpr size_t sectorsPerTrack = 0x18;
constexpr size_t heads = 0x1A;
constexpr size_t hiddenSectors = 0x1C;
constexpr size_t totalSectors = 0x28;  // 64-bit
constexpr size_t mftCluster = 0x30;    // 64-bit
constexpr size_t mftMirrCluster = 0x38;
constexpr size_t clustersPerRecord = 0x40;  // as stored: a byte below 80h, else an exponent
constexpr size_t clustersPerIndexBlock = 0x44;
constexpr size_t serialNumber = 0x48;
constexpr size_t size = 0x200;
}  // namespace bootSector

constexpr uint8_t fixedDiskMedia = 0xF8;

// What opening the volume takes from the boot sector.
struct BootGeometry {
    uint32_t clusterSectors;  // sectors per cluster as a number
    uint64_t mftSector;       // the MFT's first sector, record 0
};

// The fields of the boot sector into `params`, whatever they hold.
void copyBootParams(ByteView sector, NtfsParams& params);
// Whether the boot sector is one of a volume this program can read, and
// where its MFT starts. `sector` holds at least bootSector::size bytes.
Outcome checkBootSector(ByteView sector, BootGeometry& geometry);

// The sectors per cluster a stored boot byte gives; 0 for none.
uint32_t sectorsPerClusterOf(uint8_t stored);

}  // namespace ntfs
