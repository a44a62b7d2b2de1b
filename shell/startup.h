// Quarrik's start-up, command line and shutdown.
#pragma once

#include <cstdint>

// Saved interrupt 24h vector, restored at every way out after it was saved.
extern uint32_t oldCriticalHandler;

// Quarrik's exit codes besides outOfMemoryExit (base/memory.h) and the
// machine's own (2 a bad host option, 3 a key script used up): a run that
// could not do what it was asked ends with one of these.
constexpr int dumpNotWrittenExit = 4;
constexpr int tooManyPartitionsExit = 5;

// 1: go on to the main screen; 0: end the program, with `exitCode`.
int parseCommandLine(int argc, char** argv, int& exitCode);
void hookCriticalError();
void restoreCriticalError();
// Opens Unicode.dat in the current folder into unicodeHandle: 0 without
// it, and for a file that is not the table's size.
void openUnicodeTable();
void shutdown();

// The whole run, from the F1 hook to the end; the exit code.
int runQuarrik(int argc, char** argv);

// Prints "$"-terminated text through DOS function 09h.
void printDos(const char* text);
