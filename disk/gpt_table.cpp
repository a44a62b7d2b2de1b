#include "base/memory.h"
#include "disk/bios_disk.h"
#include "disk/boot_record.h"
#include "disk/crc32.h"
#include "disk/gpt.h"
#include "disk/gpt_layout.h"
#include "disk/partitions.h"
#include "disk/sector_source.h"

// The GPT partitions of the machine's disks: one set for the machine.
GptPartition gptPartitions[maxGptPartitions];
uint8_t gptPartitionCount = 0;
GptDisk gptDisks[6];

namespace {

// An entry array larger than this is taken for damage: the usual one is
// 16 KiB (128 entries of 128 bytes), and reading it costs one BIOS call a
// sector.
constexpr uint64_t maxArrayBytes = 1024 * 1024;

struct Header {
    uint64_t entryLba;
    uint32_t entryCount;
    uint32_t entrySize;
    uint32_t arrayCrc;
};

// The header at `lba`, when its signature and CRC hold, it says it lies
// where it was read, and its entry array has a shape that can be read.
DiskOutcome readHeader(uint8_t disk, uint64_t lba, Header& header) {
    if (BiosDisk::readSector(disk, lba) != 0) return DiskOutcome::readFailed;
    // A copy: the CRC is taken with its own field zeroed.
    uint8_t bytes[sectorSize];
    copyBytes(bytes, sectorBuffer, sectorSize);
    ByteView view(bytes, sectorSize);
    if (compareBytes(bytes + gptHeader::signature, "EFI PART", 8) != 0) return DiskOutcome::noGptSignature;
    uint32_t size = view.le32(gptHeader::headerSize);
    if (size < gptHeader::minSize || size > sectorSize) return DiskOutcome::headerSizeUnusable;
    uint32_t stored = view.le32(gptHeader::headerCrc);
    fillBytes(bytes + gptHeader::headerCrc, 0, 4);
    if (crc32(0, bytes, size) != stored) return DiskOutcome::headerCrcMismatch;
    if (view.le64(gptHeader::myLba) != lba) return DiskOutcome::headerElsewhere;
    uint64_t entryLba = view.le64(gptHeader::entryLba);
    uint32_t count = view.le32(gptHeader::entryCount);
    uint32_t entrySize = view.le32(gptHeader::entrySize);
    // 128 bytes times a power of two: an entry's first 128 bytes, all that
    // is read of it, then never cross a sector boundary.
    if (entrySize < gptEntry::minSize || entrySize % gptEntry::minSize != 0 || (entrySize & (entrySize - 1)) != 0)
        return DiskOutcome::entrySizeUnusable;
    uint64_t arrayBytes = uint64_t(count) * entrySize;
    if (arrayBytes > maxArrayBytes) return DiskOutcome::entryArrayTooLarge;
    uint64_t arraySectors = (arrayBytes + sectorSize - 1) / sectorSize;
    if (entryLba == 0 || entryLba >= sectorReach || entryLba + arraySectors > sectorReach)
        return DiskOutcome::entryArrayOutOfReach;
    header.entryLba = entryLba;
    header.entryCount = count;
    header.entrySize = entrySize;
    header.arrayCrc = view.le32(gptHeader::entryArrayCrc);
    return DiskOutcome::ok;
}

bool unused(ByteView entry) {
    for (size_t i = 0; i < 16; ++i) {
        if (entry.u8(gptEntry::typeGuid + i) != 0) return false;
    }
    return true;
}

// Reads the entry array once, checking its CRC and keeping the partitions
// it names; on a CRC that does not hold they are dropped again.
DiskOutcome readEntries(uint8_t disk, const Header& header) {
    uint8_t start = gptPartitionCount;
    uint64_t arrayBytes = uint64_t(header.entryCount) * header.entrySize;
    uint32_t sectors = uint32_t((arrayBytes + sectorSize - 1) / sectorSize);
    uint32_t crc = 0;
    uint64_t done = 0;
    for (uint32_t s = 0; s < sectors; ++s) {
        if (BiosDisk::readSector(disk, header.entryLba + s) != 0) {
            gptPartitionCount = start;
            return DiskOutcome::readFailed;
        }
        uint32_t take = arrayBytes - done < sectorSize ? uint32_t(arrayBytes - done) : sectorSize;
        crc = crc32(crc, sectorBuffer, take);
        // Entries that begin in this sector.
        for (uint32_t offset = 0; offset < take; offset += header.entrySize < sectorSize ? header.entrySize : sectorSize) {
            uint64_t at = done + offset;
            if (at % header.entrySize != 0) continue;
            // An entry's first 128 bytes lie inside this sector (the
            // header's entry size saw to that).
            ByteView entry = ByteView(sectorBuffer, sectorSize).sub(offset, gptEntry::minSize);
            uint64_t first = entry.le64(gptEntry::firstLba);
            uint64_t last = entry.le64(gptEntry::lastLba);
            // A last sector before the first holds no area.
            if (unused(entry) || last < first || gptPartitionCount == maxGptPartitions) continue;
            GptPartition& p = gptPartitions[gptPartitionCount++];
            fillBytes(&p, 0, sizeof p);
            p.disk = disk;
            p.kind = gptKindOf(entry.data() + gptEntry::typeGuid);
            p.first = first;
            p.last = last;
            for (uint8_t u = 0; u < gptNameUnits; ++u) p.name[u] = entry.le16(gptEntry::name + 2 * size_t(u));
        }
        done += take;
    }
    if (crc != header.arrayCrc) {
        gptPartitionCount = start;
        return DiskOutcome::entryArrayCrcMismatch;
    }
    return DiskOutcome::ok;
}

DiskOutcome readTableAt(uint8_t disk, uint64_t lba) {
    Header header;
    DiskOutcome outcome = readHeader(disk, lba, header);
    return outcome == DiskOutcome::ok ? readEntries(disk, header) : outcome;
}

}  // namespace

void forgetGpt() {
    gptPartitionCount = 0;
    fillBytes(gptDisks, 0, sizeof gptDisks);
}

int readGpt(uint8_t disk) {
    GptDisk& info = gptDisks[disk];
    info.used = 0;
    info.first = gptPartitionCount;
    info.count = 0;
    // The backup is the disk's last sector; a BIOS that reports fewer
    // sectors than the disk has (the classic geometry stops at 1024
    // cylinders) leaves the end the protective entry covers.
    uint64_t candidates[3] = {1, 0, 0};
    int count = 1;
    uint64_t total = diskTable[disk].total();
    if (total > 2) candidates[count++] = total - 1;
    for (const PartitionEntry& e : primaryTables[disk]) {
        if (e.type != protectiveType || e.sectors == 0) continue;
        uint64_t end = uint64_t(e.relativeStart) + e.sectors - 1;
        if (end > 2 && end != candidates[count - 1] && count < 3) candidates[count++] = end;
        break;
    }
    for (int i = 0; i < count; ++i) {
        DiskOutcome& outcome = scanReports[disk].gpt[i];
        outcome = readTableAt(disk, candidates[i]);
        if (outcome == DiskOutcome::ok) {
            info.used = 1;
            info.count = uint8_t(gptPartitionCount - info.first);
            return 1;
        }
    }
    return 0;
}
