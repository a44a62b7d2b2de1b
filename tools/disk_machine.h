// Disk images opened as Quarrik opens its disks at the start of a run, for
// the programs and tests built on its libraries: the images become BIOS
// drives of the machine, and the disks are scanned as the program scans
// them (the BIOS disk records, the drive letters, the drive tree), so that
// diskTable, letterTable and DriveTable read as the program's do.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "disk/partitions.h"

namespace machine {

struct DiskImage {
    uint8_t biosDrive;  // 80h-83h a hard disk, 00h/01h a floppy, as --disk DRIVE=PATH
    std::string path;   // an image file or a block device, opened read-only
};

// Closes every disk opened before, opens `images` and scans them. False
// with a message in `error` when one cannot be opened (the disks before it
// stay open, unscanned) or when the drive tree overflows, where the
// program stops with "Too many partitions".
bool openDiskImages(const std::vector<DiskImage>& images, std::string& error);
// The same for one image as BIOS drive 80h, the first hard disk.
bool openDiskImage(const std::string& path, std::string& error);

// Scans the open disks again, forgetting what the last scan found: after
// a change the scan cannot see, such as bad sectors given to a disk.
bool scanDisks(std::string& error);

// Detaches every disk (and the bad sectors given for them) and forgets
// what was found on them, as at the start of a run.
void closeDisks();

// DOS drive `letter` (A-Z) is the host folder `folder`, as --drive X=DIR;
// copies and Unicode.dat are found through such drives.
bool mapDosDrive(char letter, const std::string& folder, std::string& error);

// The primary partitions of the drive tree that hold an NTFS volume with a
// letter, in the tree's order (disk by disk).
std::vector<const DriveEntry*> ntfsPartitions();
// The first of them; nullptr when there is none.
const DriveEntry* firstNtfsPartition();

}  // namespace machine
