/*
 * Keeps one slot for each BIOS drive, holding the open image, its sector cache and the size and
 * geometry reported for it. attachDisk opens and checks an image before it touches the slot, then
 * settle derives the cylinder count and the extensions flag. Reads go through readImageSector:
 * range check, injected faults, then the cache, with the sector number shifted when a bare
 * partition is presented as a whole disk. The option code writes flags into the same slots, before
 * or after a disk is attached, so settle can be run again at any time.
 */
#include "pc/disk_images.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "pc/attached_disks.h"
#include "pc/bad_sectors.h"
#include "pc/disk_status.h"
#include "pc/image_formats.h"
#include "pc/video.h"

namespace pc {

AttachedDisk attachedDisks[diskSlots];
// Set by diskService on any call for drive 80h or above, even one that fails, and read by
// noteMissingHardDisks.
bool hardDiskAskedFor = false;

namespace {

// Counts requests that pass the range and fault checks, including those the cache answers or the
// made disk fills in; detaching the disks does not reset it.
uint64_t sectorReads = 0;

constexpr uint8_t biosDriveOfSlot[diskSlots] = {0x00, 0x01, 0x80, 0x81, 0x82, 0x83};

// Only an exact size matches; any other keeps 2 heads and 18 sectors. For 368640 bytes (720
// sectors) the table gives 2 and 9, from which settle gets 720 / 18 = 40 cylinders.
void floppyGeometry(uint64_t bytes, uint32_t& heads, uint32_t& sectors) {
    struct Format { uint64_t bytes; uint32_t heads, sectors; };
    static const Format formats[] = {
        {368640, 2, 9}, {737280, 2, 9}, {1228800, 2, 15}, {1474560, 2, 18}, {2949120, 2, 36},
    };
    heads = 2;
    sectors = 18;
    for (const Format& f : formats) {
        if (f.bytes == bytes) { heads = f.heads; sectors = f.sectors; }
    }
}

// Asked at every sector read: the slots follow the drive numbers, the two
// floppy drives first.
constexpr int slotFor(uint8_t drive) {
    if (drive < 2) return drive;
    // Drive 82h gives 82h - 80h + 2 = slot 4; with six slots the last number accepted is 83h.
    if (drive >= 0x80 && drive < 0x80 + diskSlots - 2) return drive - 0x80 + 2;
    return -1;
}

// Each slot's drive leads back to that slot.
static_assert([] {
    for (int slot = 0; slot < diskSlots; ++slot)
        if (slotFor(biosDriveOfSlot[slot]) != slot) return false;
    return true;
}());

}  // namespace

int slotOf(uint8_t drive) { return slotFor(drive); }

uint8_t driveOfSlot(int slot) { return biosDriveOfSlot[slot]; }

AttachedDisk* attachedDisk(uint8_t drive) {
    int slot = slotOf(drive);
    // A slot can hold options while it has no image, so the image pointer decides whether a drive
    // is there.
    return slot >= 0 && attachedDisks[slot].image ? &attachedDisks[slot] : nullptr;
}

uint8_t drivesOfKind(bool floppy) {
    uint8_t count = 0;
    for (int i = 0; i < diskSlots; ++i) {
        if (attachedDisks[i].image && (i < 2) == floppy) ++count;
    }
    return count;
}

// Must run again whenever totalSectors, geometryGiven or noExtensions changes, since the cylinders
// and the extensions flag follow from them.
void settle(uint8_t drive) {
    int slot = slotOf(drive);
    if (slot < 0) return;
    AttachedDisk& disk = attachedDisks[slot];
    DiskImageInfo& info = disk.info;
    if (!disk.geometryGiven) {
        if (isFloppy(drive)) floppyGeometry(info.totalSectors * imageSectorBytes, info.heads, info.sectorsPerTrack);
        else { info.heads = 255; info.sectorsPerTrack = 63; }
    }
    // Sectors past the last whole cylinder stay in totalSectors only: 16100 sectors at 255 heads
    // and 63 sectors (16065 a cylinder) give one cylinder, with 35 left over.
    uint64_t cylinders = info.totalSectors / (uint64_t(info.heads) * info.sectorsPerTrack);
    // Held at the 32-bit maximum, because a plain cast would wrap a huge count to a small one.
    info.cylinders = cylinders > 0xFFFFFFFFu ? 0xFFFFFFFFu : uint32_t(cylinders);
    info.extensions = !isFloppy(drive) && !disk.noExtensions;
}

uint8_t readImageSector(AttachedDisk& disk, uint64_t lba, uint8_t* out) {
    if (lba >= disk.info.totalSectors) return biosStatusSectorNotFound;
    // The pointer difference recovers the slot number, so `disk` must be an element of
    // attachedDisks. The fault is looked up by the sector number the program sees, before the
    // partition shift.
    if (uint8_t status = injectedReadFault(biosDriveOfSlot[&disk - attachedDisks], lba)) return status;
    ++sectorReads;
    const PartitionImage& partition = disk.partition;
    if (!partition.wrapped) return disk.cache.read(*disk.image, disk.info.totalSectors, lba, out);
    // The made disk: its master boot record, zeros up to the partition,
    // then the image; what the image lacks of the partition is a bad spot.
    if (lba < partition.start) {
        if (lba == 0) std::memcpy(out, partition.masterBootRecord, imageSectorBytes);
        else std::memset(out, 0, imageSectorBytes);
        return 0;
    }
    // From here `lba` counts within the image: with a partition starting at 63, disk sector 100 is
    // image sector 37.
    lba -= partition.start;
    if (lba >= partition.imageSectors) return biosStatusBadCrc;
    return disk.cache.read(*disk.image, partition.imageSectors, lba, out);
}

bool attachDisk(uint8_t drive, const std::string& path, std::string& error) {
    int slot = slotOf(drive);
    if (slot < 0) {
        error = "no such BIOS drive";
        return false;
    }
    std::unique_ptr<ImageReader> image = openDiskImage(path, error);
    if (!image) return false;
    // A partial sector at the end is dropped: 1300 bytes give 2 sectors.
    const uint64_t sectors = image->size / imageSectorBytes;
    if (sectors == 0) {
        error = path + ": the disk it holds is smaller than one sector";
        return false;
    }
    std::vector<struct stat> files;
    for (const std::string& file : image->files) {
        // These identities let attachedDiskOf recognise the files later; one that cannot be
        // examined is left out.
        struct stat st{};
        if (::stat(file.c_str(), &st) == 0) files.push_back(st);
    }
    // A first sector that cannot be read leaves the disk as it is: the
    // program finds that out itself.
    PartitionImage partition;
    std::string partitionNote;
    uint8_t first[imageSectorBytes];
    if (image->readAt(0, first, imageSectorBytes) == ssize_t(imageSectorBytes) &&
        recognisePartitionImage(first, sectors, partition, partitionNote))
        partitionNote = partitionImageNote(partition);

    AttachedDisk& disk = attachedDisks[slot];
    // Replacing the image below closes the old one, so its chunks and any read in flight have to
    // go first.
    disk.cache.clear();
    disk.image = std::move(image);
    disk.path = path;
    disk.files = std::move(files);
    disk.partition = partition;
    disk.note = disk.image->note;
    if (!partitionNote.empty()) disk.note += (disk.note.empty() ? "" : "; ") + partitionNote;
    disk.info.attached = true;
    disk.info.totalSectors = partition.wrapped ? partition.diskSectors() : sectors;
    // Comes after totalSectors is set, which the geometry is worked out from.
    settle(drive);
    return true;
}

std::string attachedDiskNote(uint8_t drive) {
    AttachedDisk* disk = attachedDisk(drive);
    return disk ? disk->note : "";
}

void detachAllDisks() {
    for (AttachedDisk& disk : attachedDisks) {
        disk.cache.clear();
        disk.image.reset();
        disk.files.clear();
        disk.partition = PartitionImage{};
        disk.note.clear();
        disk.info = DiskImageInfo{};
        disk.geometryGiven = false;
        disk.noExtensions = false;
    }
    forgetBadSectors();
}

DiskImageInfo diskImageInfo(uint8_t drive) {
    int slot = slotOf(drive);
    return slot < 0 ? DiskImageInfo{} : attachedDisks[slot].info;
}

int attachedDiskOf(const struct stat& st) {
    for (int i = 0; i < diskSlots; ++i) {
        const AttachedDisk& disk = attachedDisks[i];
        if (!disk.image) continue;
        for (const struct stat& file : disk.files) {
            bool sameFile = file.st_dev == st.st_dev && file.st_ino == st.st_ino;
            // Two device nodes may name one block device under different inodes, so the device
            // number is compared as well.
            bool sameDevice = S_ISBLK(st.st_mode) && S_ISBLK(file.st_mode) && file.st_rdev == st.st_rdev;
            if (sameFile || sameDevice) return biosDriveOfSlot[i];
        }
    }
    return -1;
}

uint64_t biosSectorReads() { return sectorReads; }

void noteMissingHardDisks() {
    // Only a program that looked for hard disks and put its screen up
    // (where it says it found none) needs to hear why.
    if (!hardDiskAskedFor || drivesOfKind(false) > 0 || !videoState().modeSet) return;
    std::fprintf(stderr, "%s: no hard disk was given; start it with --disk 80h=PATH (a disk image or block device)\n",
                 program_invocation_short_name);
}

}  // namespace pc
