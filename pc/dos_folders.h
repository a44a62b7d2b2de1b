// The folder calls of DOS, the ones that remove and rename a file and the
// times of files and folders named by path: they work on names, not on
// open files.
#pragma once

#include <cstdint>
#include <string>

namespace pc {

// Each returns 0 or a DOS error code.
uint16_t dosMakeFolder(const std::string& path);    // 39h
uint16_t dosChangeFolder(const std::string& path);  // 3Bh
uint16_t dosDeleteFile(const std::string& path);    // 41h

// 56h: the file `from` takes the name `to` on the same drive, in its own
// folder or another one. As on DOS the new name must be free and a
// read-only file may be renamed. Unlike DOS 3 and later it renames files
// only: a folder moved would leave a current folder naming a path that no
// longer leads to it. Open handles to the file go on reading and writing
// it under its new name.
uint16_t dosRenameFile(const std::string& from, const std::string& to);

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
