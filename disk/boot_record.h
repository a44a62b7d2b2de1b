// A master or extended boot record: where its partition table and its
// signature lie, and the fields of one table entry.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/byte_view.h"
#include "disk/disk_outcome.h"
#include "disk/partitions.h"

namespace bootRecord {
constexpr size_t table = 446;  // four entries of 16 bytes
constexpr size_t entryBytes = 16;
constexpr int entries = 4;
constexpr size_t signature = 510;  // 55h AAh, as on every boot sector
constexpr size_t size = 512;
}  // namespace bootRecord

namespace partitionField {
constexpr size_t bootIndicator = 0;  // 80h active
constexpr size_t startHead = 1;
constexpr size_t startSector = 2;  // bits 0-5 the sector, 6-7 cylinder bits 8-9
constexpr size_t startCylinder = 3;
constexpr size_t type = 4;
constexpr size_t endHead = 5;
constexpr size_t endSector = 6;
constexpr size_t endCylinder = 7;
// From the disk's start in a master boot record; in an extended one from
// the record itself for a drive, from the extended partition's start for
// the link to the next record.
constexpr size_t relativeStart = 8;
constexpr size_t sectors = 12;
}  // namespace partitionField

constexpr uint8_t protectiveType = 0xEE;  // the whole disk is a GPT's

// Whether `record` (at least bootRecord::size bytes) ends with the boot
// signature.
bool hasBootSignature(ByteView record);
// Entry `index` (0..3) of the table of `record`.
PartitionEntry partitionEntryAt(ByteView record, int index);
// Sector `lba` of `disk` read as a boot record: ok, readFailed or
// noTableSignature; the record is in sectorBuffer.
DiskOutcome readBootRecord(uint8_t disk, uint64_t lba);
