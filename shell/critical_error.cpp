#include "pc/machine.h"
#include "shell/startup.h"

uint32_t oldCriticalHandler = 0;

namespace {

// Fail every critical error, so that a DOS call on a drive without media
// returns an error instead of asking the user to abort, retry or fail.
void criticalHandler(pc::Regs& regs) { regs.setAl(3); }

void setCriticalVector(uint32_t vector) {
    pc::Regs regs;
    regs.ax = 0x2524;
    regs.ds = uint16_t(vector >> 16);
    regs.dx = uint16_t(vector);
    pc::interrupt(0x21, regs);
}

bool hooked = false;

}  // namespace

void hookCriticalError() {
    pc::Regs regs;
    regs.ax = 0x3524;
    pc::interrupt(0x21, regs);
    oldCriticalHandler = pc::makeFar(regs.es, regs.bx);
    hooked = true;
    setCriticalVector(pc::farEntry(criticalHandler));
}

void restoreCriticalError() {
    if (!hooked) return;
    setCriticalVector(oldCriticalHandler);
}
