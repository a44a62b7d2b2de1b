// The partition tables of the hard disks as Quarrik sees them: a copy of
// every master boot record's table, the drive letters of the volumes it
// knows, and the rows of the drive tree.
#pragma once

#include <cstddef>
#include <cstdint>

#include "disk/disk_outcome.h"

#pragma pack(push, 1)
struct PartitionEntry {
    uint8_t bootIndicator;
    uint8_t startHead;
    uint8_t startSector;     // bits 0-5 sector, 6-7 cylinder bits 8-9
    uint8_t startCylinder;
    uint8_t type;
    uint8_t endHead;
    uint8_t endSector;
    uint8_t endCylinder;
    uint32_t relativeStart;
    uint32_t sectors;
};

// Written as they lie in memory to the diagnostic dump: 16 bytes each.
// A GPT partition's start or size that does not fit its field reads
// FFFFFFFFh there; letterPlaces holds the whole values.
struct LetterEntry {
    uint16_t valid;
    uint8_t disk;
    uint8_t type;
    uint32_t ebrLba;    // the extended boot record of a logical drive, else 0
    uint32_t relStart;  // relative to ebrLba
    uint32_t sectors;
};
#pragma pack(pop)
// Both are written to the diagnostic dump as they lie in memory; the
// entries are read off the disk field by field (disk/boot_record.h).
static_assert(sizeof(PartitionEntry) == 16, "file format");
static_assert(offsetof(PartitionEntry, type) == 4 && offsetof(PartitionEntry, relativeStart) == 8 &&
                  offsetof(PartitionEntry, sectors) == 12,
              "file format");
static_assert(sizeof(LetterEntry) == 16, "file format");
static_assert(offsetof(LetterEntry, disk) == 2 && offsetof(LetterEntry, type) == 3 && offsetof(LetterEntry, ebrLba) == 4 &&
                  offsetof(LetterEntry, relStart) == 8 && offsetof(LetterEntry, sectors) == 12,
              "file format");

constexpr int letterCount = 26;

// Six blocks of four entries, by disk index; 384 bytes back to back.
extern PartitionEntry primaryTables[6][4];
extern LetterEntry letterTable[letterCount];

// Where each letter's volume lies, in 64 bits: its first sector from the
// start of the disk (ebrLba + relStart for a partition table's entry) and
// its size. Every read through a letter goes by these.
struct LetterPlace {
    uint64_t start;
    uint64_t sectors;
};
extern LetterPlace letterPlaces[letterCount];

enum DriveKind : uint8_t {
    kindFloppy = 0,
    kindDisk = 1,
    kindPrimary = 2,
    kindExtended = 3,
    kindFree = 4,
    kindLogical = 5,
    kindExtFree = 6,
};

struct DriveEntry {
    uint8_t kind;
    uint8_t index;   // disk index, or letter index for kindPrimary/kindLogical
    uint8_t type;
    uint64_t start;  // from the start of the disk
    uint64_t length;
    // 0 for a primary partition whose type names no file system Quarrik
    // knows: `index` is then its disk index and no volume is ever opened
    // for it.
    uint8_t hasLetter;
    // For a partition of a GUID partition table: 1 + its index in
    // gptPartitions (disk/gpt.h), where the panel finds its name and type;
    // 0 for every other row.
    uint8_t gpt;
};

constexpr int driveTableSize = 256;
extern DriveEntry DriveTable[driveTableSize];
extern uint8_t driveCount;

enum FsCode : uint8_t { fsNone = 0, fsExtended = 1, fsFat12 = 2, fsFat16 = 3, fsFat32 = 4, fsNtfs = 5 };

uint8_t fsCode(uint8_t type);
const char* typeName(uint8_t type);

void buildLetterTable();
// 1, or 0 when the tree would need more than 255 rows.
int buildDriveTable(uint16_t includeFloppies);
// 0 success; FFh for a letter that is not assigned; else the BIOS status.
uint8_t readLetterSector(uint8_t letter, uint64_t lba);
// As readLetterSector, up to the end of the partition's last track: the
// dump looks for an NTFS volume's backup boot sector there.
uint8_t readLetterSectorToTrackEnd(uint8_t letter, uint64_t lba);

// How the last scan read each disk's tables: the answers the scan maps to
// an empty table or a missing partition, kept so that tests can see which
// check fired.
struct ScanReport {
    DiskOutcome masterRecord;
    // How the last extended chain walked ended: ok at a record without a
    // link (and when there was no chain).
    DiskOutcome extendedChain;
    // The GPT headers in the order tried: sector 1, the disk's last sector,
    // the end of the protective entry; notRead for one not needed.
    DiskOutcome gpt[3];
};
extern ScanReport scanReports[6];

// Only for tests that scan again after changing the disks.
void forgetPartitionTables();
// Only for tests: the number of rows the tree may hold (255). Every row
// but the disk rows and a few per partition table needs its own letter,
// and letters end after Z:, so no set of disks comes near the limit; a test
// lowers it to reach the end.
void limitDriveRows(uint8_t rows);
