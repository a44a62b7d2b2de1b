// Interrupt 21h function 71h, the long-file-name functions of DOS 7. The
// machine offers the ones its programs use; every other one answers as a
// DOS without long names answers them all, so that a program falls back
// on the plain call.
#include <string>

#include "pc/dos_buffers.h"
#include "pc/dos_errors.h"
#include "pc/dos_folders.h"
#include "pc/machine.h"
#include "pc/services.h"

namespace pc {

namespace {

// 7143h: a file's or folder's attributes and times by the path at DS:DX;
// BL says which.
uint16_t extendedAttributes(Regs& regs) {
    if (regs.bl() != 0x03 && regs.bl() != 0x04) return errorInvalidFunction;
    std::string path;
    if (!readDosText(bufferAt(regs.ptr, regs.ds, regs.dx), path)) return errorPathNotFound;
    if (regs.bl() == 0x03) return dosSetPathTime(path, regs.cx, regs.di);  // last write time CX, date DI
    uint16_t time = 0, date = 0;
    uint16_t error = dosPathTime(path, time, date);
    if (!error) {
        regs.cx = time;
        regs.di = date;
    }
    return error;
}

}  // namespace

void dosLongNameService(Regs& regs) {
    uint16_t error = 0;
    switch (regs.al()) {
    case 0x43:
        error = extendedAttributes(regs);
        break;
    default:
        // DOS leaves AL 00h for a function it does not know; a program sets
        // the carry before the call and finds 7100h and the carry after it.
        regs.ax = 0x7100;
        regs.carry = true;
        return;
    }
    if (error) {
        regs.ax = error;
        regs.carry = true;
    }
}

}  // namespace pc
