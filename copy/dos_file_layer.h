// Quarrik's writing side: the few DOS calls that create files and folders,
// list folders and test paths, each answering true for success (and the
// DOS error of a failure kept for lastFileError), and text helpers for
// paths. Paths are DOS paths in the DOS
// character set ("C:\FOLDER\FILE.TXT").
#pragma once

#include <cstdint>

#include "base/string.h"

// How the paths this layer takes are spelled, and which DOS functions
// take them. Outside a copy it is shortNames.
enum class PathForm : uint8_t {
    shortNames,  // DOS characters, 8.3 names: the functions every DOS has
    longNames,   // DOS characters, long names: the long-file-name functions of DOS 7
    unicode,     // UTF-8, long names in every character: those functions, given UTF-16 names
};
void setPathForm(PathForm form);
PathForm pathForm();
// The richest form the drive of `path` ("G:\...", DOS characters) takes.
PathForm pathFormFor(const String& path);

// The transfer area of find first / find next: attribute at 21, time at
// 22, date at 24, size at 26, the NUL-terminated name at 30. All zero
// after a find call failed, so an empty name ends a listing.
constexpr uint16_t findRecordBytes = 43;
extern uint8_t findBuffer[findRecordBytes];

// "\" and the current folder of `drive` (0 = default, 1 = A:), without the
// letter; the empty String for the root and for a drive DOS refuses.
String currentFolder(uint8_t drive);

bool makeFolder(String path);  // true when made

// Starts listing the folder `folder` ("C:" or "C:\" for a root): true when
// an entry was found. `findNext` then gives that entry's name and attribute
// and looks for the one after it; the empty String ends the listing.
bool findFirst(String folder);
String findNext(uint8_t& attribute);

bool folderExists(String path);  // true unless DOS says the path is not found
bool fileExists(String path);    // true when the file opens for reading

// A new, empty file with normal attributes (an existing one is cut to 0
// bytes); the handle, 0 on failure. `large`: the file may grow to 4 GiB
// and more, which only the long-name forms can make.
uint16_t createFile(String path, bool large = false);
// As createFile, but only where no file of that name is there: in the
// long-name forms one call both looks and makes (716Ch, create only);
// 0 in the 8.3 form, which has no such call, and when the name is taken
// or refused (lastFileError() says which).
uint16_t createNewFile(String path, bool large = false);
// The file position of `handle` moved to `position` from the start, past
// the end too: what lies between reads as zeros, and a host keeps no
// blocks for it. A write of 0 bytes then makes the file end there. True
// when done; positions past 4 GiB - 1 need a long-name form.
bool seekTo(uint16_t handle, uint64_t position);
// True when all `count` bytes were written; false on an error or a short
// write (a full disk).
bool writeFile(uint16_t handle, const void* data, uint16_t count);
void closeHandle(uint16_t handle);
bool deleteFile(String path);  // true when deleted
// A file renamed, on its drive: true when done; false when it failed (a
// file of the new name exists, the old one does not, two drives).
bool renameFile(String from, String to);

// The DOS error code of this layer's last failed call (createFile, seekTo,
// writeFile, deleteFile, renameFile, makeFolder), 0 after one that
// succeeded; a write DOS took only part of (a full disk) gives
// diskFullError.
constexpr uint16_t diskFullError = 0x27;
uint16_t lastFileError();

// The last write time and date in DOS form (local time, seconds in
// two-second steps), as the file's or folder's source had them; true
// when set. A file's is set after its last write and before its handle is
// closed: a write after it gives the file the write's time. A folder's
// takes effect at once and moves with every entry made in it, so it is
// set once the folder is filled. A DOS without long-file-name functions
// has no call for a folder's time: setPathTime then answers false and
// changes nothing.
bool setFileTime(uint16_t handle, uint16_t time, uint16_t date);
bool setPathTime(String path, uint16_t time, uint16_t date);

bool isPlainAscii(String text);  // true when no byte is above 7Fh

// `path` when it fits `width`; else its drive letter and colon, "..." and
// its last width - 5 characters, `width` in all.
String shortenPath(String path, uint16_t width);

// `path` one level up: the last backslash and what follows it go. A path
// without a backslash is a root already and stays.
void dropLastComponent(String& path);
