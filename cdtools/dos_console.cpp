#include "cdtools/dos_console.h"

#include <cstdio>
#include <cstdlib>

#include "pc/machine.h"

int getch() {
    std::fflush(stdout);
    pc::Regs regs;
    regs.setAh(0x08);
    pc::interrupt(0x21, regs);
    return regs.al();
}

void putch(int character) {
    std::fflush(stdout);
    dosPutChar(char(character));
}

void dosPrint(const char* text) {
    pc::Regs regs;
    regs.setAh(0x09);
    regs.ptr = const_cast<char*>(text);
    pc::interrupt(0x21, regs);
}

void dosPutChar(char character) {
    pc::Regs regs;
    regs.setAh(0x02);
    regs.setDl(uint8_t(character));
    pc::interrupt(0x21, regs);
}

uint8_t dosReadKeyEcho() {
    pc::Regs regs;
    regs.setAh(0x01);
    pc::interrupt(0x21, regs);
    return regs.al();
}

void dosTerminate(uint8_t exitCode) {
    pc::Regs regs;
    regs.ax = uint16_t(0x4C00 | exitCode);
    pc::interrupt(0x21, regs);
    // DOS does not come back from 4Ch; should a hooked DOS do so, end anyway.
    pc::exitProgram(exitCode);
}
