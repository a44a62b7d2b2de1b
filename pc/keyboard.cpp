// Interrupt 16h: keys come from the key script when one was given, else
// from the terminal, which starts with the first keyboard call.
#include <unistd.h>

#include <cstdio>

#include "pc/key_script.h"
#include "pc/machine.h"
#include "pc/services.h"
#include "pc/terminal.h"

namespace pc {

namespace {

void needTerminal() {
    if (terminalActive() || startTerminal()) return;
    std::fprintf(stderr,
                 "%s: standard input is not a terminal; give the keys with --keys SCRIPT\n",
                 program_invocation_short_name);
    exitProgram(2);
}

uint16_t waitForKey() {
    if (keyScriptActive()) {
        uint16_t code = 0;
        if (nextScriptedKey(code)) return code;
        std::fprintf(stderr, "%s: the key script is used up\n", program_invocation_short_name);
        exitProgram(3);
    }
    needTerminal();
    return waitTerminalKey();
}

bool keyWaiting(uint16_t& code) {
    if (keyScriptActive()) return peekScriptedKey(code);
    needTerminal();
    return peekTerminalKey(code);
}

}  // namespace

void keyboardService(Regs& regs) {
    switch (regs.ah()) {
    case 0x00:  // wait for a key: AH scan code, AL character
        regs.ax = waitForKey();
        break;
    case 0x01: {  // is a key waiting? ZF clear and AX the key if so
        uint16_t code = 0;
        regs.zero = !keyWaiting(code);
        if (!regs.zero) regs.ax = code;
        break;
    }
    default:
        break;
    }
}

}  // namespace pc
