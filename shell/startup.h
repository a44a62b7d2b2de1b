// Quarrik's start-up, command line and shutdown.
#pragma once

#include <cstdint>

// Saved interrupt 24h vector, restored at every way out after it was saved.
extern uint32_t oldCriticalHandler;
// Letters DOS serves: bit n is letter n (bit 0 = A:).
extern uint32_t dosDriveMask;

// 1: go on to the main screen; 0: end the program.
int parseCommandLine(int argc, char** argv);
void hookCriticalError();
void restoreCriticalError();
void buildDosDriveMask();
// Opens Unicode.dat in the current folder into unicodeHandle (0 without it).
void openUnicodeTable();
void shutdown();

// The whole run, from the F1 hook to the end; the exit code (always 0).
int runQuarrik(int argc, char** argv);

// Prints "$"-terminated text through DOS function 09h.
void printDos(const char* text);
