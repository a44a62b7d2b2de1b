// Placeholder until the keyboard and terminal land: no keys ever arrive.
#include "pc/host_options.h"
#include "pc/machine.h"
#include "pc/services.h"

namespace pc {

void keyboardService(Regs& regs) {
    switch (regs.ah()) {
    case 0x00: exitProgram(3);
    case 0x01: regs.carry = false; break;
    default: break;
    }
}

bool applyKeysOption(const char*, std::string& error) {
    error = "--keys is not available yet";
    return false;
}

bool applyScreenOption(const char*, std::string& error) {
    error = "--screen is not available yet";
    return false;
}

}  // namespace pc
