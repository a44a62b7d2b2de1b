// Files opened through DOS and the handles that name them. Handles 0 to 4
// are the standard devices of every DOS program, so files get 5 and up,
// as many as DOS's default table of 20 holds.
#pragma once

#include <cstdint>
#include <string>

namespace pc {

// Each returns 0 or a DOS error code.
uint16_t dosCreateFile(const std::string& path, uint16_t attributes, uint16_t& handle);  // 3Ch
uint16_t dosOpenFile(const std::string& path, uint8_t accessMode, uint16_t& handle);     // 3Dh
uint16_t dosCloseFile(uint16_t handle);                                                  // 3Eh
uint16_t dosReadFile(uint16_t handle, void* buffer, uint16_t count, uint16_t& done);     // 3Fh
// A write the drive has no room for writes what fits: a short write, as
// on a full disk. A count of 0 cuts or extends the file to the position.
uint16_t dosWriteFile(uint16_t handle, const void* data, uint16_t count, uint16_t& done);  // 40h
// `origin`: 0 start, 1 current position, 2 end; `offset` is signed for 1
// and 2 as DOS takes CX:DX.
uint16_t dosSeekFile(uint16_t handle, uint8_t origin, uint32_t offset, uint32_t& position);  // 42h

// 5700h and 5701h: the file's last write time and date in DOS form
// (pc/dos_times.h). As on DOS, a time set is the one the file has when it
// is closed, unless a write through the handle comes after it: the write
// then gives its own time. A handle opened for reading only may not set it.
uint16_t dosFileTime(uint16_t handle, uint16_t& time, uint16_t& date);
uint16_t dosSetFileTime(uint16_t handle, uint16_t time, uint16_t date);

void closeAllDosFiles();

}  // namespace pc
