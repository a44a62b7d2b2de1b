#include "base/dos_calls.h"
#include "pc/machine.h"
#include "shell/startup.h"

uint32_t oldCriticalHandler = 0;

namespace {

// Fail every critical error, so that a DOS call on a drive without media
// returns an error instead of asking the user to abort, retry or fail.
void criticalHandler(pc::Regs& regs) { regs.setAl(3); }

constexpr uint8_t criticalErrorVector = 0x24;

void setCriticalVector(uint32_t vector) { dos::setVector(criticalErrorVector, vector); }

bool hooked = false;

}  // namespace

void hookCriticalError() {
    oldCriticalHandler = dos::getVector(criticalErrorVector);
    hooked = true;
    setCriticalVector(pc::farEntry(criticalHandler));
}

void restoreCriticalError() {
    if (!hooked) return;
    setCriticalVector(oldCriticalHandler);
}
