// The section chain and chunk tables of E01 segment files, read by the
// machine itself around libewf (20140813), which takes what they say on
// trust: a section's size is allocated before it is read, and a chunk's
// size is the distance to the next chunk's offset, so a damaged table has
// it allocate gigabytes. Sections that no segment holds refuse the image;
// chunks whose table entries cannot be right fail their sectors.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace pc {

// False with the file and what is wrong in `error` when a section
// descriptor of a segment says more than any segment holds, or leads
// back; a segment cut short is sound as far as it goes.
bool ewfSegmentsSound(const std::vector<std::string>& segments, std::string& error);

// The disk's byte ranges [first, end) of chunks of `chunkBytes` whose
// table entries cannot be right (past the segment's end, or farther from
// the next one than a chunk can be), merged and in order.
void ewfDamage(const std::vector<std::string>& segments, uint64_t chunkBytes,
               std::vector<std::pair<uint64_t, uint64_t>>& damaged);

}  // namespace pc
