/*
 * Counts free clusters by looking their bits up in a bitmap that comes either from a copied
 * resident value or from sectors read through a run list. A query is first cut to the clusters the
 * bitmap describes, then walked one bitmap sector at a time through a small cache. Whatever cannot
 * be looked up is counted as unknown, never as free.
 */
#include "fs/cluster_bitmap.h"

#include <bit>

#include "base/memory.h"
#include "disk/bios_disk.h"

namespace {

constexpr uint32_t clustersPerSector = 8 * sectorSize;

}  // namespace

ClusterBitmap::ClusterBitmap(SectorSource* sectorSource, RunList* bitmapRuns, uint64_t byteCount,
                             uint64_t clusterCount)
    : source(sectorSource), runs(bitmapRuns), resident(nullptr), bytes(byteCount), clusters(clusterCount),
      slots(nullptr) {
    slots = newArray<Slot>(keptSectors);
    if (!slots) return;
    // Marks each slot empty, since the lookup trusts a slot whose number matches.
    for (uint16_t k = 0; k < keptSectors; ++k) slots[k].sector = noSlot;
}

ClusterBitmap::ClusterBitmap(const uint8_t* value, uint32_t byteCount, uint64_t clusterCount)
    : ClusterBitmap(nullptr, nullptr, byteCount, clusterCount) {
    resident = byteCount ? newArray<uint8_t>(byteCount) : nullptr;
    if (byteCount && !resident) {
        // Without the copied value there is nothing to answer from, so the slots go too and
        // usable() turns false.
        deleteArray(slots);
        slots = nullptr;
        return;
    }
    if (byteCount) copyBytes(resident, value, uint16_t(byteCount));
}

ClusterBitmap::~ClusterBitmap() {
    if (runs) deleteObject(runs);
    if (resident) deleteArray(resident);
    if (slots) deleteArray(slots);
}

const uint8_t* ClusterBitmap::sectorBits(uint64_t index) {
    // Each sector has one possible slot: 3 and 259 share slot 3 and evict each other, so a
    // returned pointer holds only until the next call.
    Slot& slot = slots[index % keptSectors];
    if (slot.sector == index) return slot.readable ? slot.bits : nullptr;
    // Claimed before the read, so a failed sector is remembered as unreadable and not read again
    // while it keeps the slot.
    slot.sector = index;
    slot.readable = false;
    if (resident) {
        fillBytes(slot.bits, 0, sectorSize);
        uint64_t start = index * sectorSize;
        if (start < bytes) {
            uint64_t left = bytes - start;
            copyBytes(slot.bits, resident + start, uint16_t(left < sectorSize ? left : sectorSize));
        }
        slot.readable = true;
        return slot.bits;
    }
    // A bitmap is never sparse: a hole in it, or a sector past its runs,
    // tells nothing.
    uint64_t sector = index <= 0xFFFFFFFFu && runs ? runs->mapSector(uint32_t(index)) : RunList::noSector;
    if (sector == RunList::noSector || sector == RunList::holeSector || source->readSector(sector) != 0) return nullptr;
    copyBytes(slot.bits, sectorBuffer, sectorSize);
    slot.readable = true;
    return slot.bits;
}

void ClusterBitmap::tally(uint64_t first, uint64_t count, uint64_t& freeClusters, uint64_t& unknownClusters) {
    freeClusters = 0;
    unknownClusters = 0;
    // Stops at the largest 64-bit value instead of wrapping.
    uint64_t end = count > ~uint64_t(0) - first ? ~uint64_t(0) : first + count;
    // Bits past the volume's last cluster are only padding.
    uint64_t described = bytes > (~uint64_t(0) >> 3) ? ~uint64_t(0) : bytes * 8;
    if (described > clusters) described = clusters;
    // With 10000 clusters described, 20 from 9990 give 10 unknown and end becomes 10000.
    if (end > described) {
        uint64_t from = first > described ? first : described;
        unknownClusters += end - from;
        end = from;
    }
    if (!slots) {
        if (end > first) unknownClusters += end - first;
        return;
    }
    for (uint64_t c = first; c < end;) {
        uint64_t index = c / clustersPerSector;
        uint64_t sectorEnd = (index + 1) * clustersPerSector;
        if (sectorEnd > end) sectorEnd = end;
        const uint8_t* bits = sectorBits(index);
        uint32_t from = uint32_t(c % clustersPerSector);
        uint32_t to = uint32_t(from + (sectorEnd - c));
        c = sectorEnd;
        if (!bits) {
            unknownClusters += to - from;
            continue;
        }
        uint32_t used = 0;
        for (uint32_t b = from; b < to;) {
            // Whole bytes are counted at once, ragged ends bit by bit: 1798 to 1808 takes two
            // bits, then one byte.
            if (b % 8 == 0 && to - b >= 8) {
                used += uint32_t(std::popcount(bits[b / 8]));
                b += 8;
            } else {
                used += (bits[b / 8] >> (b % 8)) & 1u;
                ++b;
            }
        }
        freeClusters += (to - from) - used;
    }
}
