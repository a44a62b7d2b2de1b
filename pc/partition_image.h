// A disk image that holds one partition and no partition table, as
// `dd if=/dev/sda1` makes: its first sector is an NTFS or FAT boot sector.
// The machine shows it as a disk that holds that partition, behind a
// master boot record of its own made in memory; the image is not copied.
#pragma once

#include <cstdint>
#include <string>

namespace pc {

struct PartitionImage {
    bool wrapped = false;
    uint64_t start = 0;             // the partition's first sector on the disk shown
    uint64_t partitionSectors = 0;  // what its boot sector says, or what the image holds when that is more
    uint64_t imageSectors = 0;
    uint8_t type = 0;               // of its partition table entry
    const char* fileSystem = "";    // "NTFS", "FAT12", ...
    uint8_t masterBootRecord[512] = {};

    uint64_t diskSectors() const { return start + partitionSectors; }
};

// Whether `firstSector` (512 bytes, the image's sector 0) is the boot
// sector of a partition image of `imageSectors` sectors; fills `image`
// when it is. `note` tells, in one line, what the user should know of a
// boot sector that is not taken (one of 4096-byte sectors), else stays
// empty.
bool recognisePartitionImage(const uint8_t* firstSector, uint64_t imageSectors, PartitionImage& image,
                             std::string& note);

// The line that says how the image is shown.
std::string partitionImageNote(const PartitionImage& image);

}  // namespace pc
