/*
 * Keeps the six BIOS drives in a fixed table of slots and serves their sectors. Attaching opens
 * and checks a file or device, puts it in its drive's slot and has settle() derive the geometry
 * from its size; a sector read then passes the range check and the injected faults before it
 * reaches the slot's cache. A slot is in use when its descriptor is not negative. Geometry and
 * extension choices live in the slot too, so they can be made before or after the disk is
 * attached.
 */
#include "pc/disk_images.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "pc/attached_disks.h"
#include "pc/bad_sectors.h"
#include "pc/disk_status.h"
#include "pc/video.h"

namespace pc {

AttachedDisk attachedDisks[diskSlots];
bool hardDiskAskedFor = false;

namespace {

uint64_t sectorReads = 0;

constexpr uint8_t biosDriveOfSlot[diskSlots] = {0x00, 0x01, 0x80, 0x81, 0x82, 0x83};

// A size that matches no format keeps 2 heads and 18 sectors. 368640 bytes are 720 sectors, which
// 2 heads of 9 sectors turn into 40 cylinders.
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
    // The hard disks follow the two floppy slots: 80h gives slot 2 and 83h slot 5, while 84h and
    // 02h give -1.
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

// Null both for a number outside the six drives and for a slot with nothing attached.
AttachedDisk* attachedDisk(uint8_t drive) {
    int slot = slotOf(drive);
    return slot >= 0 && attachedDisks[slot].fd >= 0 ? &attachedDisks[slot] : nullptr;
}

uint8_t drivesOfKind(bool floppy) {
    uint8_t count = 0;
    for (int i = 0; i < diskSlots; ++i) {
        if (attachedDisks[i].fd >= 0 && (i < 2) == floppy) ++count;
    }
    return count;
}

// Has to run again whenever the size, a given geometry or the extensions choice of an attached
// disk changes, since the cylinder count and `extensions` are derived from them.
void settle(uint8_t drive) {
    int slot = slotOf(drive);
    if (slot < 0) return;
    AttachedDisk& disk = attachedDisks[slot];
    DiskImageInfo& info = disk.info;
    if (!disk.geometryGiven) {
        if (isFloppy(drive)) floppyGeometry(info.totalSectors * imageSectorBytes, info.heads, info.sectorsPerTrack);
        else { info.heads = 255; info.sectorsPerTrack = 63; }
    }
    // Sectors past the last full cylinder are not counted here but stay in totalSectors: 2097152
    // sectors at 255 heads and 63 sectors give 130 cylinders, with 8702 sectors left over.
    uint64_t cylinders = info.totalSectors / (uint64_t(info.heads) * info.sectorsPerTrack);
    info.cylinders = cylinders > 0xFFFFFFFFu ? 0xFFFFFFFFu : uint32_t(cylinders);
    info.extensions = !isFloppy(drive) && !disk.noExtensions;
}

uint8_t readImageSector(AttachedDisk& disk, uint64_t lba, uint8_t* out) {
    if (lba >= disk.info.totalSectors) return biosStatusSectorNotFound;
    // The drive number comes from the disk's position in the table, so `disk` must be an element
    // of attachedDisks, not a copy. An injected fault returns before the read is counted or the
    // cache touched.
    if (uint8_t status = injectedReadFault(biosDriveOfSlot[&disk - attachedDisks], lba)) return status;
    ++sectorReads;
    return disk.cache.read(disk.fd, disk.info.totalSectors, lba, out);
}

// The slot is changed only after the new file has passed every check, so a failed call leaves the
// disk attached before it in place.
bool attachDisk(uint8_t drive, const std::string& path, std::string& error) {
    int slot = slotOf(drive);
    if (slot < 0) {
        error = "no such BIOS drive";
        return false;
    }
    // Opened without blocking, so that a FIFO or a device that waits for
    // a partner reaches the check below instead of stopping the start.
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        error = path + ": " + std::strerror(errno);
        return false;
    }
    struct stat st{};
    uint64_t bytes = 0;
    if (::fstat(fd, &st) != 0) {
        error = path + ": " + std::strerror(errno);
        ::close(fd);
        return false;
    }
    if (!S_ISBLK(st.st_mode) && !S_ISREG(st.st_mode)) {
        error = path + ": not a disk image or block device";
        ::close(fd);
        return false;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    if (S_ISBLK(st.st_mode)) {
        if (::ioctl(fd, BLKGETSIZE64, &bytes) != 0) {
            error = path + ": cannot read the device size: " + std::strerror(errno);
            ::close(fd);
            return false;
        }
    } else {
        bytes = uint64_t(st.st_size);
    }
    // Reading the first sector now reports an unreadable disk at the start, with its path, rather
    // than at the program's first read.
    uint8_t probe[imageSectorBytes];
    if (bytes >= imageSectorBytes && ::pread(fd, probe, imageSectorBytes, 0) != ssize_t(imageSectorBytes)) {
        error = path + ": cannot be read: " + std::strerror(errno);
        ::close(fd);
        return false;
    }
    if (bytes < imageSectorBytes) {
        error = path + ": smaller than one sector";
        ::close(fd);
        return false;
    }
    AttachedDisk& disk = attachedDisks[slot];
    // The cache finds chunks by sector number alone, so old ones would answer for the new disk. It
    // is cleared while the old descriptor is still open, because a read ahead may be using it.
    disk.cache.clear();
    if (disk.fd >= 0) ::close(disk.fd);
    disk.fd = fd;
    disk.path = path;
    disk.status = st;
    disk.info.attached = true;
    // Bytes after the last whole sector are left out: a file of 1000 bytes has one sector.
    disk.info.totalSectors = bytes / imageSectorBytes;
    settle(drive);
    return true;
}

void detachAllDisks() {
    for (AttachedDisk& disk : attachedDisks) {
        disk.cache.clear();
        if (disk.fd >= 0) ::close(disk.fd);
        disk.fd = -1;
        disk.info = DiskImageInfo{};
        // The option choices go as well; otherwise the next disk in this slot would inherit them.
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
        if (disk.fd < 0) continue;
        bool sameFile = disk.status.st_dev == st.st_dev && disk.status.st_ino == st.st_ino;
        // One block device can have several nodes with different inodes, so the device number they
        // stand for is compared too.
        bool sameDevice = S_ISBLK(st.st_mode) && S_ISBLK(disk.status.st_mode) &&
                          disk.status.st_rdev == st.st_rdev;
        if (sameFile || sameDevice) return biosDriveOfSlot[i];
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
