// Files opened through DOS and the handles that name them. Handles 0 to 4
// are the standard devices of every DOS program, so files get 5 and up,
// as many as DOS's default table of 20 holds.
#pragma once

#include <cstdint>
#include <string>

#include "pc/dos_paths.h"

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

// 716Ch, the open and create of DOS 7, for a long name (UTF-8). `mode` as
// 3Dh's access byte (access 4 is reading too); its bit 12 (1000h), the
// extended-size flag of the FAT32+ DOSes, gives a handle whose file may
// grow past 4 GiB - 1 and be sought there with 7142h: every other handle
// stops at that size as FAT does, with short writes as on a full disk.
// `attributes` as 3Ch takes them, for a file made. `action`, bits that
// combine: 01h opens a file that exists, 02h opens it cut to 0 bytes,
// 10h creates one that does not; without the first two a file that
// exists is errorFileExists, without the last a missing one
// errorFileNotFound; other bits are errorInvalidFunction. `taken` is then
// 1 (opened), 2 (created) or 3 (cut). A name the long-name
// rules refuse is errorPathNotFound when it would be created, else
// errorFileNotFound; a device is errorAccessDenied.
constexpr uint16_t extendedSizeMode = 0x1000;
uint16_t dosOpenLong(const std::string& path, uint16_t mode, uint16_t attributes, uint16_t action,
                     uint16_t& handle, uint16_t& taken);
// 7142h, the 64-bit seek of FAT32+: `offset` (signed) from `origin` as
// for 42h. A handle without the extended-size flag stays below 4 GiB;
// errorNoLongNames for a handle of a drive without long names.
uint16_t dosSeekLong(uint16_t handle, uint8_t origin, int64_t offset, uint64_t& position);

// 5700h and 5701h: the file's last write time and date in DOS form
// (pc/dos_times.h). As on DOS, a time set is the one the file has when it
// is closed, unless a write through the handle comes after it: the write
// then gives its own time. A handle opened for reading only may not set it.
uint16_t dosFileTime(uint16_t handle, uint16_t& time, uint16_t& date);
uint16_t dosSetFileTime(uint16_t handle, uint16_t time, uint16_t date);

void closeAllDosFiles();

}  // namespace pc
