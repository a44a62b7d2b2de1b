// A GPT type GUID says "basic data" for NTFS and FAT alike: the boot
// sector tells them apart.
#include "disk/gpt.h"
#include "ui/memory.h"

namespace {

uint16_t read16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
uint32_t read32(const uint8_t* p) { return uint32_t(read16(p)) | uint32_t(read16(p + 2)) << 16; }

bool powerOfTwo(uint32_t v) { return v != 0 && (v & (v - 1)) == 0; }

}  // namespace

uint8_t bootSectorType(const uint8_t* sector) {
    if (sector[510] != 0x55 || sector[511] != 0xAA) return 0;
    if (compareBytes(sector + 3, "NTFS    ", 8) == 0) return 0x07;
    // The BIOS parameter block of every FAT: a jump, 512-byte sectors, a
    // power-of-two cluster, reserved sectors, at least one FAT and a media
    // byte of F0h or more.
    bool jump = sector[0] == 0xEB || sector[0] == 0xE9;
    uint16_t bytesPerSector = read16(sector + 0x0B);
    uint8_t perCluster = sector[0x0D];
    uint16_t reserved = read16(sector + 0x0E);
    uint8_t fats = sector[0x10];
    if (!jump || bytesPerSector != 512 || !powerOfTwo(perCluster) || reserved == 0 || fats == 0 ||
        sector[0x15] < 0xF0)
        return 0;
    uint16_t rootEntries = read16(sector + 0x11);
    uint16_t fatSize16 = read16(sector + 0x16);
    if (fatSize16 == 0) return read32(sector + 0x24) != 0 ? 0x0C : 0;
    // FAT12 and FAT16 differ only by their number of clusters.
    uint32_t total = read16(sector + 0x13);
    if (total == 0) total = read32(sector + 0x20);
    uint64_t overhead = uint64_t(reserved) + uint64_t(fats) * fatSize16 + (uint32_t(rootEntries) * 32 + 511) / 512;
    if (overhead >= total) return 0;
    uint64_t clusters = (total - overhead) / perCluster;
    return clusters < 4085 ? 0x01 : 0x0E;
}
