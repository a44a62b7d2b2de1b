// The six BIOS drives' images as the disk files of pc/ share them: the
// table that attaching fills, the interrupt 13h service reads from and the
// host options configure.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "pc/chunk_cache.h"
#include "pc/disk_images.h"
#include "pc/image_reader.h"
#include "pc/partition_image.h"

namespace pc {

struct AttachedDisk {
    std::unique_ptr<ImageReader> image;  // null when no disk is attached
    std::string path;
    // Of every host file the disk is read from (segments, extents,
    // parents), for attachedDiskOf.
    std::vector<struct stat> files;
    // A partition image shown as a disk, behind a made master boot record.
    PartitionImage partition;
    std::string note;  // what attaching had to say of the image
    DiskImageInfo info;
    bool geometryGiven = false;  // --geometry, else the usual geometry of the size
    bool noExtensions = false;   // --no-ext
    // Images of every kind, and block devices, are read through the cache.
    ChunkCache cache;
};

constexpr int diskSlots = 6;
extern AttachedDisk attachedDisks[diskSlots];

// 00h, 01h, 80h-83h: slots 0 to 5; -1 for any other drive.
int slotOf(uint8_t drive);
uint8_t driveOfSlot(int slot);
inline bool isFloppy(uint8_t drive) { return drive < 0x80; }
// The disk attached as `drive`, nullptr when there is none.
AttachedDisk* attachedDisk(uint8_t drive);
// The floppy or the hard disks attached.
uint8_t drivesOfKind(bool floppy);

// The geometry and the extensions of `drive` after its image or its
// options changed.
void settle(uint8_t drive);

// Copies sector `lba` of the disk into `out`; 0, or a BIOS status.
uint8_t readImageSector(AttachedDisk& disk, uint64_t lba, uint8_t* out);

// Set by a call for drive 80h-83h.
extern bool hardDiskAskedFor;

}  // namespace pc
