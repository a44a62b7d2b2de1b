// The folder calls of DOS, the ones that remove and rename a file and the
// times and attributes of files and folders named by path: they work on
// names, not on open files. Each takes its paths in the form `form` says
// (8.3 names in DOS characters, or long names as UTF-8) and answers
// errorNoLongNames for long names on a drive without them.
#pragma once

#include <cstdint>
#include <string>

#include "pc/dos_paths.h"

namespace pc {

// Each returns 0 or a DOS error code.
uint16_t dosMakeFolder(const std::string& path, NameForm form = NameForm::shortNames);    // 39h, 7139h
uint16_t dosChangeFolder(const std::string& path, NameForm form = NameForm::shortNames);  // 3Bh, 713Bh
uint16_t dosDeleteFile(const std::string& path, NameForm form = NameForm::shortNames);    // 41h, 7141h

// 713Ah: removes an empty folder. Not the root, "." or "..", nor a link
// (7141h removes that), nor the current folder of a drive
// (errorCurrentFolder).
uint16_t dosRemoveFolder(const std::string& path, NameForm form = NameForm::longNames);

// 56h: the file `from` takes the name `to` on the same drive, in its own
// folder or another one. As on DOS the new name must be free and a
// read-only file may be renamed. Unlike DOS 3 and later it renames files
// only: a folder moved would leave a current folder naming a path that no
// longer leads to it. Open handles to the file go on reading and writing
// it under its new name. With long names a file may also take another
// spelling of its own name ("readme.txt" to "ReadMe.txt").
uint16_t dosRenameFile(const std::string& from, const std::string& to, NameForm form = NameForm::shortNames);

// 7143h BL=04h and BL=03h: the last write time and date (pc/dos_times.h)
// of the file or folder `path` names. "." and ".." name the folder as for
// 3Bh; the root has no entry to hold a time and is "path not found", as
// for 4Eh.
uint16_t dosPathTime(const std::string& path, uint16_t& time, uint16_t& date, NameForm form = NameForm::longNames);
uint16_t dosSetPathTime(const std::string& path, uint16_t time, uint16_t date, NameForm form = NameForm::longNames);

// 7143h BL=00h and BL=01h: the attributes of the file or folder `path`
// names, the root's (10h) among them. A folder is 10h, a file 20h, with
// 01h when it may not be written: the owner's write bit of the host,
// which setting 01h takes from everyone and clearing it gives back to the
// owner. The host keeps no hidden, system or archive bit: set, they are
// let go, as the read-only bit of a folder is. A file whose bytes another
// name shares, or a disk the BIOS serves, keeps its bit
// (errorAccessDenied); so does the root, and 10h and 08h are never set.
uint16_t dosPathAttributes(const std::string& path, uint16_t& attributes, NameForm form = NameForm::longNames);
uint16_t dosSetPathAttributes(const std::string& path, uint16_t attributes, NameForm form = NameForm::longNames);

// 47h: the current folder of `driveNumber` (0 = default, 1 = A:) without
// drive and leading backslash ("" for the root), at most 63 characters.
// errorPathNotFound when a folder on the way, made current by 713Bh, has
// no 8.3 name, or the way is longer.
uint16_t dosCurrentFolder(uint8_t driveNumber, std::string& folder);
// 7147h: the same with long names, in DOS characters, '_' for each
// character they have none for; at most 259 characters.
uint16_t dosLongCurrentFolder(uint8_t driveNumber, std::string& folder);

}  // namespace pc
