// The folder calls of DOS and the one that removes a file: they work on
// names, not on open files.
#pragma once

#include <cstdint>
#include <string>

namespace pc {

// Each returns 0 or a DOS error code.
uint16_t dosMakeFolder(const std::string& path);    // 39h
uint16_t dosChangeFolder(const std::string& path);  // 3Bh
uint16_t dosDeleteFile(const std::string& path);    // 41h

// 47h: the current folder of `driveNumber` (0 = default, 1 = A:) without
// drive and leading backslash ("" for the root), at most 63 characters.
uint16_t dosCurrentFolder(uint8_t driveNumber, std::string& folder);

}  // namespace pc
