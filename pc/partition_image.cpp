#include "pc/partition_image.h"

#include <cstring>

#include "pc/header_bytes.h"

namespace pc {

namespace {

// The fields of the boot sectors and of the master boot record read or
// made here, little-endian.
namespace bootField {
constexpr size_t jump = 0x00;  // EBh or E9h
constexpr size_t oemName = 0x03;
constexpr size_t bytesPerSector = 0x0B;
constexpr size_t sectorsPerCluster = 0x0D;
constexpr size_t reservedSectors = 0x0E;
constexpr size_t fatCount = 0x10;
constexpr size_t rootEntries = 0x11;
constexpr size_t totalSectors16 = 0x13;
constexpr size_t media = 0x15;
constexpr size_t sectorsPerFat16 = 0x16;
constexpr size_t hiddenSectors = 0x1C;  // 32-bit on NTFS and FAT alike
constexpr size_t totalSectors32 = 0x20;
constexpr size_t fat16Signature = 0x26;  // 28h or 29h: the extended BIOS parameter block
constexpr size_t fat16Serial = 0x27;
constexpr size_t sectorsPerFat32 = 0x24;
constexpr size_t fat32Signature = 0x42;
constexpr size_t fat32Serial = 0x43;
constexpr size_t ntfsTotalSectors = 0x28;  // 64-bit
constexpr size_t ntfsSerial = 0x48;
constexpr size_t signature = 0x1FE;        // 55h AAh
}  // namespace bootField

namespace mbrField {
constexpr size_t diskSignature = 0x1B8;
constexpr size_t table = 0x1BE;
constexpr size_t entryBytes = 16;
// Within an entry.
constexpr size_t status = 0;
constexpr size_t firstChs = 1;
constexpr size_t type = 4;
constexpr size_t lastChs = 5;
constexpr size_t firstLba = 8;
constexpr size_t sectors = 12;
}  // namespace mbrField

// Where a partition image's partition goes when its hidden-sectors field
// names no place: the start of the second track, as DOS placed partitions.
constexpr uint64_t defaultStart = 63;
constexpr uint64_t mbrLimit = 0xFFFFFFFFull;  // sectors a table entry can name
constexpr uint32_t heads = 255, sectorsPerTrack = 63;
// FAT12 and FAT16 differ only by their number of clusters.
constexpr uint64_t fat16MinClusters = 4085, fat32MinClusters = 65525;

uint16_t le16(const uint8_t* s, size_t at) { return uint16_t(header_bytes::littleEndian(s, at, 2)); }
uint32_t le32(const uint8_t* s, size_t at) { return uint32_t(header_bytes::littleEndian(s, at, 4)); }
uint64_t le64(const uint8_t* s, size_t at) { return header_bytes::littleEndian(s, at, 8); }
void putLe32(uint8_t* s, size_t at, uint32_t v) { header_bytes::putLittleEndian(s, at, v, 4); }

bool powerOfTwo(uint32_t v) { return v != 0 && (v & (v - 1)) == 0; }

// A table a partitioning tool wrote: every status byte 00h or 80h and at
// least one entry in use. A FAT boot sector has its code or zeros there,
// so a sector that reads as both is a disk's, and stays as it is.
bool holdsPartitionTable(const uint8_t* s) {
    bool used = false;
    for (size_t i = 0; i < 4; ++i) {
        const uint8_t* e = s + mbrField::table + i * mbrField::entryBytes;
        if (e[mbrField::status] != 0x00 && e[mbrField::status] != 0x80) return false;
        if (e[mbrField::type] != 0 && le32(e, mbrField::sectors) != 0) used = true;
    }
    return used;
}

struct BootSector {
    uint8_t type = 0;
    const char* fileSystem = "";
    uint64_t sectors = 0;  // of the volume
    uint32_t serial = 0;
};

bool ntfsBootSector(const uint8_t* s, BootSector& boot) {
    if (std::memcmp(s + bootField::oemName, "NTFS    ", 8) != 0) return false;
    boot.type = 0x07;
    boot.fileSystem = "NTFS";
    boot.sectors = le64(s, bootField::ntfsTotalSectors);
    boot.serial = le32(s, bootField::ntfsSerial);
    return true;
}

// The BIOS parameter block of a FAT volume formatted since DOS 4, which
// writes the extended block: a jump, 512-byte sectors, a power-of-two
// cluster, reserved sectors, one or two FATs, a media byte of F0h or more.
bool fatBootSector(const uint8_t* s, BootSector& boot) {
    if ((s[bootField::jump] != 0xEB && s[bootField::jump] != 0xE9) || le16(s, bootField::bytesPerSector) != 512 ||
        !powerOfTwo(s[bootField::sectorsPerCluster]) || le16(s, bootField::reservedSectors) == 0 ||
        s[bootField::fatCount] == 0 || s[bootField::fatCount] > 2 || s[bootField::media] < 0xF0)
        return false;
    const uint16_t fat16Size = le16(s, bootField::sectorsPerFat16);
    const uint64_t fatSize = fat16Size ? fat16Size : le32(s, bootField::sectorsPerFat32);
    const size_t signatureAt = fat16Size ? bootField::fat16Signature : bootField::fat32Signature;
    if (fatSize == 0 || (s[signatureAt] != 0x28 && s[signatureAt] != 0x29)) return false;
    uint64_t total = le16(s, bootField::totalSectors16);
    if (total == 0) total = le32(s, bootField::totalSectors32);
    const uint64_t rootSectors = (uint64_t(le16(s, bootField::rootEntries)) * 32 + 511) / 512;
    const uint64_t overhead = le16(s, bootField::reservedSectors) + s[bootField::fatCount] * fatSize + rootSectors;
    if (total <= overhead) return false;
    const uint64_t clusters = (total - overhead) / s[bootField::sectorsPerCluster];
    boot.sectors = total;
    if (clusters < fat16MinClusters) {
        boot.type = 0x01;
        boot.fileSystem = "FAT12";
    } else if (clusters < fat32MinClusters) {
        // Below 32 MiB DOS 3's type, above it the one DOS 4 added.
        boot.type = total < 65536 ? 0x04 : 0x06;
        boot.fileSystem = "FAT16";
    } else {
        boot.type = 0x0C;
        boot.fileSystem = "FAT32";
    }
    boot.serial = le32(s, fat16Size ? bootField::fat16Serial : bootField::fat32Serial);
    return true;
}

// A table entry's CHS address of `lba` for 255 heads and 63 sectors per
// track, 1023/254/63 for a sector past what CHS reaches.
void putChs(uint8_t* at, uint64_t lba) {
    uint64_t cylinder = lba / (heads * sectorsPerTrack);
    uint32_t head = uint32_t(lba / sectorsPerTrack % heads);
    uint32_t sector = uint32_t(lba % sectorsPerTrack + 1);
    if (cylinder > 1023) {
        cylinder = 1023;
        head = heads - 1;
        sector = sectorsPerTrack;
    }
    at[0] = uint8_t(head);
    at[1] = uint8_t(sector | ((cylinder >> 2) & 0xC0));
    at[2] = uint8_t(cylinder);
}

}  // namespace

bool recognisePartitionImage(const uint8_t* s, uint64_t imageSectors, PartitionImage& image, std::string& note) {
    image = PartitionImage{};
    note.clear();
    if (s[bootField::signature] != 0x55 || s[bootField::signature + 1] != 0xAA) return false;
    BootSector boot;
    if (ntfsBootSector(s, boot)) {
        const uint16_t bytes = le16(s, bootField::bytesPerSector);
        if (bytes != 512) {
            note = "an NTFS partition image of " + std::to_string(bytes) +
                   "-byte sectors; the BIOS's disks have 512-byte sectors, so it is shown as it is";
            return false;
        }
    } else if (holdsPartitionTable(s) || !fatBootSector(s, boot)) {
        return false;
    }

    image.wrapped = true;
    image.type = boot.type;
    image.fileSystem = boot.fileSystem;
    image.imageSectors = imageSectors;
    image.partitionSectors = boot.sectors > imageSectors ? boot.sectors : imageSectors;
    // The hidden-sectors field names where the partition lay on the disk
    // it was taken from; a volume made in a file says 0 there.
    const uint64_t hidden = le32(s, bootField::hiddenSectors);
    image.start = hidden >= 1 && image.partitionSectors <= mbrLimit - hidden ? hidden : defaultStart;

    uint8_t* mbr = image.masterBootRecord;
    putLe32(mbr, mbrField::diskSignature, boot.serial);
    uint8_t* entry = mbr + mbrField::table;
    const uint64_t entrySectors = image.partitionSectors < mbrLimit - image.start ? image.partitionSectors
                                                                                  : mbrLimit - image.start;
    entry[mbrField::type] = image.type;
    putChs(entry + mbrField::firstChs, image.start);
    putChs(entry + mbrField::lastChs, image.start + entrySectors - 1);
    putLe32(entry, mbrField::firstLba, uint32_t(image.start));
    putLe32(entry, mbrField::sectors, uint32_t(entrySectors));
    mbr[bootField::signature] = 0x55;
    mbr[bootField::signature + 1] = 0xAA;
    return true;
}

std::string partitionImageNote(const PartitionImage& image) {
    std::string note = std::string("a partition image (") + image.fileSystem +
                       ") with no partition table: shown as a disk that holds it from sector " +
                       std::to_string(image.start);
    if (image.partitionSectors > image.imageSectors)
        note += "; it ends " + std::to_string(image.partitionSectors - image.imageSectors) +
                " sectors before its boot sector says, and those read as unreadable";
    return note;
}

}  // namespace pc
