// Interrupt 21h function 71h, the long-file-name functions of DOS 7 and
// the 64-bit seek of the FAT32+ DOSes, on the host-folder drives: the
// registers are taken apart here and the work is done by the typed calls
// beside it. The machine offers the ones its programs use; every other
// one, and every one on a drive given as ",short", answers as a DOS
// without long names answers them all (AX = 7100h, carry set), so that a
// program falls back on the plain call.
//
// Names: long names in DOS characters (code page 437), which reach the
// host as UTF-8 (pc/name_text.h) under the rules of pc/long_names.h.
// Function 71F0h is the machine's own (a plain DOS answers it 7100h too):
//   AX = 71F0h, BL = 01h: from now on every path or name the functions
//     below take (716Ch DS:SI; 7139h, 713Ah, 713Bh, 7141h, 7143h, 714Eh
//     DS:DX; 7156h DS:DX and ES:DI) is UTF-16LE ending in a 0000h unit,
//     "C:\" and the separators too, so that a name keeps characters code
//     page 437 has none for; its host name is its UTF-8. A surrogate
//     without its partner is refused as a name DOS refuses.
//   AX = 71F0h, BL = 00h: back to DOS characters, as at the start.
//   Returns AX = 0, carry clear; BL above 01h is errorInvalidFunction. What
//   the functions give (714Eh/714Fh find data, 7147h) stays in DOS
//   characters, and 71A0h takes its root in DOS characters, in both modes;
//   the functions of every DOS (3Ch, 3Dh, 4Eh ...) never see the mode.
#include <algorithm>
#include <cstring>
#include <string>

#include "pc/dos_buffers.h"
#include "pc/dos_drives.h"
#include "pc/dos_errors.h"
#include "pc/dos_folders.h"
#include "pc/dos_handles.h"
#include "pc/dos_long_find.h"
#include "pc/long_names.h"
#include "pc/machine.h"
#include "pc/name_text.h"
#include "pc/services.h"

namespace pc {

namespace {

bool utf16Names = false;

void* dsDx(const Regs& regs) { return bufferAt(regs.ptr, regs.ds, regs.dx); }
void* dsSi(const Regs& regs) { return bufferAt(regs.ptr, regs.ds, regs.si); }
void* esDi(const Regs& regs) { return bufferAt(regs.esPtr, regs.es, regs.di); }

// The path at `buffer` as the name mode has it, as UTF-8. Longer than a
// path may be, with no terminator in reach, or with a lone surrogate:
// errorPathNotFound.
uint16_t readLongPath(const void* buffer, std::string& path) {
    const auto* bytes = static_cast<const uint8_t*>(buffer);
    if (!utf16Names) {
        size_t room = dosBufferRoom(buffer, maxLongPath);
        const void* end = room ? std::memchr(bytes, 0, room) : nullptr;
        if (!end) return errorPathNotFound;
        path = utf8FromDos(std::string_view(static_cast<const char*>(buffer),
                                            size_t(static_cast<const uint8_t*>(end) - bytes)));
        return 0;
    }
    size_t room = dosBufferRoom(buffer, 2 * maxLongPath) / 2;
    uint16_t units[maxLongPath];
    for (size_t i = 0; i < room; ++i) {
        units[i] = uint16_t(bytes[2 * i] | (bytes[2 * i + 1] << 8));
        if (units[i] == 0) return utf8FromUtf16(units, i, path) ? 0 : errorPathNotFound;
    }
    return errorPathNotFound;
}

// 7143h: a file's or folder's attributes (BL 00h get into CX, 01h set
// from CX) or last write time and date (BL 04h get into CX and DI, 03h
// set from them) by the path at DS:DX.
uint16_t extendedAttributes(Regs& regs) {
    uint8_t what = regs.bl();
    if (what != 0x00 && what != 0x01 && what != 0x03 && what != 0x04) return errorInvalidFunction;
    std::string path;
    if (uint16_t error = readLongPath(dsDx(regs), path)) return error;
    if (what == 0x01) return dosSetPathAttributes(path, regs.cx);
    if (what == 0x03) return dosSetPathTime(path, regs.cx, regs.di);
    if (what == 0x00) {
        uint16_t attributes = 0;
        uint16_t error = dosPathAttributes(path, attributes);
        if (!error) regs.cx = attributes;
        return error;
    }
    uint16_t time = 0, date = 0;
    uint16_t error = dosPathTime(path, time, date);
    if (!error) {
        regs.cx = time;
        regs.di = date;
    }
    return error;
}

// 716Ch: BX mode, CX attributes, DX action, DS:SI the name; AX the handle
// and CX the action taken.
uint16_t openOrCreate(Regs& regs) {
    std::string path;
    if (uint16_t error = readLongPath(dsSi(regs), path)) return error;
    uint16_t handle = 0, taken = 0;
    uint16_t error = dosOpenLong(path, regs.bx, regs.cx, regs.dx, handle, taken);
    if (!error) {
        regs.ax = handle;
        regs.cx = taken;
    }
    return error;
}

// 7142h: BX handle, CL origin, DS:DX the signed 64-bit offset, which is
// replaced by the new position.
uint16_t seek(Regs& regs) {
    auto* at = static_cast<uint8_t*>(dsDx(regs));
    if (dosBufferRoom(at, 8) < 8) return errorInvalidFunction;
    uint64_t offset = 0;
    for (int i = 7; i >= 0; --i) offset = (offset << 8) | at[i];
    uint64_t position = 0;
    uint16_t error = dosSeekLong(regs.bx, regs.cl(), int64_t(offset), position);
    if (!error) {
        for (int i = 0; i < 8; ++i) at[i] = uint8_t(position >> (8 * i));
    }
    return error;
}

// 7147h: DL the drive (0 = default), DS:SI the 260-byte buffer.
uint16_t currentFolder(Regs& regs) {
    std::string folder;
    if (uint16_t error = dosLongCurrentFolder(regs.dl(), folder)) return error;
    void* buffer = dsSi(regs);
    if (dosBufferRoom(buffer, maxLongPath) < folder.size() + 1) return errorInvalidFunction;
    std::memcpy(buffer, folder.c_str(), folder.size() + 1);
    return 0;
}

// 714Eh: CL allowed and CH required attributes, SI the date format, DS:DX
// the pattern, ES:DI the find data; AX the search handle, CX the
// conversion flags. 714Fh: BX the handle instead of the pattern.
uint16_t findFirst(Regs& regs) {
    std::string pattern;
    if (uint16_t error = readLongPath(dsDx(regs), pattern)) return error;
    uint16_t handle = 0, conversion = 0;
    uint16_t error = dosLongFindFirst(pattern, regs.cl(), regs.ch(), regs.si, esDi(regs), handle, conversion);
    if (!error) {
        regs.ax = handle;
        regs.cx = conversion;
    }
    return error;
}

uint16_t findNext(Regs& regs) {
    uint16_t conversion = 0;
    uint16_t error = dosLongFindNext(regs.bx, regs.si, esDi(regs), conversion);
    if (!error) regs.cx = conversion;
    return error;
}

// 71A0h: DS:DX the root ("C:\"), ES:DI a buffer of CX bytes for the name
// of the file system. BX its flags: 4000h the long-name functions, 0004h
// Unicode names on the disk (UTF-8 here), 0002h letter case kept; 0001h,
// a search that tells cases apart, stays clear. CX the longest name, DX
// the longest path.
uint16_t volumeInformation(Regs& regs) {
    constexpr uint16_t longNameFunctions = 0x4000, unicodeNames = 0x0004, casePreserved = 0x0002;
    std::string root;
    if (!readDosText(dsDx(regs), root)) return errorPathNotFound;
    if (root.size() != 3 || root[1] != ':' || (root[2] != '\\' && root[2] != '/')) return errorPathNotFound;
    char letter = root[0];
    if (letter >= 'a' && letter <= 'z') letter = char(letter - 'a' + 'A');
    if (letter < 'A' || letter > 'Z') return errorPathNotFound;
    uint8_t index = uint8_t(letter - 'A');
    const DosDrive* drive = dosDrive(index);
    if (drive && drive->shortNames) return errorNoLongNames;
    if (uint16_t error = useDosDrive(index)) return error;
    // What a FAT32 drive of DOS 7 calls itself; a name cut to the buffer
    // given is still NUL-terminated.
    static const char system[] = "FAT32";
    void* buffer = esDi(regs);
    size_t room = dosBufferRoom(buffer, regs.cx);
    if (room > 0) {
        size_t length = std::min(room - 1, sizeof system - 1);
        std::memcpy(buffer, system, length);
        static_cast<char*>(buffer)[length] = 0;
    }
    regs.bx = longNameFunctions | unicodeNames | casePreserved;
    regs.cx = uint16_t(maxLongNameUnits);
    regs.dx = uint16_t(maxLongPath);
    return 0;
}

uint16_t nameMode(Regs& regs) {
    if (regs.bl() > 1) return errorInvalidFunction;
    utf16Names = regs.bl() == 1;
    regs.ax = 0;
    return 0;
}

// Takes the path at DS:DX and gives it to `call`.
template <typename Call>
uint16_t onPath(const Regs& regs, Call call) {
    std::string path;
    if (uint16_t error = readLongPath(dsDx(regs), path)) return error;
    return call(path);
}

}  // namespace

void dosLongNameService(Regs& regs) {
    uint16_t error = 0;
    switch (regs.al()) {
    case 0x39:
        error = onPath(regs, [](const std::string& path) { return dosMakeFolder(path, NameForm::longNames); });
        break;
    case 0x3A:
        error = onPath(regs, [](const std::string& path) { return dosRemoveFolder(path, NameForm::longNames); });
        break;
    case 0x3B:
        error = onPath(regs, [](const std::string& path) { return dosChangeFolder(path, NameForm::longNames); });
        break;
    case 0x41:
        // SI = 1 asks for wildcards, which the machine does not take: such
        // a name is refused as any name with '*' or '?' is.
        error = onPath(regs, [](const std::string& path) { return dosDeleteFile(path, NameForm::longNames); });
        break;
    case 0x42:
        error = seek(regs);
        break;
    case 0x43:
        error = extendedAttributes(regs);
        break;
    case 0x47:
        error = currentFolder(regs);
        break;
    case 0x4E:
        error = findFirst(regs);
        break;
    case 0x4F:
        error = findNext(regs);
        break;
    case 0x56: {
        std::string to;
        if (!(error = readLongPath(esDi(regs), to))) {
            error = onPath(regs, [&](const std::string& from) {
                return dosRenameFile(from, to, NameForm::longNames);
            });
        }
        break;
    }
    case 0x6C:
        error = openOrCreate(regs);
        break;
    case 0xA0:
        error = volumeInformation(regs);
        break;
    case 0xA1:
        error = dosLongFindClose(regs.bx);
        break;
    case 0xF0:
        error = nameMode(regs);
        break;
    default:
        // DOS leaves AL 00h for a function it does not know; a program sets
        // the carry before the call and finds 7100h and the carry after it.
        error = errorNoLongNames;
        break;
    }
    regs.carry = false;
    if (error) {
        regs.ax = error;
        regs.carry = true;
    }
}

void forgetLongNameMode() { utf16Names = false; }

}  // namespace pc

