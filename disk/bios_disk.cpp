#include "disk/bios_disk.h"

#include "base/capped.h"
#include "base/memory.h"
#include "disk/sector_source.h"
#include "pc/machine.h"

// The machine's disks as its one BIOS reports them.
DiskRecord diskTable[diskCount];

namespace {

// The buffer's far address goes into the disk address packet, so it lies
// in conventional memory like the program's data segment would.
const pc::LowBlock bufferBlock = pc::allocateLow(sectorSize);
// Where a run of sectors lands, in conventional memory as the BIOS needs.
const pc::LowBlock runBlock = pc::allocateLow(uint16_t(BiosDisk::maxRunSectors * sectorSize));

// Whether, and how, the machine's disks were detected: once for the machine.
bool detected = false;
DiskOutcome detections[diskCount];

#pragma pack(push, 1)
// Packed, because the BIOS finds the fields by byte position; padding would shift them.
struct DiskAddressPacket {
    uint8_t size;
    uint8_t reserved;
    uint16_t blocks;
    uint16_t bufferOffset;
    uint16_t bufferSegment;
    uint64_t lba;
};

struct DriveParameters {
    uint16_t size;
    uint16_t flags;
    uint32_t cylinders;
    uint32_t heads;
    uint32_t sectorsPerTrack;
    uint32_t totalLow;
    uint32_t totalHigh;
    uint16_t bytesPerSector;
};
#pragma pack(pop)
static_assert(sizeof(DiskAddressPacket) == 16, "published format");
static_assert(sizeof(DriveParameters) == 26, "published format");
static_assert(offsetof(DiskAddressPacket, blocks) == 2 && offsetof(DiskAddressPacket, bufferOffset) == 4 &&
                  offsetof(DiskAddressPacket, bufferSegment) == 6 && offsetof(DiskAddressPacket, lba) == 8,
              "published format");
static_assert(offsetof(DriveParameters, cylinders) == 4 && offsetof(DriveParameters, heads) == 8 &&
                  offsetof(DriveParameters, sectorsPerTrack) == 12 && offsetof(DriveParameters, totalLow) == 16 &&
                  offsetof(DriveParameters, bytesPerSector) == 24,
              "published format");

// What a BIOS call reads and fills; the machine makes one call at a time.
DiskAddressPacket addressPacket;
DriveParameters driveParameters;

// Function 42h of `count` sectors from `lba` into `into`, the packet
// filled and the registers set; AL is the caller's to set.
void extendedRead(pc::Regs& regs, uint8_t biosDrive, uint64_t lba, uint16_t count, const pc::LowBlock& into) {
    addressPacket.size = 0x10;
    addressPacket.reserved = 0;
    addressPacket.blocks = count;
    addressPacket.bufferOffset = into.offset;
    addressPacket.bufferSegment = into.segment;
    addressPacket.lba = lba;
    regs.ax = 0x4200;
    regs.setDl(biosDrive);
    regs.ptr = &addressPacket;
}

// The two floppy drives come first and the hard disks start at index 2; the loops in detect() rely
// on this order.
const uint8_t biosDrives[diskCount] = {0x00, 0x01, 0x80, 0x81, 0x82, 0x83};

// The record is filled only after the last check has passed, so a refused drive reaches
// detectClassic with nothing set but its drive number.
DiskOutcome detectExtended(DiskRecord& record) {
    pc::Regs regs;
    regs.ax = 0x4100;
    regs.bx = 0x55AA;
    regs.setDl(record.biosDrive);
    pc::interrupt(0x13, regs);
    // A BIOS with the extensions answers by swapping the two bytes of BX, 55AAh to AA55h.
    if (regs.carry || regs.bx != 0xAA55) return DiskOutcome::noExtensions;

    fillBytes(&driveParameters, 0, sizeof driveParameters);
    // The caller states the size of its buffer before the call; a BIOS that hands back another
    // size than 26 is refused below.
    driveParameters.size = sizeof driveParameters;
    regs = pc::Regs();
    regs.ax = 0x4800;
    regs.setDl(record.biosDrive);
    regs.ptr = &driveParameters;
    pc::interrupt(0x13, regs);
    if (regs.carry || regs.ah() != 0) return DiskOutcome::parametersRefused;
    if (driveParameters.size != sizeof driveParameters) return DiskOutcome::parametersSize;
    if (driveParameters.bytesPerSector != sectorSize) return DiskOutcome::sectorSizeUnusable;
    // The two halves make one 64-bit count: high 1 and low 0 are 4294967296 sectors, 2 TiB at 512
    // bytes each.
    uint64_t total = uint64_t(driveParameters.totalHigh) << 32 | driveParameters.totalLow;
    if (total >= sectorReach) return DiskOutcome::diskOutOfReach;
    record.present = 1;
    record.useLba = 1;
    record.heads = driveParameters.heads;
    record.cylinders = driveParameters.cylinders;
    record.sectorsPerTrack = driveParameters.sectorsPerTrack;
    record.totalSectors = driveParameters.totalLow;
    record.totalSectorsHigh = driveParameters.totalHigh;
    return DiskOutcome::ok;
}

DiskOutcome detectClassic(DiskRecord& record) {
    pc::Regs regs;
    regs.ax = 0x0800;
    // CX starts at 0, so a call that leaves it untouched yields 0 sectors per track and counts as
    // no drive.
    regs.cx = 0;
    regs.setDl(record.biosDrive);
    pc::interrupt(0x13, regs);
    uint32_t sectors = regs.cl() & 0x3F;
    if (sectors == 0) return DiskOutcome::noGeometry;
    record.present = 1;
    record.heads = uint32_t(regs.dh()) + 1;
    // The BIOS returns the highest cylinder and head, counted from 0, hence the + 1. The top two
    // bits of CL are cylinder bits 8 and 9: CH = FFh and CL = FFh give 3FFh + 1 = 1024 cylinders,
    // with 63 sectors per track.
    record.cylinders = ((uint32_t(regs.cl() & 0xC0) << 2) | regs.ch()) + 1;
    record.sectorsPerTrack = sectors;
    // At most 256 * 1024 * 63 = 16515072, which fits 32 bits.
    record.totalSectors = record.heads * record.cylinders * record.sectorsPerTrack;
    record.totalSectorsHigh = 0;
    return DiskOutcome::ok;
}

}  // namespace

// The one low-memory buffer every BIOS sector read lands in.
uint8_t* const sectorBuffer = bufferBlock.pointer;

void BiosDisk::detect() {
    if (detected) return;
    fillBytes(diskTable, 0, sizeof diskTable);
    for (int i = 0; i < diskCount; ++i) diskTable[i].biosDrive = biosDrives[i];
    for (int i = 0; i < diskCount; ++i) {
        detections[i] = detectExtended(diskTable[i]);
        // The classic call runs only after a refusal. When it succeeds, detections keeps the
        // reason the extensions were refused.
        if (detections[i] != DiskOutcome::ok && detectClassic(diskTable[i]) != DiskOutcome::ok) {
            detections[i] = DiskOutcome::noGeometry;
        }
    }
    // A drive that answers with one head is no floppy drive Quarrik can use.
    for (int i = 0; i < 2; ++i) {
        if (diskTable[i].present && diskTable[i].heads == 1) diskTable[i].present = 0;
    }
    for (int i = 2; i < diskCount; ++i) {
        DiskRecord& r = diskTable[i];
        if (r.present && uint32_t(r.heads + r.cylinders + r.sectorsPerTrack) == 0) {
            r.heads = 255;
            r.sectorsPerTrack = 63;
            r.cylinders = capped32(r.total() / 255 / 63);
        }
    }
    detected = true;
}

void BiosDisk::forgetDetection() { detected = false; }

DiskOutcome BiosDisk::detection(uint8_t disk) { return disk < diskCount ? detections[disk] : DiskOutcome::noGeometry; }

uint8_t BiosDisk::readOnce(uint8_t disk, uint64_t lba) {
    if (disk >= diskCount) return 0xFF;
    const DiskRecord& record = diskTable[disk];
    fillBytes(sectorBuffer, 0, sectorSize);
    pc::Regs regs;
    if (record.useLba) {
        extendedRead(regs, record.biosDrive, lba, 1, bufferBlock);
        regs.ax = 0x4201;
    } else {
        // No geometry to divide by, or a cylinder the 10-bit field cannot
        // carry: the BIOS would read some other sector, so refuse.
        if (record.sectorsPerTrack == 0 || record.heads == 0) return 0x01;
        if (lba > 0xFFFFFFFFu) return 0x04;  // far past cylinder 1023 in any geometry
        uint32_t chsLba = uint32_t(lba);
        uint32_t track = chsLba / record.sectorsPerTrack;
        uint32_t head = track % record.heads;
        uint32_t cylinder = track / record.heads;
        uint32_t sector = chsLba % record.sectorsPerTrack + 1;
        if (cylinder > 1023) return 0x04;
        regs.ax = 0x0201;
        regs.setCh(uint8_t(cylinder));
        regs.setCl(uint8_t(((cylinder >> 8) << 6) | sector));
        regs.setDh(uint8_t(head));
        regs.setDl(record.biosDrive);
        regs.es = bufferBlock.segment;
        regs.bx = bufferBlock.offset;
    }
    pc::interrupt(0x13, regs);
    return regs.carry ? regs.ah() : 0;
}

uint8_t BiosDisk::readRunOnce(uint8_t disk, uint64_t lba, uint16_t count, uint8_t* into) {
    if (disk >= diskCount || count < 2 || count > maxRunSectors) return 0xFF;
    if (!diskTable[disk].useLba || !runBlock.pointer) return 0x01;
    pc::Regs regs;
    extendedRead(regs, diskTable[disk].biosDrive, lba, count, runBlock);
    pc::interrupt(0x13, regs);
    if (regs.carry) return regs.ah() ? regs.ah() : 0xFF;
    copyBytes(into, runBlock.pointer, uint16_t(count * sectorSize));
    return 0;
}

uint8_t BiosDisk::readSector(uint8_t disk, uint64_t lba) {
    uint8_t status = 0;
    // One try and up to 100 more, each clearing the buffer again; on failure the status of the
    // last one is returned.
    for (int attempt = 0; attempt < 101; ++attempt) {
        status = readOnce(disk, lba);
        if (status == 0) return 0;
    }
    return status;
}
