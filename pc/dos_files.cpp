// Interrupt 21h functions on drives, folders and files: the registers are
// taken apart here and the work is done by the typed calls beside it.
#include "pc/dos_files.h"

#include <cstring>
#include <string>

#include "pc/dos_buffers.h"
#include "pc/dos_drives.h"
#include "pc/dos_errors.h"
#include "pc/dos_find.h"
#include "pc/dos_folders.h"
#include "pc/dos_handles.h"
#include "pc/dos_long_find.h"
#include "pc/dos_spellings.h"
#include "pc/machine.h"
#include "pc/services.h"

namespace pc {

namespace {

// The LASTDRIVE of the machine: every letter can be mapped.
constexpr uint8_t logicalDrives = dosDriveCount;
constexpr size_t currentFolderBuffer = 64;

void* bufferOf(const Regs& regs) { return bufferAt(regs.ptr, regs.ds, regs.dx); }

// Function 47h takes its buffer in DS:SI.
void* folderBufferOf(const Regs& regs) { return bufferAt(regs.ptr, regs.ds, regs.si); }

uint16_t pathOf(const Regs& regs, std::string& path) {
    return readDosText(bufferOf(regs), path) ? 0 : errorPathNotFound;
}

// Function 56h takes its new name in ES:DI.
uint16_t newNameOf(const Regs& regs, std::string& path) {
    return readDosText(bufferAt(regs.esPtr, regs.es, regs.di), path) ? 0 : errorPathNotFound;
}

uint16_t writeCurrentFolder(Regs& regs) {
    std::string folder;
    if (uint16_t error = dosCurrentFolder(regs.dl(), folder)) return error;
    void* buffer = folderBufferOf(regs);
    size_t room = dosBufferRoom(buffer, currentFolderBuffer);
    if (room < folder.size() + 1) return errorInvalidFunction;
    std::memcpy(buffer, folder.c_str(), folder.size() + 1);
    regs.ax = 0x0100;  // what MS-DOS leaves in AX
    return 0;
}

uint16_t readFile(Regs& regs) {
    void* buffer = bufferOf(regs);
    uint16_t done = 0;
    uint16_t error = dosReadFile(regs.bx, buffer, uint16_t(dosBufferRoom(buffer, regs.cx)), done);
    if (!error) regs.ax = done;
    return error;
}

uint16_t seekFile(Regs& regs) {
    uint32_t position = 0;
    uint16_t error = dosSeekFile(regs.bx, regs.al(), (uint32_t(regs.cx) << 16) | regs.dx, position);
    if (!error) {
        regs.dx = uint16_t(position >> 16);
        regs.ax = uint16_t(position);
    }
    return error;
}

// 57h: AL 00h gets the time of handle BX into CX and the date into DX,
// 01h sets them.
uint16_t fileTime(Regs& regs) {
    if (regs.al() == 0x01) return dosSetFileTime(regs.bx, regs.cx, regs.dx);
    if (regs.al() != 0x00) return errorInvalidFunction;
    uint16_t time = 0, date = 0;
    uint16_t error = dosFileTime(regs.bx, time, date);
    if (!error) {
        regs.cx = time;
        regs.dx = date;
    }
    return error;
}

bool finish(Regs& regs, uint16_t error) {
    if (error) {
        regs.ax = error;
        regs.carry = true;
    }
    return true;
}

}  // namespace

bool dosFileService(Regs& regs) {
    // A program reading a table a byte at a time seeks and reads by the
    // thousand; those two skip the path text the other functions need.
    if (regs.ah() == 0x42) return finish(regs, seekFile(regs));
    if (regs.ah() == 0x3F) return finish(regs, readFile(regs));
    std::string path;
    uint16_t error = 0;
    uint16_t handle = 0;
    switch (regs.ah()) {
    case 0x0E:  // select drive DL (0 = A:)
        setCurrentDosDrive(regs.dl());
        regs.setAl(logicalDrives);
        break;
    case 0x19:  // current drive in AL (0 = A:)
        regs.setAl(currentDosDrive());
        break;
    case 0x1A:  // transfer area DS:DX
        setDosTransferArea(bufferOf(regs), regs.ds, regs.dx);
        break;
    case 0x2F:  // transfer area into ES:BX
        regs.esPtr = dosTransferArea(regs.es, regs.bx);
        break;
    case 0x39:
        if (!(error = pathOf(regs, path))) error = dosMakeFolder(path);
        break;
    case 0x3B:
        if (!(error = pathOf(regs, path))) error = dosChangeFolder(path);
        break;
    case 0x3C:
        if (!(error = pathOf(regs, path))) error = dosCreateFile(path, regs.cx, handle);
        if (!error) regs.ax = handle;
        break;
    case 0x3D:
        if (!(error = pathOf(regs, path))) error = dosOpenFile(path, regs.al(), handle);
        if (!error) regs.ax = handle;
        break;
    case 0x3E:
        error = dosCloseFile(regs.bx);
        break;
    case 0x40: {
        void* buffer = bufferOf(regs);
        uint16_t done = 0;
        uint16_t count = regs.cx ? uint16_t(dosBufferRoom(buffer, regs.cx)) : 0;
        if (regs.cx && !count) {
            error = errorAccessDenied;
        } else {
            error = dosWriteFile(regs.bx, buffer, count, done);
        }
        if (!error) regs.ax = done;
        break;
    }
    case 0x41:
        if (!(error = pathOf(regs, path))) error = dosDeleteFile(path);
        break;
    case 0x47:
        error = writeCurrentFolder(regs);
        break;
    case 0x4E:
        if (!(error = pathOf(regs, path))) error = dosFindFirst(path, regs.cx);
        break;
    case 0x4F:
        error = dosFindNext();
        break;
    case 0x56: {
        std::string newName;
        if (!(error = pathOf(regs, path)) && !(error = newNameOf(regs, newName)))
            error = dosRenameFile(path, newName);
        break;
    }
    case 0x57:
        error = fileTime(regs);
        break;
    default:
        return false;
    }
    return finish(regs, error);
}

void resetDosFiles() {
    closeAllDosFiles();
    forgetDosSearches();
    forgetLongSearches();
    forgetLongNameMode();
    forgetHostSpellings();
    resetDosDrives();
}

}  // namespace pc
