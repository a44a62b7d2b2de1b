// The six BIOS drives Quarrik knows and single-sector reads through
// interrupt 13h, into the one shared sector buffer.
#pragma once

#include <cstddef>
#include <cstdint>

#include "disk/disk_outcome.h"

#pragma pack(push, 1)
// Written as it lies in memory to the diagnostic dump: 25 bytes.
struct DiskRecord {
    uint8_t biosDrive;
    uint16_t present;
    uint16_t useLba;
    uint32_t heads;
    uint32_t cylinders;
    uint32_t sectorsPerTrack;
    uint32_t totalSectors;      // the low 32 bits of the count
    uint32_t totalSectorsHigh;  // and the high 32 bits (disks of 2 TiB and more)

    uint64_t total() const { return uint64_t(totalSectorsHigh) << 32 | totalSectors; }
};
#pragma pack(pop)
static_assert(sizeof(DiskRecord) == 25, "DiskRecord is a file format");
static_assert(offsetof(DiskRecord, present) == 1 && offsetof(DiskRecord, useLba) == 3 && offsetof(DiskRecord, heads) == 5 &&
                  offsetof(DiskRecord, cylinders) == 9 && offsetof(DiskRecord, sectorsPerTrack) == 13 &&
                  offsetof(DiskRecord, totalSectors) == 17 && offsetof(DiskRecord, totalSectorsHigh) == 21,
              "DiskRecord is a file format");

// Disk index 0..5 = BIOS drives 00h, 01h, 80h, 81h, 82h, 83h.
constexpr int diskCount = 6;
extern DiskRecord diskTable[diskCount];

// 512 bytes; every read lands here and nowhere else.
extern uint8_t* const sectorBuffer;
constexpr uint16_t sectorSize = 512;

class BiosDisk {
public:
    static void detect();
    // A status byte: 0 success, the BIOS's AH otherwise, FFh for a disk
    // index above 5.
    // LBAs are 64-bit: the extensions' address packet carries them whole;
    // a CHS read refuses one its cylinder field cannot carry.
    static uint8_t readOnce(uint8_t disk, uint64_t lba);
    // Up to 101 attempts.
    static uint8_t readSector(uint8_t disk, uint64_t lba);
    // `count` sectors (2 to maxRunSectors) from `lba` into `into` in one
    // extended read, one attempt; 0 on success. A disk without the
    // extensions answers 01h: its sectors are read one by one.
    static constexpr uint16_t maxRunSectors = 127;
    static uint8_t readRunOnce(uint8_t disk, uint64_t lba, uint16_t count, uint8_t* into);

    // Why detection took disk `disk` as it did: ok when it uses the
    // extensions, else the check that refused them (noExtensions ...
    // diskOutOfReach), or noGeometry when function 08h found no drive either.
    static DiskOutcome detection(uint8_t disk);

    // Only for tests that detect again against another BIOS.
    static void forgetDetection();
};
