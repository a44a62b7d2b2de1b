#include "pc/dos.h"

#include <cstring>
#include <string>

#include "pc/console.h"
#include "pc/machine.h"
#include "pc/services.h"

namespace pc {

namespace {

int promptsShown = 0;

uint32_t readVector(uint8_t number) {
    const uint8_t* slot = memory() + 4u * number;
    uint16_t offset = uint16_t(slot[0] | (slot[1] << 8));
    uint16_t segment = uint16_t(slot[2] | (slot[3] << 8));
    return makeFar(segment, offset);
}

void writeVector(uint8_t number, uint16_t segment, uint16_t offset) {
    uint8_t* slot = memory() + 4u * number;
    slot[0] = uint8_t(offset);
    slot[1] = uint8_t(offset >> 8);
    slot[2] = uint8_t(segment);
    slot[3] = uint8_t(segment >> 8);
}

// COMMAND.COM's handler: it would wait for the user's answer. Nobody is
// there to give one, so the prompt is shown and the call failed.
void dosCriticalHandler(Regs& regs) {
    ++promptsShown;
    std::string text = "\r\nNot ready reading drive ";
    text += char('A' + (regs.ah() & 0x80 ? 0 : regs.al()));
    text += "\r\nAbort, Retry, Fail?";
    consoleWrite(text.data(), text.size());
    regs.setAl(criticalFail);
}

void startDos() {
    static bool started = false;
    if (started) return;
    started = true;
    uint32_t handler = farEntry(dosCriticalHandler);
    writeVector(0x24, uint16_t(handler >> 16), uint16_t(handler));
}

}  // namespace

int criticalPromptsShown() { return promptsShown; }

uint8_t raiseCriticalError(uint8_t drive, uint16_t errorCode) {
    startDos();
    uint32_t vector = readVector(0x24);
    Regs regs;
    regs.ax = drive;  // AH bit 7 clear: a disk error; AL: the drive
    regs.di = errorCode;
    if (!farCall(uint16_t(vector >> 16), uint16_t(vector), regs)) return criticalFail;
    return regs.al();
}

void dosService(Regs& regs) {
    startDos();
    regs.carry = false;
    switch (regs.ah()) {
    case 0x02: {  // character output
        char c = char(regs.dl());
        consoleWrite(&c, 1);
        break;
    }
    case 0x01: {  // character input with echo
        char c = char(consoleReadChar());
        consoleWrite(&c, 1);
        regs.setAl(uint8_t(c));
        break;
    }
    case 0x07:  // character input without echo
    case 0x08:
        regs.setAl(consoleReadChar());
        break;
    case 0x09: {  // string output up to '$'
        const char* text = static_cast<const char*>(regs.ptr);
        if (!text) break;
        const char* end = static_cast<const char*>(std::memchr(text, '$', 0x10000));
        consoleWrite(text, end ? size_t(end - text) : std::strlen(text));
        regs.setAl('$');
        break;
    }
    case 0x25:  // set interrupt vector AL to DS:DX
        writeVector(regs.al(), regs.ds, regs.dx);
        break;
    case 0x30:  // DOS version 6.22
        regs.ax = 0x1606;
        regs.bx = 0;
        regs.cx = 0;
        break;
    case 0x35: {  // get interrupt vector AL into ES:BX
        uint32_t vector = readVector(regs.al());
        regs.es = uint16_t(vector >> 16);
        regs.bx = uint16_t(vector);
        break;
    }
    case 0x71:  // the long-file-name functions of DOS 7
        dosLongNameService(regs);
        break;
    case 0x4C:  // end the program with exit code AL
        exitProgram(regs.al());
    default:
        if (!dosFileService(regs)) {
            regs.ax = 0x0001;  // invalid function
            regs.carry = true;
        }
        break;
    }
}

}  // namespace pc
