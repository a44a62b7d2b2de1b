// The drives behind interrupt 13h: image files or block devices, always
// opened read-only.
#pragma once

#include <cstdint>
#include <string>

namespace pc {

struct DiskImageInfo {
    bool attached = false;
    uint64_t totalSectors = 0;
    bool extensions = false;  // answers functions 41h, 42h, 48h
    uint32_t heads = 0;
    uint32_t sectorsPerTrack = 0;
    uint32_t cylinders = 0;   // of the whole disk, before function 08h caps it
};

// "80h", "80", "0h" ...: one of the six BIOS drives, in hex.
bool parseBiosDrive(const std::string& text, uint8_t& drive);

// `drive` is a BIOS drive number (00h, 01h, 80h-83h).
bool attachDisk(uint8_t drive, const std::string& path, std::string& error);
// Also forgets the bad sectors of --bad-sectors.
void detachAllDisks();
DiskImageInfo diskImageInfo(uint8_t drive);

// Sector reads the BIOS has served since the start, for tests and benchmarks.
uint64_t biosSectorReads();

}  // namespace pc
