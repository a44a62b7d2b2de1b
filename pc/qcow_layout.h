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

// The disk's byte ranges [first, end) whose clusters, or L2 tables, do not
// lie wholly within the QCOW file at `path`, or that its tables name in a
// form libqcow does not read as qemu wrote it (offsets off a cluster's
// start, reserved bits set), merged and in order; and, in `zeros`, the
// clusters a version 3 image marks as reading as zeros, which libqcow
// reads as the stale bytes they still hold. False with what is wrong in
// `error` when its header or L1 table cannot be used at all.
using ByteRanges = std::vector<std::pair<uint64_t, uint64_t>>;
bool qcowDamage(const std::string& path, ByteRanges& damaged, ByteRanges& zeros, std::string& error);

}  // namespace pc
