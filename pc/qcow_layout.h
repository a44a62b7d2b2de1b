// The cluster tables of a QCOW image, read by the machine itself before
// libqcow reads the disk: libqcow (20201213) copies past its buffer when
// a cluster it reads is cut short by the file's end, so every cluster
// and table the image names must lie wholly within the file, or the
// disk's bytes it holds are refused before libqcow is asked for them.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace pc {

using ByteRanges = std::vector<std::pair<uint64_t, uint64_t>>;

// Byte ranges [first, end) of the disk, each list merged and in order.
struct QcowRanges {
    // Whose clusters, or L2 tables, do not lie wholly within the file, or
    // that its tables name in a form libqcow does not read as qemu wrote
    // it (offsets off a cluster's start, reserved bits set).
    ByteRanges damaged;
    // The clusters a version 3 image marks as reading as zeros, which
    // libqcow reads as the stale bytes they still hold.
    ByteRanges zeros;
    // Where the file holds nothing: zeros, or the backing file's bytes.
    ByteRanges unallocated;
    // Plain clusters that follow each other on the disk and in the file
    // alike, made one run: the machine reads them from the file itself,
    // as it reads a raw image, instead of through libqcow's cache and a
    // second copy. At most maxDirectRuns; clusters past them are read
    // through libqcow.
    struct DirectRun {
        uint64_t first, end;  // on the disk
        uint64_t fileOffset;  // of `first`
    };
    std::vector<DirectRun> direct;
};
constexpr size_t maxDirectRuns = 1 << 20;

// The ranges of the QCOW file at `path`; false with what is wrong in
// `error` when its header or L1 table cannot be used at all.
bool qcowLayout(const std::string& path, QcowRanges& ranges, std::string& error);

// `ranges` in order, those that overlap or touch made one.
ByteRanges mergedRanges(ByteRanges ranges);

// The first range of the ordered, merged `ranges` that reaches into
// [offset, end), or null.
const std::pair<uint64_t, uint64_t>* firstOverlap(const ByteRanges& ranges, uint64_t offset, uint64_t end);

}  // namespace pc
