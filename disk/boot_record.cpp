/*
 * Checks and decodes boot records in memory, and reads one from disk into the shared sectorBuffer,
 * where the next single-sector read overwrites it. Decoding does not test the signature, so a
 * caller that needs a valid table checks for ok from readBootRecord before taking entries from the
 * buffer.
 */
#include "disk/boot_record.h"

#include "disk/bios_disk.h"

bool hasBootSignature(ByteView record) {
    return record.has(bootRecord::signature, 2) && record.u8(bootRecord::signature) == 0x55 &&
           record.u8(bootRecord::signature + 1) == 0xAA;
}

PartitionEntry partitionEntryAt(ByteView record, int index) {
    PartitionEntry entry{};
    size_t at = bootRecord::table + size_t(index) * bootRecord::entryBytes;
    // A bad index or a short record gives an all-zero entry, whose type 0 marks it as empty. Index
    // 3 starts at 446 + 48 = 494 and ends at 510, where the signature begins.
    if (index < 0 || index >= bootRecord::entries || !record.has(at, bootRecord::entryBytes)) return entry;
    ByteView e = record.sub(at, bootRecord::entryBytes);
    entry.bootIndicator = e.u8(partitionField::bootIndicator);
    entry.startHead = e.u8(partitionField::startHead);
    entry.startSector = e.u8(partitionField::startSector);
    entry.startCylinder = e.u8(partitionField::startCylinder);
    entry.type = e.u8(partitionField::type);
    entry.endHead = e.u8(partitionField::endHead);
    entry.endSector = e.u8(partitionField::endSector);
    entry.endCylinder = e.u8(partitionField::endCylinder);
    entry.relativeStart = e.le32(partitionField::relativeStart);
    entry.sectors = e.le32(partitionField::sectors);
    return entry;
}

DiskOutcome readBootRecord(uint8_t disk, uint64_t lba) {
    if (BiosDisk::readSector(disk, lba) != 0) return DiskOutcome::readFailed;
    if (!hasBootSignature(ByteView(sectorBuffer, sectorSize))) return DiskOutcome::noTableSignature;
    return DiskOutcome::ok;
}
