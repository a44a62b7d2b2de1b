// The input is a key script as --keys takes it. A script that parses
// gives only keys a keyboard has (no code 0), and the keyboard, switched
// to it, hands out the same codes in the same order through interrupt
// 16h; a script that does not parse says why.
#include <string>
#include <vector>

#include "pc/key_script.h"
#include "pc/machine.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<pc::ScriptedKey> keys;
    std::string error;
    if (!pc::parseKeyScript(text, keys, error)) {
        if (error.empty()) __builtin_trap();
        return 0;
    }
    for (const pc::ScriptedKey& key : keys)
        if (key.code == 0) __builtin_trap();
    pc::setKeyScript(keys);
    for (const pc::ScriptedKey& key : keys) {
        pc::Regs check;
        check.ax = 0x0100;
        pc::interrupt(0x16, check);
        // Function 01h sees a busy key at the head and nothing else.
        if (check.zero == key.busy) __builtin_trap();
        if (key.busy && check.ax != key.code) __builtin_trap();
        pc::Regs read;
        read.ax = 0x0000;
        pc::interrupt(0x16, read);
        if (read.ax != key.code) __builtin_trap();
    }
    return 0;
}
