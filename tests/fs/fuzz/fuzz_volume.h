// Sector sources over fuzzer input.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "disk/bios_disk.h"
#include "disk/sector_source.h"

namespace fuzzing {

// The input is the volume; sectors past its end fail to read.
class BytesSource : public SectorSource {
public:
    BytesSource(const uint8_t* data, size_t size) : bytes(data), length(size) {}
    uint16_t readSector(uint64_t lba) override {
        if (lba >= (uint64_t(1) << 48)) return 1;
        uint64_t at = lba * 512;
        if (at + 512 > length) return 1;
        std::memcpy(sectorBuffer, bytes + at, 512);
        return 0;
    }
    const uint8_t* bytes;
    size_t length;
};

// A small well-formed volume (an MFT of 32 records at sector 16, every
// record but 0 empty, free sectors after it up to templateFreeSector + 64)
// for inputs that are records: 8 sectors per cluster, or 1, 2 or 4.
std::vector<uint8_t> templateVolume(uint8_t sectorsPerCluster = 8);
constexpr uint32_t templateMftSector = 16;
constexpr uint32_t templateFreeSector = templateMftSector + 64;

}  // namespace fuzzing
