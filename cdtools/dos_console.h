// Console calls of the four programs: the C runtime's direct console
// routines and the DOS console functions.
#pragma once

#include <cstdint>

// One key from the console without echo (DOS function 08h). Standard
// output is flushed first, so that a question printed with printf is
// on the screen while the program waits.
int getch();
// One character straight to the console (DOS function 02h), after what
// printf has buffered.
void putch(int character);

// DOS function 09h: `text` up to its '$'.
void dosPrint(const char* text);
// DOS function 02h.
void dosPutChar(char character);
// DOS function 01h: one key, echoed.
uint8_t dosReadKeyEcho();
// DOS function 4Ch.
[[noreturn]] void dosTerminate(uint8_t exitCode);

// The key DOS gives at the end of redirected input, Ctrl+Z.
constexpr uint8_t keyEndOfInput = 0x1A;
