// Run lists and attribute lists, decoded with every length checked
// against the bytes that hold them.
#include "disk/bios_disk.h"
#include "fs/ntfs_record.h"
#include "ui/memory.h"

namespace ntfs {

uint16_t decodeRuns(const uint8_t* runs, uint32_t length, uint32_t clusterSectors, RunSink sink,
                    void* context) {
    int64_t cluster = 0;
    uint32_t p = 0;
    while (p < length) {
        uint8_t header = runs[p];
        if (header == 0) return 1;
        uint8_t lengthBytes = header & 0x0F;
        uint8_t offsetBytes = header >> 4;
        if (lengthBytes == 0 || lengthBytes > 4 || offsetBytes > 4) return 0;
        if (uint32_t(1 + lengthBytes + offsetBytes) > length - p) return 0;
        uint64_t clusters = 0;
        for (uint8_t k = 0; k < lengthBytes; ++k) clusters |= uint64_t(runs[p + 1 + k]) << (8 * k);
        int64_t offset = 0;
        if (offsetBytes) {
            uint64_t raw = 0;
            for (uint8_t k = 0; k < offsetBytes; ++k) raw |= uint64_t(runs[p + 1 + lengthBytes + k]) << (8 * k);
            uint64_t sign = uint64_t(1) << (8 * offsetBytes - 1);
            offset = (raw & sign) ? int64_t(raw) - int64_t(sign << 1) : int64_t(raw);
        }
        cluster += offset;
        // Sectors are addressed in 32 bits; a run past that is not read at
        // a truncated address.
        if (cluster < 0) return 0;
        uint64_t firstSector = uint64_t(cluster) * clusterSectors;
        uint64_t sectorCount = clusters * clusterSectors;
        if (firstSector + sectorCount > 0xFFFFFFFFu) return 0;
        sink(context, uint32_t(firstSector), uint32_t(sectorCount));
        p += 1u + lengthBytes + offsetBytes;
    }
    return 1;
}

namespace {

struct RunAppend {
    RunList* list;
    uint32_t previousFirst;
};

}  // namespace

uint16_t appendRuns(const Attribute& attribute, uint32_t clusterSectors, RunList* list) {
    // Each attribute's runs count from cluster 0 again, so a hole that
    // opens an attribute comes out at sector 0, and a hole that follows it
    // there too: neither is where the list's last run starts, which is
    // what marks a hole in the list. Holes are appended in the list's form.
    RunAppend append = {list, 0};
    return decodeRuns(
        attribute.runs, attribute.runsLength, clusterSectors,
        [](void* context, uint32_t first, uint32_t count) {
            auto* a = static_cast<RunAppend*>(context);
            bool hole = first == a->previousFirst;
            a->previousFirst = first;
            if (hole) first = a->list->last ? a->list->last->firstSector : 0;
            a->list->append(first, count);
        },
        &append);
}

namespace {

// Lists are read into one buffer whose size is a 16-bit byte count.
constexpr uint32_t maxListSectors = 127;

struct ListRead {
    SectorSource* source;
    uint8_t* buffer;
    uint32_t sectors;
    bool counting;
    bool failed;
};

}  // namespace

uint8_t* loadAttributeList(SectorSource* source, const Attribute& attribute, uint32_t clusterSectors,
                           uint16_t& length) {
    length = 0;
    if (!attribute.nonResident) {
        if (attribute.valueLength > 0xFFFF) return nullptr;
        uint8_t* copy = newArray<uint8_t>(attribute.valueLength);
        checkAlloc(copy);
        copyBytes(copy, attribute.value, uint16_t(attribute.valueLength));
        length = uint16_t(attribute.valueLength);
        return copy;
    }
    ListRead read = {source, nullptr, 0, true, false};
    auto visit = [](void* context, uint32_t first, uint32_t count) {
        auto* r = static_cast<ListRead*>(context);
        if (r->failed) return;
        if (r->counting) {
            if (count > maxListSectors || r->sectors + count > maxListSectors) r->failed = true;
            else r->sectors += count;
            return;
        }
        for (uint32_t i = 0; i < count && !r->failed; ++i) {
            if (r->source->readSector(first + i) != 0) {
                r->failed = true;
                return;
            }
            copyBytes(r->buffer + r->sectors * sectorSize, sectorBuffer, sectorSize);
            ++r->sectors;
        }
    };
    if (!decodeRuns(attribute.runs, attribute.runsLength, clusterSectors, visit, &read) || read.failed)
        return nullptr;
    uint32_t total = read.sectors;
    read.buffer = newArray<uint8_t>(total * sectorSize);
    checkAlloc(read.buffer);
    read.counting = false;
    read.sectors = 0;
    decodeRuns(attribute.runs, attribute.runsLength, clusterSectors, visit, &read);
    if (read.failed) {
        deleteArray(read.buffer);
        return nullptr;
    }
    // Only the list's data size holds entries; the rest of its last
    // cluster is left over.
    uint64_t bytes = total * sectorSize;
    if (attribute.dataSize < bytes) bytes = attribute.dataSize;
    length = uint16_t(bytes);
    return read.buffer;
}

uint16_t nextListEntry(const uint8_t* list, uint16_t length, uint16_t& offset, ListEntry& entry) {
    if (length < 0x1A || offset > length - 0x1A) return 0;
    const uint8_t* p = list + offset;
    uint16_t entryLength = get16(p + 4);
    if (entryLength == 0 || entryLength < 0x1A || entryLength > length - offset) return 0;
    entry.type = get32(p);
    entry.nameLength = p[6];
    entry.firstVcn = get64(p + 8);
    entry.record = get32(p + 0x10);
    entry.identifier = get16(p + 0x18);
    offset = uint16_t(offset + entryLength);
    return 1;
}

}  // namespace ntfs
