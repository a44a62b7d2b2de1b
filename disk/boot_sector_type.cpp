// A GPT type GUID says "basic data" for NTFS and FAT alike: the boot
// sector tells them apart.
#include "base/memory.h"
#include "disk/boot_record.h"
#include "disk/gpt.h"

namespace {

// The fields of the BIOS parameter block the choice reads.
namespace bootField {
constexpr size_t jump = 0x00;     // EBh or E9h
constexpr size_t oemName = 0x03;  // 8 bytes, "NTFS    " on NTFS
constexpr size_t bytesPerSector = 0x0B;
constexpr size_t sectorsPerCluster = 0x0D;
constexpr size_t reservedSectors = 0x0E;
constexpr size_t fatCount = 0x10;
constexpr size_t rootEntries = 0x11;   // 32 bytes each; 0 on FAT32
constexpr size_t totalSectors16 = 0x13;  // 0: the 32-bit count at 20h
constexpr size_t mediaDescriptor = 0x15;
constexpr size_t sectorsPerFat16 = 0x16;  // 0 on FAT32, which keeps its own at 24h
constexpr size_t totalSectors32 = 0x20;
constexpr size_t sectorsPerFat32 = 0x24;
}  // namespace bootField

constexpr uint32_t rootEntryBytes = 32;
// FAT12 and FAT16 differ only by their number of clusters.
constexpr uint64_t fat16MinClusters = 4085;

bool powerOfTwo(uint32_t v) { return v != 0 && (v & (v - 1)) == 0; }

}  // namespace

DiskOutcome classifyBootSector(ByteView sector, uint8_t& type) {
    type = 0;
    if (!sector.has(0, bootRecord::size) || !hasBootSignature(sector)) return DiskOutcome::noBootSignature;
    if (compareBytes(sector.data() + bootField::oemName, "NTFS    ", 8) == 0) {
        type = 0x07;
        return DiskOutcome::ok;
    }
    // The BIOS parameter block of every FAT: a jump, 512-byte sectors, a
    // power-of-two cluster, reserved sectors, at least one FAT and a media
    // byte of F0h or more.
    uint8_t jump = sector.u8(bootField::jump);
    uint16_t bytesPerSector = sector.le16(bootField::bytesPerSector);
    uint8_t perCluster = sector.u8(bootField::sectorsPerCluster);
    uint16_t reserved = sector.le16(bootField::reservedSectors);
    uint8_t fats = sector.u8(bootField::fatCount);
    if ((jump != 0xEB && jump != 0xE9) || bytesPerSector != 512 || !powerOfTwo(perCluster) || reserved == 0 ||
        fats == 0 || sector.u8(bootField::mediaDescriptor) < 0xF0)
        return DiskOutcome::notFatParameters;
    uint16_t rootEntries = sector.le16(bootField::rootEntries);
    uint16_t fatSize16 = sector.le16(bootField::sectorsPerFat16);
    if (fatSize16 == 0) {
        if (sector.le32(bootField::sectorsPerFat32) == 0) return DiskOutcome::fatLayoutUnusable;
        type = 0x0C;
        return DiskOutcome::ok;
    }
    uint32_t total = sector.le16(bootField::totalSectors16);
    if (total == 0) total = sector.le32(bootField::totalSectors32);
    uint64_t overhead = uint64_t(reserved) + uint64_t(fats) * fatSize16 +
                        (uint32_t(rootEntries) * rootEntryBytes + 511) / 512;
    if (overhead >= total) return DiskOutcome::fatLayoutUnusable;
    uint64_t clusters = (total - overhead) / perCluster;
    type = clusters < fat16MinClusters ? 0x01 : 0x0E;
    return DiskOutcome::ok;
}

uint8_t bootSectorType(ByteView sector) {
    uint8_t type = 0;
    classifyBootSector(sector, type);
    return type;
}
