// Interrupt 13h: the registers and the packets of the disk functions the
// programs call, decoded onto the attached images.
#include <bit>
#include <cstring>

#include "pc/attached_disks.h"
#include "pc/disk_status.h"
#include "pc/machine.h"
#include "pc/services.h"

namespace pc {

namespace {

// The disk address packet of function 42h.
namespace addressPacket {
constexpr int size = 0;     // 10h or more
constexpr int blocks = 2;   // 16-bit; on a failure, the sectors moved
constexpr int offset = 4;   // of the buffer
constexpr int segment = 6;
constexpr int lba = 8;      // 64-bit
}  // namespace addressPacket

// The drive parameters of function 48h.
namespace parameters {
constexpr int size = 0;  // the caller's buffer size in, 26 out
constexpr int flags = 2;
constexpr int cylinders = 4;
constexpr int heads = 8;
constexpr int sectorsPerTrack = 12;
constexpr int totalSectors = 16;  // 64-bit
constexpr int bytesPerSector = 24;
constexpr uint16_t bytes = 26;
constexpr uint16_t chsValid = 0x0002;
}  // namespace parameters

// Every sector read decodes a packet: on a little-endian host each field
// is one load.
template <int bytes>
uint64_t getLe(const uint8_t* at) {
    uint64_t value = 0;
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(&value, at, bytes);
    } else {
        for (int i = bytes - 1; i >= 0; --i) value = (value << 8) | at[i];
    }
    return value;
}

template <int bytes>
void putLe(uint8_t* at, uint64_t value) {
    for (int i = 0; i < bytes; ++i) at[i] = uint8_t(value >> (8 * i));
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
    return uint32_t(offset) + count * imageSectorBytes <= 0x10000;
}

// Function 02h: AL sectors from cylinder CH + CL bits 6-7, sector CL bits
// 0-5 (counted from 1), head DH, to ES:BX.
void readChs(AttachedDisk& disk, Regs& regs) {
    const DiskImageInfo& info = disk.info;
    uint32_t count = regs.al();
    uint32_t cylinder = (uint32_t(regs.cl() & 0xC0) << 2) | regs.ch();
    uint32_t sector = regs.cl() & 0x3F;
    uint32_t head = regs.dh();
    uint8_t* buffer = static_cast<uint8_t*>(bufferAt(regs.esPtr, regs.es, regs.bx));
    if (count == 0 || sector == 0 || sector > info.sectorsPerTrack || head >= info.heads) {
        regs.setAl(0);
        return fail(regs, biosStatusSectorNotFound);
    }
    // A buffer the caller passed as a host pointer is its own to size.
    if (!regs.esPtr && !fitsSegment(regs.bx, count)) {
        regs.setAl(0);
        return fail(regs, biosStatusBoundary);
    }
    uint64_t lba = (uint64_t(cylinder) * info.heads + head) * info.sectorsPerTrack + (sector - 1);
    for (uint32_t i = 0; i < count; ++i) {
        uint8_t status = readImageSector(disk, lba + i, buffer + i * imageSectorBytes);
        if (status) {
            regs.setAl(uint8_t(i));
            return fail(regs, status);
        }
    }
    regs.setAl(uint8_t(count));
    regs.setAh(0);
}

// Function 42h: the sectors the packet at DS:SI names.
void readExtended(AttachedDisk& disk, Regs& regs) {
    uint8_t* packet = static_cast<uint8_t*>(bufferAt(regs.ptr, regs.ds, regs.si));
    if (packet[addressPacket::size] < 0x10) return fail(regs, biosStatusInvalidFunction);
    uint16_t count = uint16_t(getLe<2>(packet + addressPacket::blocks));
    uint16_t offset = uint16_t(getLe<2>(packet + addressPacket::offset));
    uint16_t segment = uint16_t(getLe<2>(packet + addressPacket::segment));
    uint64_t lba = getLe<8>(packet + addressPacket::lba);
    if (!fitsSegment(offset, count)) {
        putLe<2>(packet + addressPacket::blocks, 0);
        return fail(regs, biosStatusBoundary);
    }
    uint8_t* buffer = farPointer(segment, offset);
    for (uint16_t i = 0; i < count; ++i) {
        uint8_t status = readImageSector(disk, lba + i, buffer + uint32_t(i) * imageSectorBytes);
        if (status) {
            putLe<2>(packet + addressPacket::blocks, i);
            return fail(regs, status);
        }
    }
    regs.setAh(0);
}

// Function 48h: the parameters into the buffer at DS:SI.
void driveParameters(AttachedDisk& disk, Regs& regs) {
    uint8_t* buffer = static_cast<uint8_t*>(bufferAt(regs.ptr, regs.ds, regs.si));
    if (getLe<2>(buffer + parameters::size) < parameters::bytes) return fail(regs, biosStatusInvalidFunction);
    const DiskImageInfo& info = disk.info;
    putLe<2>(buffer + parameters::size, parameters::bytes);
    putLe<2>(buffer + parameters::flags, parameters::chsValid);
    putLe<4>(buffer + parameters::cylinders, info.cylinders);
    putLe<4>(buffer + parameters::heads, info.heads);
    putLe<4>(buffer + parameters::sectorsPerTrack, info.sectorsPerTrack);
    putLe<8>(buffer + parameters::totalSectors, info.totalSectors);
    putLe<2>(buffer + parameters::bytesPerSector, imageSectorBytes);
    regs.setAh(0);
}

// Function 08h: the last cylinder (at most 1023), head and sector in CX
// and DH as function 02h takes them, the drive count in DL.
void classicParameters(uint8_t drive, AttachedDisk& disk, Regs& regs) {
    const DiskImageInfo& info = disk.info;
    uint32_t cylinders = info.cylinders;
    if (cylinders > 1024) cylinders = 1024;
    if (cylinders == 0) return fail(regs, biosStatusInvalidFunction);
    uint32_t maxCylinder = cylinders - 1;
    regs.setCh(uint8_t(maxCylinder));
    regs.setCl(uint8_t(((maxCylinder >> 2) & 0xC0) | (info.sectorsPerTrack & 0x3F)));
    regs.setDh(uint8_t(info.heads - 1));
    regs.setDl(drivesOfKind(isFloppy(drive)));
    if (isFloppy(drive)) regs.setBl(info.sectorsPerTrack >= 18 ? 0x04 : 0x03);
    regs.ax = 0;
}

}  // namespace

void diskService(Regs& regs) {
    uint8_t drive = regs.dl();
    if (drive >= 0x80) hardDiskAskedFor = true;
    AttachedDisk* disk = attachedDisk(drive);
    regs.carry = false;
    switch (regs.ah()) {
    case 0x00:  // reset
        if (!disk) return fail(regs, biosStatusTimeout);
        regs.setAh(0);
        return;
    case 0x02:
        if (!disk) return fail(regs, biosStatusTimeout);
        return readChs(*disk, regs);
    case 0x08:
        // An absent drive leaves CX alone, so a caller that cleared it
        // reads zero sectors per track.
        if (!disk) {
            regs.setDl(drivesOfKind(isFloppy(drive)));
            return fail(regs, biosStatusInvalidFunction);
        }
        return classicParameters(drive, *disk, regs);
    case 0x41:
        if (!disk || !disk->info.extensions || regs.bx != 0x55AA) return fail(regs, biosStatusInvalidFunction);
        regs.bx = 0xAA55;
        regs.setAh(0x30);  // EDD 3.0
        regs.cx = 0x0001;  // fixed disk access subset
        return;
    case 0x42:
        if (!disk || !disk->info.extensions) return fail(regs, biosStatusInvalidFunction);
        return readExtended(*disk, regs);
    case 0x48:
        if (!disk || !disk->info.extensions) return fail(regs, biosStatusInvalidFunction);
        return driveParameters(*disk, regs);
    default:
        return fail(regs, biosStatusInvalidFunction);
    }
}

}  // namespace pc
