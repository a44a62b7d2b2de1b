// The folder calls of DOS, the one that removes a file and the times of
// files and folders named by path: they work on names, not on open files.
#pragma once

#include <cstdint>
#include <string>

namespace pc {

// Each returns 0 or a DOS error code.
uint16_t dosMakeFolder(const std::string& path);    // 39h
uint16_t dosChangeFolder(const std::string& path);  // 3Bh
uint16_t dosDeleteFile(const std::string& path);    // 41h

// 7143h BL=04h and BL=03h: the last write time and date (pc/dos_times.h)
// of the file or folder `path` names. "." and ".." name the folder as for
// 3Bh; the root has no entry to hold a time and is "path not found", as
// for 4Eh.
uint16_t dosPathTime(const std::string& path, uint16_t& time, uint16_t& date);
uint16_t dosSetPathTime(const std::string& path, uint16_t time, uint16_t date);

// 47h: the current folder of `driveNumber` (0 = default, 1 = A:) without
// drive and leading backslash ("" for the root), at most 63 characters.
uint16_t dosCurrentFolder(uint8_t driveNumber, std::string& folder);

}  // namespace pc
