#include "pc/disk_images.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csetjmp>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "pc/bad_sectors.h"
#include "pc/host_options.h"
#include "pc/machine.h"
#include "pc/services.h"
#include "pc/video.h"

namespace pc {

namespace {

constexpr uint32_t sectorBytes = 512;

// BIOS status bytes (AH).
constexpr uint8_t statusInvalidFunction = 0x01;
constexpr uint8_t statusSectorNotFound = 0x04;
constexpr uint8_t statusBoundary = 0x09;
constexpr uint8_t statusBadCrc = 0x10;
constexpr uint8_t statusTimeout = 0x80;

// Image files are mapped, so that a sector is one copy out of the page
// cache. Block devices, and files that cannot be mapped, are read in
// chunks so that walking a volume sector by sector costs one system call
// per chunk, not per sector; a bad spot on a device then fails the read
// of its own sectors instead of raising SIGBUS.
constexpr uint32_t chunkSectors = 128;
constexpr size_t cachedChunks = 64;

struct Chunk {
    uint64_t first = ~0ull;  // first sector, ~0 when empty
    uint32_t sectors = 0;
    uint64_t lastUse = 0;
    std::vector<uint8_t> bytes = std::vector<uint8_t>(chunkSectors * sectorBytes);
};

struct Disk {
    int fd = -1;
    std::string path;
    struct stat status {};  // of the image or device, for attachedDiskOf
    DiskImageInfo info;
    bool geometryGiven = false;
    std::vector<Chunk> cache = std::vector<Chunk>(cachedChunks);
    Chunk* lastChunk = nullptr;  // the chunk the last read came from
    uint64_t clock = 0;
    const uint8_t* map = nullptr;
    size_t mapBytes = 0;
};

Disk disks[6];
bool noExtensions[6];
uint64_t sectorReads = 0;
bool hardDiskAskedFor = false;  // a call for drive 80h-83h

int slotOf(uint8_t drive) {
    switch (drive) {
    case 0x00: return 0;
    case 0x01: return 1;
    case 0x80: return 2;
    case 0x81: return 3;
    case 0x82: return 4;
    case 0x83: return 5;
    default: return -1;
    }
}

bool isFloppy(uint8_t drive) { return drive < 0x80; }

// A mapped file cut short by someone else raises SIGBUS on the pages past
// its new end. The copy out of the map is guarded: the fault ends the copy
// and the disk goes back to pread(), which reports those sectors unread.
sigjmp_buf mappedCopyFault;
volatile sig_atomic_t copyingMapped = 0;
struct sigaction previousBusAction;
bool busHandlerInstalled = false;

void onBusError(int, siginfo_t*, void*) {
    if (copyingMapped) {
        copyingMapped = 0;
        siglongjmp(mappedCopyFault, 1);
    }
    // Not a fault of ours: the fault comes again under the action that was
    // there before.
    sigaction(SIGBUS, &previousBusAction, nullptr);
}

void installBusHandler() {
    if (busHandlerInstalled) return;
    struct sigaction action{};
    action.sa_sigaction = onBusError;
    // Left by siglongjmp, the handler must not leave SIGBUS blocked.
    action.sa_flags = SA_SIGINFO | SA_NODEFER;
    sigemptyset(&action.sa_mask);
    busHandlerInstalled = sigaction(SIGBUS, &action, &previousBusAction) == 0;
}

void mapImage(Disk& disk, uint64_t bytes) {
    if (bytes > SIZE_MAX) return;
    installBusHandler();
    if (!busHandlerInstalled) return;
    void* at = ::mmap(nullptr, size_t(bytes), PROT_READ, MAP_SHARED, disk.fd, 0);
    if (at == MAP_FAILED) return;
    disk.map = static_cast<const uint8_t*>(at);
    disk.mapBytes = size_t(bytes);
}

void unmapImage(Disk& disk) {
    if (disk.map) ::munmap(const_cast<uint8_t*>(disk.map), disk.mapBytes);
    disk.map = nullptr;
    disk.mapBytes = 0;
}

bool copyMapped(const Disk& disk, uint64_t lba, uint8_t* out) {
    if (sigsetjmp(mappedCopyFault, 0)) return false;
    copyingMapped = 1;
    std::atomic_signal_fence(std::memory_order_seq_cst);
    std::memcpy(out, disk.map + lba * sectorBytes, sectorBytes);
    std::atomic_signal_fence(std::memory_order_seq_cst);
    copyingMapped = 0;
    return true;
}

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

void settle(uint8_t drive) {
    int slot = slotOf(drive);
    if (slot < 0) return;
    Disk& disk = disks[slot];
    DiskImageInfo& info = disk.info;
    if (!disk.geometryGiven) {
        if (isFloppy(drive)) floppyGeometry(info.totalSectors * sectorBytes, info.heads, info.sectorsPerTrack);
        else { info.heads = 255; info.sectorsPerTrack = 63; }
    }
    uint64_t cylinders = info.totalSectors / (uint64_t(info.heads) * info.sectorsPerTrack);
    info.cylinders = cylinders > 0xFFFFFFFFu ? 0xFFFFFFFFu : uint32_t(cylinders);
    info.extensions = !isFloppy(drive) && !noExtensions[slot];
}

const uint8_t biosDriveOfSlot[6] = {0x00, 0x01, 0x80, 0x81, 0x82, 0x83};

// Copies sector `lba` of the disk into `out`; a BIOS status on failure.
uint8_t readImageSector(Disk& disk, uint64_t lba, uint8_t* out) {
    if (lba >= disk.info.totalSectors) return statusSectorNotFound;
    if (uint8_t status = injectedReadFault(biosDriveOfSlot[&disk - disks], lba)) return status;
    ++sectorReads;
    if (disk.map) {
        if (copyMapped(disk, lba, out)) return 0;
        unmapImage(disk);
    }
    uint64_t first = lba - lba % chunkSectors;
    // A walk in sector order stays in one chunk for its whole length.
    Chunk* chunk = disk.lastChunk && disk.lastChunk->first == first ? disk.lastChunk : nullptr;
    Chunk* oldest = &disk.cache[0];
    for (size_t i = 0; !chunk && i < disk.cache.size(); ++i) {
        Chunk& c = disk.cache[i];
        if (c.first == first) chunk = &c;
        else if (c.lastUse < oldest->lastUse) oldest = &c;
    }
    if (!chunk) {
        chunk = oldest;
        uint64_t left = disk.info.totalSectors - first;
        uint32_t sectors = left < chunkSectors ? uint32_t(left) : chunkSectors;
        size_t want = size_t(sectors) * sectorBytes;
        ssize_t got = ::pread(disk.fd, chunk->bytes.data(), want, off_t(first * sectorBytes));
        if (got != ssize_t(want)) {
            // A bad spot on a real disk: fall back to the one sector asked
            // for, so that its neighbours stay readable.
            chunk->first = ~0ull;
            ssize_t one = ::pread(disk.fd, out, sectorBytes, off_t(lba * sectorBytes));
            if (one == ssize_t(sectorBytes)) return 0;
            return one < 0 && errno != EIO ? statusTimeout : statusBadCrc;
        }
        chunk->first = first;
        chunk->sectors = sectors;
    }
    chunk->lastUse = ++disk.clock;
    disk.lastChunk = chunk;
    std::memcpy(out, chunk->bytes.data() + (lba - first) * sectorBytes, sectorBytes);
    return 0;
}

void fail(Regs& regs, uint8_t status) {
    regs.setAh(status);
    regs.carry = true;
}

// A BIOS moves a transfer through one segment: sectors that would run past
// offset FFFFh wrap onto the segment's start on a real machine, over
// whatever the program keeps there, so the transfer is refused before a
// byte is moved. Inside one segment the transfer also stays inside the
// machine's memory, whatever the segment.
static_assert(memorySize >= 0xFFFF0 + 0x10000, "the last segment lies wholly inside memory");
bool fitsSegment(uint16_t offset, uint32_t count) {
    return uint32_t(offset) + count * sectorBytes <= 0x10000;
}

void readChs(Disk& disk, Regs& regs) {
    const DiskImageInfo& info = disk.info;
    uint32_t count = regs.al();
    uint32_t cylinder = (uint32_t(regs.cl() & 0xC0) << 2) | regs.ch();
    uint32_t sector = regs.cl() & 0x3F;
    uint32_t head = regs.dh();
    uint8_t* buffer = static_cast<uint8_t*>(bufferAt(regs.esPtr, regs.es, regs.bx));
    if (count == 0 || sector == 0 || sector > info.sectorsPerTrack || head >= info.heads) {
        regs.setAl(0);
        return fail(regs, statusSectorNotFound);
    }
    // A buffer the caller passed as a host pointer is its own to size.
    if (!regs.esPtr && !fitsSegment(regs.bx, count)) {
        regs.setAl(0);
        return fail(regs, statusBoundary);
    }
    uint64_t lba = (uint64_t(cylinder) * info.heads + head) * info.sectorsPerTrack + (sector - 1);
    for (uint32_t i = 0; i < count; ++i) {
        uint8_t status = readImageSector(disk, lba + i, buffer + i * sectorBytes);
        if (status) {
            regs.setAl(uint8_t(i));
            return fail(regs, status);
        }
    }
    regs.setAl(uint8_t(count));
    regs.setAh(0);
}

void readExtended(Disk& disk, Regs& regs) {
    uint8_t* packet = static_cast<uint8_t*>(bufferAt(regs.ptr, regs.ds, regs.si));
    if (packet[0] < 0x10) return fail(regs, statusInvalidFunction);
    uint16_t count = uint16_t(packet[2] | (packet[3] << 8));
    uint16_t offset = uint16_t(packet[4] | (packet[5] << 8));
    uint16_t segment = uint16_t(packet[6] | (packet[7] << 8));
    uint64_t lba = 0;
    for (int i = 7; i >= 0; --i) lba = (lba << 8) | packet[8 + i];
    if (!fitsSegment(offset, count)) {
        packet[2] = 0;
        packet[3] = 0;
        return fail(regs, statusBoundary);
    }
    uint8_t* buffer = farPointer(segment, offset);
    for (uint16_t i = 0; i < count; ++i) {
        uint8_t status = readImageSector(disk, lba + i, buffer + uint32_t(i) * sectorBytes);
        if (status) {
            packet[2] = uint8_t(i);
            packet[3] = uint8_t(i >> 8);
            return fail(regs, status);
        }
    }
    regs.setAh(0);
}

void putLe(uint8_t* at, uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) at[i] = uint8_t(value >> (8 * i));
}

void driveParameters(Disk& disk, Regs& regs) {
    uint8_t* buffer = static_cast<uint8_t*>(bufferAt(regs.ptr, regs.ds, regs.si));
    uint16_t size = uint16_t(buffer[0] | (buffer[1] << 8));
    if (size < 26) return fail(regs, statusInvalidFunction);
    const DiskImageInfo& info = disk.info;
    putLe(buffer + 0, 26, 2);
    putLe(buffer + 2, 0x0002, 2);  // CHS information valid
    putLe(buffer + 4, info.cylinders, 4);
    putLe(buffer + 8, info.heads, 4);
    putLe(buffer + 12, info.sectorsPerTrack, 4);
    putLe(buffer + 16, info.totalSectors, 8);
    putLe(buffer + 24, sectorBytes, 2);
    regs.setAh(0);
}

uint8_t drivesOfKind(bool floppy) {
    uint8_t count = 0;
    for (int i = 0; i < 6; ++i) {
        if (disks[i].fd >= 0 && (i < 2) == floppy) ++count;
    }
    return count;
}

void classicParameters(uint8_t drive, Disk& disk, Regs& regs) {
    const DiskImageInfo& info = disk.info;
    uint32_t cylinders = info.cylinders;
    if (cylinders > 1024) cylinders = 1024;
    if (cylinders == 0) return fail(regs, statusInvalidFunction);
    uint32_t maxCylinder = cylinders - 1;
    regs.setCh(uint8_t(maxCylinder));
    regs.setCl(uint8_t(((maxCylinder >> 2) & 0xC0) | (info.sectorsPerTrack & 0x3F)));
    regs.setDh(uint8_t(info.heads - 1));
    regs.setDl(drivesOfKind(isFloppy(drive)));
    if (isFloppy(drive)) regs.setBl(info.sectorsPerTrack >= 18 ? 0x04 : 0x03);
    regs.ax = 0;
}

}  // namespace

bool parseBiosDrive(const std::string& text, uint8_t& drive) {
    std::string t = text;
    if (!t.empty() && (t.back() == 'h' || t.back() == 'H')) t.pop_back();
    char* end = nullptr;
    unsigned long value = std::strtoul(t.c_str(), &end, 16);
    if (t.empty() || *end != '\0' || value > 0xFF || slotOf(uint8_t(value)) < 0) return false;
    drive = uint8_t(value);
    return true;
}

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
    uint8_t probe[sectorBytes];
    if (bytes >= sectorBytes && ::pread(fd, probe, sectorBytes, 0) != ssize_t(sectorBytes)) {
        error = path + ": cannot be read: " + std::strerror(errno);
        ::close(fd);
        return false;
    }
    if (bytes < sectorBytes) {
        error = path + ": smaller than one sector";
        ::close(fd);
        return false;
    }
    Disk& disk = disks[slot];
    unmapImage(disk);
    if (disk.fd >= 0) ::close(disk.fd);
    disk.fd = fd;
    disk.path = path;
    disk.status = st;
    disk.info.attached = true;
    disk.info.totalSectors = bytes / sectorBytes;
    for (Chunk& c : disk.cache) c.first = ~0ull;
    if (S_ISREG(st.st_mode)) mapImage(disk, bytes);
    settle(drive);
    return true;
}

void detachAllDisks() {
    for (int i = 0; i < 6; ++i) {
        unmapImage(disks[i]);
        if (disks[i].fd >= 0) ::close(disks[i].fd);
        disks[i].fd = -1;
        disks[i].info = DiskImageInfo{};
        disks[i].geometryGiven = false;
        noExtensions[i] = false;
    }
    forgetBadSectors();
}

DiskImageInfo diskImageInfo(uint8_t drive) {
    int slot = slotOf(drive);
    return slot < 0 ? DiskImageInfo{} : disks[slot].info;
}

int attachedDiskOf(const struct stat& st) {
    for (int i = 0; i < 6; ++i) {
        const Disk& disk = disks[i];
        if (disk.fd < 0) continue;
        bool sameFile = disk.status.st_dev == st.st_dev && disk.status.st_ino == st.st_ino;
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

void diskService(Regs& regs) {
    uint8_t drive = regs.dl();
    if (drive >= 0x80) hardDiskAskedFor = true;
    int slot = slotOf(drive);
    Disk* disk = slot >= 0 && disks[slot].fd >= 0 ? &disks[slot] : nullptr;
    regs.carry = false;
    switch (regs.ah()) {
    case 0x00:  // reset
        if (!disk) return fail(regs, statusTimeout);
        regs.setAh(0);
        return;
    case 0x02:
        if (!disk) return fail(regs, statusTimeout);
        return readChs(*disk, regs);
    case 0x08:
        // An absent drive leaves CX alone, so a caller that cleared it
        // reads zero sectors per track.
        if (!disk) {
            regs.setDl(drivesOfKind(isFloppy(drive)));
            return fail(regs, statusInvalidFunction);
        }
        return classicParameters(drive, *disk, regs);
    case 0x41:
        if (!disk || !disk->info.extensions || regs.bx != 0x55AA) return fail(regs, statusInvalidFunction);
        regs.bx = 0xAA55;
        regs.setAh(0x30);  // EDD 3.0
        regs.cx = 0x0001;  // fixed disk access subset
        return;
    case 0x42:
        if (!disk || !disk->info.extensions) return fail(regs, statusInvalidFunction);
        return readExtended(*disk, regs);
    case 0x48:
        if (!disk || !disk->info.extensions) return fail(regs, statusInvalidFunction);
        return driveParameters(*disk, regs);
    default:
        return fail(regs, statusInvalidFunction);
    }
}

bool applyDiskOption(const char* value, std::string& error) {
    std::string text = value;
    size_t equals = text.find('=');
    uint8_t drive = 0;
    if (equals == std::string::npos || !parseBiosDrive(text.substr(0, equals), drive)) {
        error = std::string("--disk: expected DRIVE=PATH with DRIVE one of 00h, 01h, 80h-83h: ") + value;
        return false;
    }
    std::string path = text.substr(equals + 1);
    if (path.empty()) {
        error = "--disk: no path given for drive " + text.substr(0, equals);
        return false;
    }
    // A second image for the same drive is a slip of the command line;
    // taking either one silently would read a disk the user did not mean.
    if (disks[slotOf(drive)].fd >= 0) {
        error = "--disk: drive " + text.substr(0, equals) + " is given twice";
        return false;
    }
    if (!attachDisk(drive, path, error)) {
        error = "--disk: " + error;
        return false;
    }
    return true;
}

bool applyNoExtOption(const char* value, std::string& error) {
    uint8_t drive = 0;
    if (!parseBiosDrive(value, drive) || isFloppy(drive)) {
        error = std::string("--no-ext: expected a hard disk 80h-83h: ") + value;
        return false;
    }
    noExtensions[slotOf(drive)] = true;
    if (disks[slotOf(drive)].fd >= 0) settle(drive);
    return true;
}

bool applyGeometryOption(const char* value, std::string& error) {
    std::string text = value;
    size_t equals = text.find('=');
    size_t slash = text.find('/');
    uint8_t drive = 0;
    unsigned long heads = 0, sectors = 0;
    bool ok = equals != std::string::npos && slash != std::string::npos && slash > equals &&
              parseBiosDrive(text.substr(0, equals), drive);
    if (ok) {
        char* end = nullptr;
        std::string h = text.substr(equals + 1, slash - equals - 1);
        std::string s = text.substr(slash + 1);
        heads = std::strtoul(h.c_str(), &end, 10);
        ok = !h.empty() && *end == '\0';
        sectors = std::strtoul(s.c_str(), &end, 10);
        ok = ok && !s.empty() && *end == '\0' && heads >= 1 && heads <= 256 && sectors >= 1 && sectors <= 63;
    }
    if (!ok) {
        error = std::string("--geometry: expected DRIVE=HEADS/SECTORS (1-256 heads, 1-63 sectors): ") + value;
        return false;
    }
    Disk& disk = disks[slotOf(drive)];
    disk.geometryGiven = true;
    disk.info.heads = uint32_t(heads);
    disk.info.sectorsPerTrack = uint32_t(sectors);
    if (disk.fd >= 0) settle(drive);
    return true;
}

}  // namespace pc
