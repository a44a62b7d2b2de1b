// cdunlock and cdlock: they count the drives and get the device list from
// the CD-ROM extensions, then call the chosen driver's strategy and
// interrupt routines themselves.
#pragma once

#include <cstdint>

// `lockFlag` 0 unlocks, 1 locks; the messages are '$'-terminated. Ends the
// program.
[[noreturn]] void runDoorProgram(uint8_t lockFlag, const char* successMessage,
                                 const char* failureMessage);
