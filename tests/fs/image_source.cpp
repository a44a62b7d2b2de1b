/*
 * Builds a readable volume from a bare $MFT dump. The constructor decodes the data runs of record
 * 0 into pieces that pair volume sectors with dump offsets, then fills in a boot sector pointing
 * at the first piece. readSector serves sector 0 from that boot sector and looks other sectors up
 * in the pieces. If the dump is rejected, no pieces exist and ready() stays false.
 */
#include "image_source.h"

#include <cstring>

#include "fs/attribute.h"
#include "fs/ntfs_volume.h"
#include "fs/run_list.h"

namespace fs_testing {

MftDumpSource::MftDumpSource(std::vector<uint8_t> dump) : mft(std::move(dump)), boot(512) {
    if (mft.size() < 1024) return;
    // Records of 1 KiB, or of 4 KiB on disks of 4 KiB sectors.
    uint32_t recordSize = uint32_t(mft[0x1C]) | uint32_t(mft[0x1D]) << 8;
    if ((recordSize != 1024 && recordSize != 4096) || mft.size() < recordSize) return;
    // The check gets a writable copy, so the dump bytes served later stay as given.
    uint8_t recordBuffer[4096];
    std::memcpy(recordBuffer, mft.data(), recordSize);
    if (ntfs::checkRecord(std::span<uint8_t>(recordBuffer, recordSize)) != ntfs::Outcome::ok) return;
    ntfs::AttributeIterator walk(ntfs::MftRecord(recordBuffer, recordSize));
    ntfs::Attribute a;
    std::vector<std::pair<uint64_t, uint64_t>> pieces;
    while (walk.next(a)) {
        if (a.type != ntfs::typeData || !a.nonResident) continue;
        ntfs::decodeRuns(
            a.runs, 8,
            [](void* context, uint64_t first, uint64_t count, bool hole) {
                // A hole in the MFT has no sectors in the dump; it keeps
                // its place in the dump's offsets all the same.
                if (hole) first = RunList::holeSector;
                static_cast<std::vector<std::pair<uint64_t, uint64_t>>*>(context)->push_back({first, count});
            },
            &pieces);
    }
    // Pieces lie back to back in the dump: runs of 16 and 8 sectors get offsets 0 and 8192.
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
    // Only the low four bytes are written; the upper half stays zero from the vector's
    // initialisation.
    std::memcpy(&boot[0x28], &total, 4);
    uint32_t mftCluster = uint32_t(runs[0].firstSector / 8);
    std::memcpy(&boot[0x30], &mftCluster, 4);
    boot[0x40] = recordSize == 4096 ? 0xF4 : 0xF6;  // 2^10 or 2^12 bytes
    boot[510] = 0x55;
    boot[511] = 0xAA;
}

uint16_t MftDumpSource::readSector(uint64_t lba) {
    if (lba == 0) {
        std::memcpy(sectorBuffer, boot.data(), 512);
        return 0;
    }
    std::memset(sectorBuffer, 0, 512);
    for (const Piece& p : runs) {
        // Testing the lower bound first keeps the unsigned subtraction from wrapping.
        if (lba < p.firstSector || lba - p.firstSector >= p.sectorCount) continue;
        uint64_t at = p.dumpOffset + uint64_t(lba - p.firstSector) * 512;
        // Sectors past the end of a short dump stay zero and still report success.
        if (at + 512 <= mft.size()) std::memcpy(sectorBuffer, mft.data() + at, 512);
        return 0;
    }
    return 0;
}

}  // namespace fs_testing
