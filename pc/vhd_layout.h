// The layout of a dynamic or differencing VHD as the machine reads it
// itself (pc/vhd_differencing.cpp): its footer, its dynamic header and
// block table, every field checked against the file before it is used.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace pc {

namespace vhdLayout {
constexpr uint64_t sectorBytes = 512;
constexpr uint32_t unusedBlock = 0xFFFFFFFF;  // a table entry of a block the file does not hold
constexpr uint32_t diskTypeDifferencing = 4;
}  // namespace vhdLayout

struct VhdHeaders {
    uint32_t diskType = 0;
    uint64_t currentSize = 0;  // the disk's, in bytes
    uint64_t blockBytes = 0;
    uint64_t bitmapBytes = 0;  // before each block's data, whole sectors
    std::vector<uint32_t> table;  // a block's first sector in the file, or unusedBlock
    uint8_t parentId[16] = {};
    std::string parentName;  // UTF-8, as the child names it; may carry folders
};

// The disk type the footer at the end of the file names (2 fixed, 3
// dynamic, 4 differencing); 0 when the file ends in no VHD footer.
uint32_t vhdDiskType(int fd, uint64_t fileSize);

// Reads the footer, the dynamic header and the block table of a dynamic
// or differencing VHD; false with what is wrong in `error`.
bool readVhdHeaders(int fd, uint64_t fileSize, VhdHeaders& headers, std::string& error);

// The unique identifier in the footer of the VHD at `path`.
bool readVhdIdentifier(const std::string& path, uint8_t identifier[16]);

}  // namespace pc
