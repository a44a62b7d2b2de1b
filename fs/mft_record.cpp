// Reading one MFT record: its sectors through the MFT's runs, the
// update-sequence fix-ups, the signature, and the walk over its attributes.
#include "disk/bios_disk.h"
#include "fs/ntfs_record.h"
#include "ui/memory.h"

uint8_t recordBuffer[recordBufferSize];
DirItem currentItem;
uint32_t currentParent = 0;

namespace {

uint32_t recordBytes = 0;

// The last two bytes of every sector of the record were replaced on disk
// by the update sequence number; a sector whose tail differs was torn in
// writing and the record cannot be trusted.
uint16_t applyFixups(uint32_t bytes) {
    uint16_t arrayOffset = ntfs::get16(recordBuffer + 4);
    uint16_t count = ntfs::get16(recordBuffer + 6);
    if (count > 8) return 0;
    if (count <= 1) return 1;
    // The array and every sector it repairs must lie inside the record.
    if (uint32_t(arrayOffset) + 2u * count > bytes) return 0;
    if (uint32_t(count - 1) * 512u > bytes) return 0;
    const uint8_t* array = recordBuffer + arrayOffset;
    for (uint16_t k = 1; k < count; ++k) {
        uint8_t* tail = recordBuffer + k * 512 - 2;
        if (tail[0] != array[0] || tail[1] != array[1]) return 0;
        tail[0] = array[2 * k];
        tail[1] = array[2 * k + 1];
    }
    return 1;
}

}  // namespace

namespace ntfs {

uint16_t checkRecord(uint32_t bytes) {
    recordBytes = bytes;
    if (!applyFixups(bytes)) return 0;
    return compareBytes(recordBuffer, "FILE", 4) == 0 ? 1 : 0;
}

uint16_t recordFlags() { return get16(recordBuffer + 0x16); }

bool isExtensionRecord() { return get64(recordBuffer + 0x20) != 0; }

// The base reference: record number in the low 48 bits, sequence above.
bool isPieceOf(uint32_t base) { return get32(recordBuffer + 0x20) == base && get16(recordBuffer + 0x24) == 0; }

AttributeIterator::AttributeIterator() : damaged(false), offset(get16(recordBuffer + 0x14)), done(false) {
    bytesInUse = get32(recordBuffer + 0x18);
    if (bytesInUse > recordBytes || offset < 0x18) {
        damaged = true;
        done = true;
    }
}

uint16_t AttributeIterator::next(Attribute& a) {
    if (done) return 0;
    if (offset >= bytesInUse) {
        done = true;
        return 0;
    }
    // Each failed check below ends the walk with the record damaged.
    done = true;
    damaged = true;
    if (bytesInUse - offset < 4) return 0;
    const uint8_t* p = recordBuffer + offset;
    a.type = get32(p);
    if (a.type == typeEnd) {
        damaged = false;
        return 0;
    }
    if (bytesInUse - offset < 0x18) return 0;
    a.length = get32(p + 4);
    if (a.length < 0x18 || a.length > bytesInUse - offset) return 0;
    a.start = p;
    a.nonResident = p[8] != 0;
    a.nameLength = p[9];
    uint16_t nameOffset = get16(p + 0x0A);
    if (a.nameLength && uint32_t(nameOffset) + 2u * a.nameLength > a.length) return 0;
    a.flags = get16(p + 0x0C);
    a.identifier = get16(p + 0x0E);
    a.value = nullptr;
    a.valueLength = 0;
    a.firstVcn = a.dataSize = a.initializedSize = 0;
    a.compressionUnit = 0;
    a.runs = nullptr;
    a.runsLength = 0;
    if (a.nonResident) {
        if (a.length < 0x40) return 0;
        uint16_t runsOffset = get16(p + 0x20);
        if (runsOffset > a.length) return 0;
        a.firstVcn = get64(p + 0x10);
        a.dataSize = get64(p + 0x30);
        a.initializedSize = get64(p + 0x38);
        a.compressionUnit = p[0x22];
        a.runs = p + runsOffset;
        a.runsLength = a.length - runsOffset;
    } else {
        a.valueLength = get32(p + 0x10);
        uint16_t valueOffset = get16(p + 0x14);
        if (valueOffset > a.length || a.valueLength > a.length - valueOffset) return 0;
        a.value = p + valueOffset;
    }
    offset += a.length;
    done = false;
    damaged = false;
    return 1;
}

}  // namespace ntfs

uint16_t NtfsVolume::readRecordBytes(uint32_t record) {
    // A reference taken from a damaged record may name a record whose
    // first sector does not fit 32 bits; it must not wrap onto another.
    if (uint64_t(record) * sectorsPerRecord + sectorsPerRecord > 0xFFFFFFFFu) return 0;
    for (uint16_t k = 0; k < sectorsPerRecord; ++k) {
        uint32_t sector = mftRuns->mapSector(record * sectorsPerRecord + k);
        if (sector == RunList::noSector) return 0;
        if (source->readSector(sector) != 0) return 0;
        copyBytes(recordBuffer + k * sectorSize, sectorBuffer, sectorSize);
    }
    return ntfs::checkRecord(uint32_t(sectorsPerRecord) * sectorSize);
}
