#include <array>

#include "pc/machine.h"
#include "pc/services.h"

namespace pc {

namespace {

std::array<InterruptHandler, 256>& hooks() {
    static std::array<InterruptHandler, 256> table;
    return table;
}

// Which numbers have a handler, so that the machine's own services are
// reached without a look at the table of functions (a constant zero
// table needs no construction, whenever the first call comes).
bool hooked[256];

}  // namespace

InterruptHandler hookInterrupt(uint8_t number, InterruptHandler handler) {
    InterruptHandler previous = std::move(hooks()[number]);
    hooks()[number] = std::move(handler);
    hooked[number] = bool(hooks()[number]);
    return previous;
}

void interrupt(uint8_t number, Regs& regs) {
    if (hooked[number]) {
        hooks()[number](regs);
        return;
    }
    switch (number) {
    case 0x10: videoService(regs); break;
    case 0x13: diskService(regs); break;
    case 0x16: keyboardService(regs); break;
    case 0x21: dosService(regs); break;
    case 0x2F: multiplexService(regs); break;
    default: regs.carry = true; break;
    }
}

}  // namespace pc
