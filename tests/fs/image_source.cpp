#include "image_source.h"

#include <array>

#include "fixtures/tool_runner.h"

namespace fs_testing {

std::string commandOutput(const std::string& command, int* status) {
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return out;
    std::array<char, 65536> buffer;
    size_t n;
    while ((n = fread(buffer.data(), 1, buffer.size(), pipe)) > 0) out.append(buffer.data(), n);
    int rc = pclose(pipe);
    if (status) *status = rc;
    return out;
}

bool toolExists(const std::string& tool) {
    return !fixtures::findTool(tool).empty();
}

}  // namespace fs_testing

#include <cstring>

#include "fs/ntfs_record.h"

namespace fs_testing {

MftDumpSource::MftDumpSource(std::vector<uint8_t> dump) : mft(std::move(dump)), boot(512) {
    if (mft.size() < 1024) return;
    std::memcpy(recordBuffer, mft.data(), 1024);
    if (!ntfs::checkRecord(1024)) return;
    ntfs::AttributeIterator walk;
    ntfs::Attribute a;
    std::vector<std::pair<uint32_t, uint32_t>> pieces;
    while (walk.next(a)) {
        if (a.type != ntfs::typeData || !a.nonResident) continue;
        ntfs::decodeRuns(
            a.runs, a.runsLength, 8,
            [](void* context, uint32_t first, uint32_t count) {
                static_cast<std::vector<std::pair<uint32_t, uint32_t>>*>(context)->push_back({first, count});
            },
            &pieces);
    }
    uint64_t offset = 0;
    for (auto& p : pieces) {
        runs.push_back({p.first, p.second, offset});
        offset += uint64_t(p.second) * 512;
    }
    if (runs.empty()) return;
    std::memcpy(&boot[3], "NTFS    ", 8);
    boot[0x0B] = 0x00;
    boot[0x0C] = 0x02;
    boot[0x0D] = 8;
    boot[0x15] = 0xF8;
    uint32_t total = 0x7FFFFFFF;
    std::memcpy(&boot[0x28], &total, 4);
    uint32_t mftCluster = runs[0].firstSector / 8;
    std::memcpy(&boot[0x30], &mftCluster, 4);
    boot[0x40] = 0xF6;
    boot[510] = 0x55;
    boot[511] = 0xAA;
}

uint16_t MftDumpSource::readSector(uint32_t lba) {
    if (lba == 0) {
        std::memcpy(sectorBuffer, boot.data(), 512);
        return 0;
    }
    std::memset(sectorBuffer, 0, 512);
    for (const Piece& p : runs) {
        if (lba < p.firstSector || lba - p.firstSector >= p.sectorCount) continue;
        uint64_t at = p.dumpOffset + uint64_t(lba - p.firstSector) * 512;
        if (at + 512 <= mft.size()) std::memcpy(sectorBuffer, mft.data() + at, 512);
        return 0;
    }
    return 0;
}

}  // namespace fs_testing
