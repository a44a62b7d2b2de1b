// Loading an $ATTRIBUTE_LIST and walking its entries, with every length
// checked against the bytes that hold it.
#include "fs/attribute_list.h"

#include "base/memory.h"
#include "disk/bios_disk.h"
#include "fs/run_list.h"

namespace ntfs {

namespace {

// Shared by both passes: `sectors` is the running total while counting, then the number already
// copied, which gives the next write position.
struct ListRead {
    SectorSource* source;
    uint8_t* buffer;
    uint32_t sectors;
    bool counting;
    Outcome result;
};

}  // namespace

Outcome loadAttributeList(SectorSource* source, const Attribute& attribute, uint32_t clusterSectors, uint8_t*& list,
                          uint16_t& length) {
    list = nullptr;
    length = 0;
    if (!attribute.nonResident) {
        if (attribute.value.size() > 0xFFFF) return Outcome::listTooLarge;
        uint16_t bytes = uint16_t(attribute.value.size());
        list = newArray<uint8_t>(bytes);
        checkAlloc(list);
        copyBytes(list, attribute.value.data(), bytes);
        length = bytes;
        return Outcome::ok;
    }
    // Two passes over the runs: one counts the sectors, which sizes the
    // buffer, the other reads them into it.
    ListRead read = {source, nullptr, 0, true, Outcome::ok};
    auto visit = [](void* context, uint64_t first, uint64_t count, bool hole) {
        auto* r = static_cast<ListRead*>(context);
        if (r->result != Outcome::ok) return;
        if (r->counting) {
            if (count > maxListSectors || r->sectors + count > maxListSectors) r->result = Outcome::listTooLarge;
            else r->sectors += uint32_t(count);
            return;
        }
        for (uint64_t i = 0; i < count; ++i) {
            if (hole) {
                fillBytes(r->buffer + r->sectors * sectorSize, 0, sectorSize);
                ++r->sectors;
                continue;
            }
            if (r->source->readSector(first + i) != 0) {
                r->result = Outcome::readFailed;
                return;
            }
            copyBytes(r->buffer + r->sectors * sectorSize, sectorBuffer, sectorSize);
            ++r->sectors;
        }
    };
    Outcome decoded = decodeRuns(attribute.runs, clusterSectors, visit, &read);
    if (decoded != Outcome::ok) return decoded;
    if (read.result != Outcome::ok) return read.result;
    uint32_t total = read.sectors;
    read.buffer = newArray<uint8_t>(total * sectorSize);
    checkAlloc(read.buffer);
    read.counting = false;
    read.sectors = 0;
    decodeRuns(attribute.runs, clusterSectors, visit, &read);
    if (read.result != Outcome::ok) {
        deleteArray(read.buffer);
        return read.result;
    }
    // Only the list's data size holds entries; the rest of its last
    // cluster is left over.
    uint64_t bytes = total * sectorSize;
    if (attribute.dataSize < bytes) bytes = attribute.dataSize;
    list = read.buffer;
    length = uint16_t(bytes);
    return Outcome::ok;
}

namespace {

void readEntry(ByteView e, ListEntry& entry) {
    entry.type = e.le32(listEntry::type);
    entry.nameLength = e.u8(listEntry::nameLength);
    entry.firstVcn = e.le64(listEntry::firstVcn);
    entry.record = e.le32(listEntry::record);
    entry.identifier = e.le16(listEntry::identifier);
}

}  // namespace

ListStep nextListEntry(ByteView list, uint16_t& offset, ListEntry& entry) {
    bool whole = list.has(offset, listEntry::minimumSize);
    uint16_t entryLength = whole ? list.le16(offset + listEntry::length) : 0;
    if (whole && entryLength >= listEntry::minimumSize && list.has(offset, entryLength)) {
        readEntry(list.sub(offset, entryLength), entry);
        offset = uint16_t(offset + entryLength);
        return ListStep::entry;
    }
    // Zeros name no entry (no attribute type is 0): a list that goes on in
    // them ends there, as one whose clusters were never written reads.
    for (size_t k = offset; k < list.size(); ++k)
        if (list.u8(k) != 0) return ListStep::cut;
    return ListStep::end;
}

bool nextListEntry(ByteView list, uint16_t& offset, ListEntry& entry, Outcome& damage) {
    ListStep step = nextListEntry(list, offset, entry);
    if (step == ListStep::cut) damage = Outcome::listEntryCut;
    return step == ListStep::entry;
}

}  // namespace ntfs
