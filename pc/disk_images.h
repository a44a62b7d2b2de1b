// The drives behind interrupt 13h: image files or block devices, always
// opened read-only.
#pragma once

#include <sys/stat.h>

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

// "80h", "80", "0h" ...: one of the six BIOS drives, in hex (pc/disk_options.cpp).
bool parseBiosDrive(const std::string& text, uint8_t& drive);

// `drive` is a BIOS drive number (00h, 01h, 80h-83h). `path` is an image
// of any kind pc/image_formats.h reads, or a block device.
bool attachDisk(uint8_t drive, const std::string& path, std::string& error);
// What the user should know of the disk attached as `drive` (a partition
// image shown as a disk, a missing segment): one line, or empty.
std::string attachedDiskNote(uint8_t drive);
// Also forgets the bad sectors of --bad-sectors.
void detachAllDisks();
DiskImageInfo diskImageInfo(uint8_t drive);

// The BIOS drive whose image or device the host file `st` describes (the
// same file, or the same block device; for an image of several files, any
// of them), -1 when it is none of them: the machine never writes to a
// disk it serves.
int attachedDiskOf(const struct stat& st);

// Run at the end of the run: a program that looked for hard disks and
// found none, because none was given, gets one line on standard error
// that says how to give one.
void noteMissingHardDisks();

// Sector reads the BIOS has served since the start, for tests and benchmarks.
uint64_t biosSectorReads();

}  // namespace pc
