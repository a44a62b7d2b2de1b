// DOS's side of a critical error, shared by the console and file services.
#pragma once

#include <cstdint>

namespace pc {

// Critical-error actions an interrupt 24h handler returns in AL.
enum CriticalAction : uint8_t { criticalIgnore = 0, criticalRetry = 1, criticalAbort = 2, criticalFail = 3 };

// Calls whatever the interrupt 24h vector points at, as DOS does when a
// drive is not ready. AH bit 7 clear: a disk error on drive `drive`
// (0 = A:); DI = the error code (2 = drive not ready). With DOS's own
// handler in place the user would be asked "Abort, Retry, Fail?"; the
// prompt is written to the console and counted, and the call fails.
uint8_t raiseCriticalError(uint8_t drive, uint16_t errorCode);
int criticalPromptsShown();

// DOS error code a call returns after its critical error was failed.
constexpr uint16_t errorFailOnInt24 = 0x53;

}  // namespace pc
