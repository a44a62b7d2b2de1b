/*
 * Forwards console calls to the DOS layer. getch and putch flush stdio first; the dos* functions
 * do not, so printf text may still be buffered.
 */
#include "cdtools/dos_console.h"

#include <cstdio>
#include <cstdlib>

#include "base/dos_calls.h"

int getch() {
    std::fflush(stdout);
    return dos::readKey();
}

void putch(int character) {
    std::fflush(stdout);
    dosPutChar(char(character));
}

void dosPrint(const char* text) { dos::print(text); }

void dosPutChar(char character) { dos::putChar(character); }

uint8_t dosReadKeyEcho() { return dos::readKeyEcho(); }

void dosTerminate(uint8_t exitCode) { dos::exit(exitCode); }
