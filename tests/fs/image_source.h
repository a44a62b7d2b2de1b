// Sector sources for the volume tests: a partition image file on the host,
// or bytes held in memory.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "disk/bios_disk.h"
#include "disk/sector_source.h"
#include "support/host_commands.h"

namespace fs_testing {

class MemorySource : public SectorSource {
public:
    explicit MemorySource(std::vector<uint8_t> image) : bytes(std::move(image)) {}
    uint16_t readSector(uint64_t lba) override {
        ++reads;
        if (lba >= bytes.size() / 512) return 1;
        uint64_t offset = lba * 512;
        std::copy(bytes.begin() + long(offset), bytes.begin() + long(offset + 512), sectorBuffer);
        return 0;
    }
    std::vector<uint8_t> bytes;
    int reads = 0;
};

class FileSource : public SectorSource {
public:
    // `offset`: the byte where the partition starts in the file.
    explicit FileSource(const std::string& path, uint64_t offset = 0) : start(offset) {
        file = std::fopen(path.c_str(), "rb");
    }
    ~FileSource() override {
        if (file) std::fclose(file);
    }
    uint16_t readSector(uint64_t lba) override {
        if (!file || lba >= (uint64_t(1) << 48)) return 1;
        if (fseeko(file, off_t(start + lba * 512), SEEK_SET) != 0) return 1;
        return std::fread(sectorBuffer, 1, 512, file) == 512 ? 0 : 1;
    }
    std::FILE* file = nullptr;
    uint64_t start;
};

using testing_support::commandOutput;
using testing_support::toolExists;

}  // namespace fs_testing

namespace fs_testing {

// A volume around a bare $MFT dump: a made-up NTFS boot sector at sector 0
// (8 sectors per cluster) and the dump laid where its own record 0 says
// the MFT lies; every other sector reads as zeros.
class MftDumpSource : public SectorSource {
public:
    explicit MftDumpSource(std::vector<uint8_t> dump);
    uint16_t readSector(uint64_t lba) override;
    bool ready() const { return !runs.empty(); }

    std::vector<uint8_t> mft;
    std::vector<uint8_t> boot;
    struct Piece {
        uint64_t firstSector, sectorCount;
        uint64_t dumpOffset;
    };
    std::vector<Piece> runs;
};

}  // namespace fs_testing
