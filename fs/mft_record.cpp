// Reading one MFT record: its sectors through the MFT's runs, then the
// update-sequence fix-ups and the signature.
#include "fs/mft_record.h"

#include "base/memory.h"
#include "disk/bios_disk.h"
#include "fs/ntfs_volume.h"

namespace ntfs {

// The last two bytes of every stride of the record were replaced on disk
// by the update sequence number, and the real two bytes wait in the array;
// a stride whose tail differs was torn in writing and the record cannot be
// trusted.
Outcome applyFixups(std::span<uint8_t> record, uint16_t maxCount) {
    const ByteView view(record);
    uint16_t arrayOffset = view.le16(recordHeader::fixupArray);
    uint16_t count = view.le16(recordHeader::fixupCount);
    if (count > maxCount) return Outcome::fixupCountTooLarge;
    if (count > 0 && !view.has(arrayOffset, 2u * count)) return Outcome::fixupArrayOutside;
    if (count > 0 && uint32_t(count - 1) * fixupStride > record.size()) return Outcome::fixupStridesOutside;
    // Fewer words would leave strides unchecked, a torn sector among them
    // read as sound: a count of 0 or 1 repairs nothing at all.
    if (count < record.size() / fixupStride + 1) return Outcome::fixupCountTooSmall;
    for (uint16_t k = 1; k < count; ++k) {
        size_t tail = k * fixupStride - 2;
        size_t saved = arrayOffset + 2u * k;
        if (record[tail] != record[arrayOffset] || record[tail + 1] != record[arrayOffset + 1])
            return Outcome::tornSector;
        record[tail] = record[saved];
        record[tail + 1] = record[saved + 1];
    }
    return Outcome::ok;
}

Outcome checkRecord(std::span<uint8_t> bytes) {
    Outcome fixups = applyFixups(bytes, maxRecordFixupWords);
    if (fixups != Outcome::ok) return fixups;
    return compareBytes(bytes.data() + recordHeader::signature, "FILE", 4) == 0 ? Outcome::ok
                                                                                 : Outcome::badSignature;
}

}  // namespace ntfs

using ntfs::Outcome;

ntfs::MftRecord NtfsVolume::currentRecord() const {
    return ntfs::MftRecord(recordBuffer, uint32_t(sectorsPerRecord) * sectorSize);
}

ntfs::RecordRead NtfsVolume::fetchRecord(uint32_t number) {
    // A reference taken from a damaged record may name a record whose
    // place in the MFT's stream does not fit 32 bits; it must not wrap
    // onto another.
    if (uint64_t(number) * sectorsPerRecord + sectorsPerRecord > 0xFFFFFFFFu)
        return {Outcome::recordOutOfReach, currentRecord()};
    // A record whose sectors follow each other on the disk, as nearly all
    // do, is read in one call.
    const uint32_t base = number * sectorsPerRecord;
    const uint64_t first = mftRuns->mapSector(base);
    bool inOne = sectorsPerRecord > 1 && first != RunList::noSector && first != RunList::holeSector;
    for (uint16_t k = 1; inOne && k < sectorsPerRecord; ++k) inOne = mftRuns->mapSector(base + k) == first + k;
    if (inOne && source->readSectors(first, sectorsPerRecord, recordBuffer) != 0)
        return {Outcome::readFailed, currentRecord()};
    for (uint16_t k = 0; !inOne && k < sectorsPerRecord; ++k) {
        uint64_t sector = mftRuns->mapSector(base + k);
        if (sector == RunList::noSector) return {Outcome::recordOutOfReach, currentRecord()};
        // A hole in the MFT holds zeros, which the record checks refuse.
        if (sector == RunList::holeSector) {
            fillBytes(recordBuffer + k * sectorSize, 0, sectorSize);
            continue;
        }
        if (source->readSector(sector) != 0) return {Outcome::readFailed, currentRecord()};
        copyBytes(recordBuffer + k * sectorSize, sectorBuffer, sectorSize);
    }
    const Outcome checked =
        ntfs::checkRecord(std::span<uint8_t>(recordBuffer, uint32_t(sectorsPerRecord) * sectorSize));
    return {checked, currentRecord()};
}
