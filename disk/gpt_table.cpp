#include "disk/bios_disk.h"
#include "disk/crc32.h"
#include "disk/gpt.h"
#include "disk/partitions.h"
#include "ui/memory.h"

GptPartition gptPartitions[maxGptPartitions];
uint8_t gptPartitionCount = 0;
GptDisk gptDisks[6];

namespace {

constexpr uint32_t headerMinSize = 92;
constexpr uint32_t entryMinSize = 128;
// An entry array larger than this is taken for damage: the usual one is
// 16 KiB (128 entries of 128 bytes), and reading it costs one BIOS call a
// sector.
constexpr uint64_t maxArrayBytes = 1024 * 1024;
constexpr uint64_t sectorLimit = 0x100000000ull;  // sector numbers are 32-bit

uint32_t read32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
uint64_t read64(const uint8_t* p) { return uint64_t(read32(p)) | uint64_t(read32(p + 4)) << 32; }

struct Header {
    uint32_t entryLba;
    uint32_t entryCount;
    uint32_t entrySize;
    uint32_t arrayCrc;
};

// The header at `lba`, when its signature and CRC hold, it says it lies
// where it was read, and its entry array has a shape that can be read.
bool readHeader(uint8_t disk, uint32_t lba, Header& header) {
    if (BiosDisk::readSector(disk, lba) != 0) return false;
    uint8_t bytes[sectorSize];
    copyBytes(bytes, sectorBuffer, sectorSize);
    if (compareBytes(bytes, "EFI PART", 8) != 0) return false;
    uint32_t size = read32(bytes + 12);
    if (size < headerMinSize || size > sectorSize) return false;
    uint32_t stored = read32(bytes + 16);
    fillBytes(bytes + 16, 0, 4);
    if (crc32(0, bytes, size) != stored) return false;
    if (read64(bytes + 24) != lba) return false;
    uint64_t entryLba = read64(bytes + 72);
    uint32_t count = read32(bytes + 80);
    uint32_t entrySize = read32(bytes + 84);
    // 128 bytes times a power of two: an entry's first 128 bytes, all that
    // is read of it, then never cross a sector boundary.
    if (entrySize < entryMinSize || entrySize % entryMinSize != 0 || (entrySize & (entrySize - 1)) != 0) return false;
    uint64_t arrayBytes = uint64_t(count) * entrySize;
    if (arrayBytes > maxArrayBytes) return false;
    uint64_t arraySectors = (arrayBytes + sectorSize - 1) / sectorSize;
    if (entryLba == 0 || entryLba + arraySectors > sectorLimit) return false;
    header.entryLba = uint32_t(entryLba);
    header.entryCount = count;
    header.entrySize = entrySize;
    header.arrayCrc = read32(bytes + 88);
    return true;
}

bool unused(const uint8_t* typeGuid) {
    for (int i = 0; i < 16; ++i) {
        if (typeGuid[i] != 0) return false;
    }
    return true;
}

// Reads the entry array once, checking its CRC and keeping the partitions
// it names; on a CRC that does not hold they are dropped again.
bool readEntries(uint8_t disk, const Header& header) {
    uint8_t start = gptPartitionCount;
    uint64_t arrayBytes = uint64_t(header.entryCount) * header.entrySize;
    uint32_t sectors = uint32_t((arrayBytes + sectorSize - 1) / sectorSize);
    uint32_t crc = 0;
    uint64_t done = 0;
    for (uint32_t s = 0; s < sectors; ++s) {
        if (BiosDisk::readSector(disk, header.entryLba + s) != 0) {
            gptPartitionCount = start;
            return false;
        }
        uint32_t take = arrayBytes - done < sectorSize ? uint32_t(arrayBytes - done) : sectorSize;
        crc = crc32(crc, sectorBuffer, take);
        // Entries that begin in this sector.
        for (uint32_t offset = 0; offset < take; offset += header.entrySize < sectorSize ? header.entrySize : sectorSize) {
            uint64_t at = done + offset;
            if (at % header.entrySize != 0) continue;
            const uint8_t* entry = sectorBuffer + offset;
            uint64_t first = read64(entry + 32);
            uint64_t last = read64(entry + 40);
            // A last sector before the first holds no area.
            if (unused(entry) || last < first || gptPartitionCount == maxGptPartitions) continue;
            GptPartition& p = gptPartitions[gptPartitionCount++];
            fillBytes(&p, 0, sizeof p);
            p.disk = disk;
            p.kind = gptKindOf(entry);
            p.first = first;
            p.last = last;
            p.reachable = first < sectorLimit && last < sectorLimit ? 1 : 0;
            copyBytes(p.name, entry + 56, sizeof p.name);
        }
        done += take;
    }
    if (crc != header.arrayCrc) {
        gptPartitionCount = start;
        return false;
    }
    return true;
}

bool readTableAt(uint8_t disk, uint32_t lba) {
    Header header;
    return readHeader(disk, lba, header) && readEntries(disk, header);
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
    uint32_t candidates[3] = {1, 0, 0};
    int count = 1;
    uint32_t total = diskTable[disk].totalSectors;
    if (total > 2) candidates[count++] = total - 1;
    for (const PartitionEntry& e : primaryTables[disk]) {
        if (e.type != 0xEE || e.sectors == 0) continue;
        uint64_t end = uint64_t(e.relativeStart) + e.sectors - 1;
        if (end > 2 && end < sectorLimit && end != candidates[count - 1] && count < 3) candidates[count++] = uint32_t(end);
        break;
    }
    for (int i = 0; i < count; ++i) {
        if (readTableAt(disk, candidates[i])) {
            info.used = 1;
            info.count = uint8_t(gptPartitionCount - info.first);
            return 1;
        }
    }
    return 0;
}
