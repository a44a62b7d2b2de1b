// The DOS calls (interrupt 21h) the programs make, one typed function each,
// so that no caller fills registers by hand. Every call that can fail
// answers DOS's error code, 0 for success, and hands its result back through
// a reference. The functions are inline and need nothing but pc/, so that
// the CD-ROM programs, which link no more than pc/, use them too.
#pragma once

#include <cstdint>

#include "pc/machine.h"

namespace dos {

// The error code of a call that failed (carry set, AX the code), 0 when it
// succeeded.
inline uint16_t errorOf(const pc::Regs& regs) { return regs.carry ? (regs.ax ? regs.ax : 0xFFFF) : 0; }

inline pc::Regs call(uint16_t ax) {
    pc::Regs regs;
    regs.ax = ax;
    pc::interrupt(0x21, regs);
    return regs;
}

inline pc::Regs pathCall(uint16_t ax, const char* path, uint16_t cx = 0) {
    pc::Regs regs;
    regs.ax = ax;
    regs.cx = cx;
    regs.ptr = const_cast<char*>(path);
    pc::interrupt(0x21, regs);
    return regs;
}

// Function 09h: `text` up to its '$'.
inline void print(const char* text) {
    pc::Regs regs;
    regs.ax = 0x0900;
    regs.ptr = const_cast<char*>(text);
    pc::interrupt(0x21, regs);
}

// Function 02h.
inline void putChar(char character) {
    pc::Regs regs;
    regs.ax = 0x0200;
    regs.setDl(uint8_t(character));
    pc::interrupt(0x21, regs);
}

// Function 08h: one key, no echo.
inline uint8_t readKey() { return call(0x0800).al(); }
// Function 01h: one key, echoed.
inline uint8_t readKeyEcho() { return call(0x0100).al(); }

// Function 4Ch. DOS does not come back from it; should a hooked DOS do
// so, the program ends anyway.
[[noreturn]] inline void exit(uint8_t code) {
    call(uint16_t(0x4C00 | code));
    pc::exitProgram(code);
}

// Function 19h: 0 = A:.
inline uint8_t currentDrive() { return call(0x1900).al(); }

// Function 47h: the current folder of `drive` (0 = default, 1 = A:) into
// `folder`, 64 bytes, without the drive and the first backslash.
inline uint16_t currentFolder(uint8_t drive, char* folder) {
    pc::Regs regs;
    regs.ax = 0x4700;
    regs.setDl(drive);
    regs.ptr = folder;
    pc::interrupt(0x21, regs);
    return errorOf(regs);
}

// Functions 39h and 41h.
inline uint16_t makeFolder(const char* path) { return errorOf(pathCall(0x3900, path)); }
inline uint16_t deleteFile(const char* path) { return errorOf(pathCall(0x4100, path)); }

// Function 56h: the file `from` takes the name `to`, on the same drive (11h
// otherwise), in its folder or another one; a name already taken is 5.
inline uint16_t renameCall(uint16_t ax, const void* from, const void* to) {
    pc::Regs regs;
    regs.ax = ax;
    regs.ptr = const_cast<void*>(from);
    regs.esPtr = const_cast<void*>(to);
    pc::interrupt(0x21, regs);
    return errorOf(regs);
}
inline uint16_t rename(const char* from, const char* to) { return renameCall(0x5600, from, to); }

// Function 3Dh with access mode `mode` (0 read, 1 write, 2 both).
inline uint16_t open(const char* path, uint8_t mode, uint16_t& handle) {
    pc::Regs regs = pathCall(uint16_t(0x3D00 | mode), path);
    handle = regs.carry ? 0 : regs.ax;
    return errorOf(regs);
}

// Function 3Ch with attributes `attributes` (0 for a normal file).
inline uint16_t create(const char* path, uint16_t attributes, uint16_t& handle) {
    pc::Regs regs = pathCall(0x3C00, path, attributes);
    handle = regs.carry ? 0 : regs.ax;
    return errorOf(regs);
}

inline pc::Regs handleCall(uint16_t ax, uint16_t handle, void* buffer, uint16_t count) {
    pc::Regs regs;
    regs.ax = ax;
    regs.bx = handle;
    regs.cx = count;
    regs.ptr = buffer;
    pc::interrupt(0x21, regs);
    return regs;
}

// Functions 3Fh and 40h: `done` is the number of bytes moved, which may be
// fewer than `count` (the file's end, a full disk).
inline uint16_t read(uint16_t handle, void* buffer, uint16_t count, uint16_t& done) {
    pc::Regs regs = handleCall(0x3F00, handle, buffer, count);
    done = regs.carry ? 0 : regs.ax;
    return errorOf(regs);
}
inline uint16_t write(uint16_t handle, const void* data, uint16_t count, uint16_t& done) {
    pc::Regs regs = handleCall(0x4000, handle, const_cast<void*>(data), count);
    done = regs.carry ? 0 : regs.ax;
    return errorOf(regs);
}

// Function 42h from the file's start.
inline uint16_t seek(uint16_t handle, uint32_t offset) {
    pc::Regs regs;
    regs.ax = 0x4200;
    regs.bx = handle;
    regs.cx = uint16_t(offset >> 16);
    regs.dx = uint16_t(offset);
    pc::interrupt(0x21, regs);
    return errorOf(regs);
}

// Function 3Eh.
inline uint16_t close(uint16_t handle) { return errorOf(handleCall(0x3E00, handle, nullptr, 0)); }

// Function 57h: the last write time and date of the file open as `handle`,
// in DOS form (time = hours*2048 + minutes*32 + seconds/2, date =
// (year-1980)*512 + month*32 + day, local time). A time set is the file's
// when it is closed, unless the program writes to the handle after it.
inline uint16_t getFileTime(uint16_t handle, uint16_t& time, uint16_t& date) {
    pc::Regs regs;
    regs.ax = 0x5700;
    regs.bx = handle;
    pc::interrupt(0x21, regs);
    time = regs.carry ? 0 : regs.cx;
    date = regs.carry ? 0 : regs.dx;
    return errorOf(regs);
}
inline uint16_t setFileTime(uint16_t handle, uint16_t time, uint16_t date) {
    pc::Regs regs;
    regs.ax = 0x5701;
    regs.bx = handle;
    regs.cx = time;
    regs.dx = date;
    pc::interrupt(0x21, regs);
    return errorOf(regs);
}

// Function 7143h, BL=03h: the last write time and date of the file or
// folder `path`, as for setFileTime. A DOS without long-file-name
// functions answers 7100h.
inline uint16_t setPathTime(const void* path, uint16_t time, uint16_t date) {
    pc::Regs regs;
    regs.ax = 0x7143;
    regs.bx = 0x03;
    regs.cx = time;
    regs.di = date;
    regs.ptr = const_cast<void*>(path);
    pc::interrupt(0x21, regs);
    return errorOf(regs);
}

// The long-file-name functions of DOS 7 (function 71h) and the FAT32+
// 64-bit seek. A DOS without them answers 7100h with the carry set to
// every one; `path` is in DOS characters, or UTF-16 while the machine's
// name mode says so (setNameMode).

// 71A0h: the flags of the file system of the drive whose root is `root`
// ("C:\"); bit 14 (4000h) says that it takes the functions below.
inline uint16_t volumeFlags(const char* root, uint16_t& flags) {
    char system[32] = {};
    pc::Regs regs;
    regs.ax = 0x71A0;
    regs.cx = sizeof system;
    regs.ptr = const_cast<char*>(root);
    regs.esPtr = system;
    pc::interrupt(0x21, regs);
    flags = regs.carry ? 0 : regs.bx;
    return errorOf(regs);
}

// 716Ch: opens or creates `path`. `mode` as for function 3Dh, with 1000h
// for a file that may grow past 4 GiB - 1; `action` bit 0 opens an
// existing file, bit 1 cuts it to 0 bytes, bit 4 creates a missing one.
constexpr uint16_t openExisting = 0x01;
constexpr uint16_t truncateExisting = 0x02;
constexpr uint16_t createMissing = 0x10;
constexpr uint16_t extendedSize = 0x1000;
inline uint16_t openLong(const void* path, uint16_t mode, uint16_t action, uint16_t& handle) {
    pc::Regs regs;
    regs.ax = 0x716C;
    regs.bx = mode;
    regs.cx = 0;
    regs.dx = action;
    regs.ptr = const_cast<void*>(path);
    pc::interrupt(0x21, regs);
    handle = regs.carry ? 0 : regs.ax;
    return errorOf(regs);
}

// 7139h make folder, 7141h delete file (no wildcards).
inline uint16_t makeFolderLong(const void* path) {
    pc::Regs regs;
    regs.ax = 0x7139;
    regs.ptr = const_cast<void*>(path);
    pc::interrupt(0x21, regs);
    return errorOf(regs);
}
inline uint16_t deleteFileLong(const void* path) {
    pc::Regs regs;
    regs.ax = 0x7141;
    regs.si = 0;
    regs.ptr = const_cast<void*>(path);
    pc::interrupt(0x21, regs);
    return errorOf(regs);
}

// 7143h, BL=00h: the attributes of the file or folder `path`.
inline uint16_t attributesLong(const void* path, uint16_t& attributes) {
    pc::Regs regs;
    regs.ax = 0x7143;
    regs.bx = 0x00;
    regs.ptr = const_cast<void*>(path);
    pc::interrupt(0x21, regs);
    attributes = regs.carry ? 0 : regs.cx;
    return errorOf(regs);
}

// 7156h: as function 56h.
inline uint16_t renameLong(const void* from, const void* to) { return renameCall(0x7156, from, to); }

// 7142h: the file position of `handle` set to `position` from the file's
// start, 64 bits wide.
inline uint16_t seekLong(uint16_t handle, uint64_t position) {
    int64_t offset = int64_t(position);
    pc::Regs regs;
    regs.ax = 0x7142;
    regs.bx = handle;
    regs.cx = 0;
    regs.ptr = &offset;
    pc::interrupt(0x21, regs);
    return errorOf(regs);
}

// 71F0h, the machine's own: with `unicode` 1 every path the functions
// above take is UTF-16LE, ended by a 0000h unit, so that a name keeps
// characters DOS has none for; 0 goes back to DOS characters. A DOS that
// has no such mode answers 7100h.
inline uint16_t setNameMode(uint8_t unicode) {
    pc::Regs regs;
    regs.ax = 0x71F0;
    regs.setBl(unicode);
    pc::interrupt(0x21, regs);
    return errorOf(regs);
}

// Function 1Ah: where find first and find next put what they find.
inline void setTransferArea(void* area) {
    pc::Regs regs;
    regs.ax = 0x1A00;
    regs.ptr = area;
    pc::interrupt(0x21, regs);
}

// Functions 4Eh and 4Fh: the entries matching `pattern` with attributes
// among `attributes`, into the transfer area.
inline uint16_t findFirst(const char* pattern, uint16_t attributes) {
    return errorOf(pathCall(0x4E00, pattern, attributes));
}
inline uint16_t findNext() { return errorOf(call(0x4F00)); }

// Functions 35h and 25h: interrupt vector `number` as a far address
// (segment in the high word).
inline uint32_t getVector(uint8_t number) {
    pc::Regs regs = call(uint16_t(0x3500 | number));
    return pc::makeFar(regs.es, regs.bx);
}
inline void setVector(uint8_t number, uint32_t vector) {
    pc::Regs regs;
    regs.ax = uint16_t(0x2500 | number);
    regs.ds = uint16_t(vector >> 16);
    regs.dx = uint16_t(vector);
    pc::interrupt(0x21, regs);
}

}  // namespace dos
