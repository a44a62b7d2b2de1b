// GUID partition tables: the partitions of a disk whose master boot record
// only protects them (a type EEh entry), read from the table at sector 1 or
// from its backup at the disk's end.
#pragma once

#include <cstdint>

#include "base/byte_view.h"
#include "disk/disk_outcome.h"

// What a partition's type GUID says it is.
enum GptKind : uint8_t {
    gptUnknown = 0,
    gptEfiSystem,
    gptMsReserved,
    gptBasicData,
    gptRecovery,
    gptLdmMetadata,
    gptLdmData,
    gptStorageSpaces,
    gptBiosBoot,
    gptLinuxData,
    gptLinuxSwap,
    gptLinuxRoot,
    gptLinuxHome,
    gptLinuxLvm,
    gptLinuxRaid,
    gptAppleHfs,
    gptAppleApfs,
    gptKindCount
};

constexpr uint8_t gptNameUnits = 36;

struct GptPartition {
    uint8_t disk;
    uint8_t kind;      // GptKind
    uint8_t hasLetter;
    uint8_t letter;    // letter index when hasLetter
    uint64_t first;    // first and last sector, as the table gives them
    uint64_t last;
    uint16_t name[gptNameUnits];  // UTF-16 as stored, zero-padded
};

// Every disk's partitions together, disk 80h first, each disk's in table
// order; tables with more partitions than fit are cut.
constexpr int maxGptPartitions = 128;
extern GptPartition gptPartitions[maxGptPartitions];
extern uint8_t gptPartitionCount;

struct GptDisk {
    uint8_t used;    // 1 when the disk's partitions come from its GPT
    uint8_t first;   // its partitions in gptPartitions
    uint8_t count;
};
extern GptDisk gptDisks[6];

// Reads the table of disk `disk` after its master boot record (in
// primaryTables) has been found to hold a type EEh entry: the header at
// sector 1 when its signature, its CRC and its entry array's CRC hold,
// else the backup header at the disk's last sector (or at the last sector
// the EEh entry covers). Adds the partitions and returns 1; 0 when neither
// header is sound, and nothing is added. What each header tried gave is
// in scanReports[disk].gpt (disk/partitions.h).
int readGpt(uint8_t disk);
void forgetGpt();

GptKind gptKindOf(const uint8_t* typeGuid);
// The name the tree shows (at most 15 characters) and the full one.
const char* gptShortName(uint8_t kind);
const char* gptTypeName(uint8_t kind);

// The partition type byte of the file system whose boot sector `sector`
// holds, for a partition whose table does not say: 07h for NTFS, 01h,
// 0Eh or 0Ch for FAT12, FAT16 and FAT32; 0 for anything else.
uint8_t bootSectorType(ByteView sector);
// The same with the check that refused anything else; `type` is 0 then.
DiskOutcome classifyBootSector(ByteView sector, uint8_t& type);
