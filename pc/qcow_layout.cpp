#include "pc/qcow_layout.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "pc/header_bytes.h"

namespace pc {

namespace {

using header_bytes::bigEndian;
using header_bytes::readExactly;

// The header fields read, big-endian, as the QCOW formats place them.
namespace v2 {
constexpr size_t clusterBits = 20;  // 32-bit
constexpr size_t size = 24;         // 64-bit, of the disk
constexpr size_t l1Size = 36;       // 32-bit, entries
constexpr size_t l1Offset = 40;     // 64-bit
constexpr size_t incompatible = 72;  // 64-bit, version 3
constexpr size_t bytes = 80;
// Version 3's features that move or widen what the tables hold: data in
// another file, L2 entries of 16 bytes.
constexpr uint64_t externalData = 1ull << 2, extendedL2 = 1ull << 4;
constexpr uint64_t offsetMask = 0x00FFFFFFFFFFFE00ull;  // of L1 and uncompressed L2 entries
constexpr uint64_t copied = 1ull << 63;  // a flag of L1 and L2 entries alike
constexpr uint64_t compressed = 1ull << 62;
constexpr uint64_t readsAsZeros = 1ull << 0;  // of an uncompressed L2 entry, version 3
}  // namespace v2

namespace v1 {
constexpr size_t size = 24;
constexpr size_t clusterBits = 32;  // 8-bit
constexpr size_t l2Bits = 33;       // 8-bit
constexpr size_t l1Offset = 40;
constexpr size_t bytes = 48;
constexpr uint64_t compressed = 1ull << 63;
}  // namespace v1

// Clusters from 512 bytes to 2 MiB, as qemu allows; an L2 table is read
// whole.
constexpr uint32_t minClusterBits = 9, maxClusterBits = 21;

// Guest byte ranges, merged as they are added in order.
void addRange(std::vector<std::pair<uint64_t, uint64_t>>& ranges, uint64_t first, uint64_t end) {
    if (!ranges.empty() && ranges.back().second == first) ranges.back().second = end;
    else ranges.push_back({first, end});
}

void addDirect(std::vector<QcowRanges::DirectRun>& runs, uint64_t first, uint64_t end, uint64_t fileOffset) {
    if (!runs.empty() && runs.back().end == first && runs.back().fileOffset + (first - runs.back().first) == fileOffset)
        runs.back().end = end;
    else if (runs.size() < maxDirectRuns)
        runs.push_back({first, end, fileOffset});
}

struct Layout {
    uint32_t version = 0;
    uint64_t diskSize = 0;
    uint32_t clusterBits = 0;
    uint64_t l2Entries = 0;  // per table
    uint64_t l1Entries = 0;
    uint64_t l1Offset = 0;
};

}  // namespace

bool qcowLayout(const std::string& path, QcowRanges& ranges, std::string& error) {
    ranges = QcowRanges{};
    ByteRanges& damaged = ranges.damaged;
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat st{};
    if (fd < 0 || ::fstat(fd, &st) != 0) {
        error = std::strerror(errno);
        if (fd >= 0) ::close(fd);
        return false;
    }
    const uint64_t fileSize = uint64_t(st.st_size);
    auto fail = [&](const std::string& why) {
        error = why;
        ::close(fd);
        return false;
    };
    uint8_t h[v2::bytes] = {};
    if (!readExactly(fd, 0, h, v1::bytes, fileSize)) return fail("its header is cut short");
    Layout layout;
    layout.version = uint32_t(bigEndian(h, 4, 4));
    if (layout.version == 1) {
        layout.diskSize = bigEndian(h, v1::size, 8);
        layout.clusterBits = h[v1::clusterBits];
        const uint32_t l2Bits = h[v1::l2Bits];
        if (l2Bits < minClusterBits - 3 || l2Bits > maxClusterBits - 3)
            return fail("L2 tables of 2^" + std::to_string(l2Bits) + " entries");
        layout.l2Entries = 1ull << l2Bits;
        layout.l1Offset = bigEndian(h, v1::l1Offset, 8);
    } else if (layout.version == 2 || layout.version == 3) {
        if (!readExactly(fd, 0, h, layout.version == 3 ? v2::bytes : v2::incompatible, fileSize))
            return fail("its header is cut short");
        if (layout.version == 3 && (bigEndian(h, v2::incompatible, 8) & (v2::externalData | v2::extendedL2)))
            return fail("its data lies in another file, or its L2 entries are of a kind libqcow does not read");
        layout.diskSize = bigEndian(h, v2::size, 8);
        layout.clusterBits = uint32_t(bigEndian(h, v2::clusterBits, 4));
        layout.l2Entries = layout.clusterBits >= minClusterBits && layout.clusterBits <= maxClusterBits
                               ? 1ull << (layout.clusterBits - 3)
                               : 0;
        layout.l1Entries = bigEndian(h, v2::l1Size, 4);
        layout.l1Offset = bigEndian(h, v2::l1Offset, 8);
    } else {
        return fail("QCOW version " + std::to_string(layout.version));
    }
    if (layout.clusterBits < minClusterBits || layout.clusterBits > maxClusterBits)
        return fail("clusters of 2^" + std::to_string(layout.clusterBits) + " bytes");
    const uint64_t cluster = 1ull << layout.clusterBits;
    const uint64_t perTable = layout.l2Entries * cluster;  // guest bytes an L2 table maps
    const uint64_t needed = layout.diskSize / perTable + (layout.diskSize % perTable != 0);
    if (layout.version == 1) layout.l1Entries = needed;
    // Every entry takes 8 bytes of the file, which bounds the table.
    if (layout.l1Entries < needed || layout.l1Entries > fileSize / 8)
        return fail("an L1 table of " + std::to_string(layout.l1Entries) + " entries, which does not fit the disk or the file");
    std::vector<uint8_t> l1(size_t(needed) * 8);
    if (!readExactly(fd, layout.l1Offset, l1.data(), l1.size(), fileSize)) return fail("its L1 table lies past its end");

    std::vector<uint8_t> l2(size_t(layout.l2Entries) * 8);
    for (uint64_t i = 0; i < needed; ++i) {
        const uint64_t l1Entry = bigEndian(l1.data(), size_t(i) * 8, 8);
        // libqcow takes every bit but the flags for the offset: bits that
        // qemu keeps clear would move the table off its cluster.
        const uint64_t tableAt = layout.version == 1 ? l1Entry : l1Entry & ~v2::copied;
        const uint64_t guest = i * perTable;
        const uint64_t guestEnd = guest + perTable;
        if (tableAt == 0) {  // nothing of this range is in the file
            addRange(ranges.unallocated, guest, guestEnd);
            continue;
        }
        if ((layout.version != 1 && ((tableAt & ~v2::offsetMask) != 0 || tableAt % cluster != 0)) ||
            !readExactly(fd, tableAt, l2.data(), l2.size(), fileSize)) {
            addRange(damaged, guest, guestEnd);
            continue;
        }
        for (uint64_t k = 0; k < layout.l2Entries; ++k) {
            const uint64_t entry = bigEndian(l2.data(), size_t(k) * 8, 8);
            bool whole = true;
            if (layout.version == 1) {
                const uint64_t shift = 63 - layout.clusterBits;
                if (entry & v1::compressed) whole = (entry & ((1ull << shift) - 1)) < fileSize;
                else whole = entry == 0 || (entry <= fileSize && cluster <= fileSize - entry);
            } else if (entry & v2::compressed) {
                // The compressed data's start, and its length in 512-byte
                // sectors less one, which may reach into the last sector.
                const uint32_t shift = 62 - (layout.clusterBits - 8);
                const uint64_t at = entry & ((1ull << shift) - 1);
                const uint64_t sectors = ((entry >> shift) & ((1ull << (layout.clusterBits - 8)) - 1)) + 1;
                whole = at < fileSize && (at >> 9) + sectors <= (fileSize + 511) / 512;
            } else {
                uint64_t at = entry & ~v2::copied;
                if (layout.version == 3 && (at & v2::readsAsZeros)) {
                    at &= ~v2::readsAsZeros;
                    if ((at & ~v2::offsetMask) == 0) {
                        addRange(ranges.zeros, guest + k * cluster, guest + (k + 1) * cluster);
                        continue;
                    }
                }
                whole = at == 0 || ((at & ~v2::offsetMask) == 0 && at % cluster == 0 && at <= fileSize &&
                                    cluster <= fileSize - at);
                if (whole && at != 0) addDirect(ranges.direct, guest + k * cluster, guest + (k + 1) * cluster, at);
            }
            if (!whole) addRange(damaged, guest + k * cluster, guest + (k + 1) * cluster);
            else if (layout.version == 1 ? entry == 0 : (entry & ~v2::copied) == 0)
                addRange(ranges.unallocated, guest + k * cluster, guest + (k + 1) * cluster);
        }
    }
    ::close(fd);
    return true;
}

ByteRanges mergedRanges(ByteRanges ranges) {
    std::sort(ranges.begin(), ranges.end());
    ByteRanges merged;
    for (const auto& r : ranges) {
        if (!merged.empty() && r.first <= merged.back().second) merged.back().second = std::max(merged.back().second, r.second);
        else merged.push_back(r);
    }
    return merged;
}

const std::pair<uint64_t, uint64_t>* firstOverlap(const ByteRanges& ranges, uint64_t offset, uint64_t end) {
    auto it = std::upper_bound(ranges.begin(), ranges.end(), offset,
                               [](uint64_t at, const std::pair<uint64_t, uint64_t>& r) { return at < r.second; });
    return it != ranges.end() && it->first < end ? &*it : nullptr;
}

}  // namespace pc
