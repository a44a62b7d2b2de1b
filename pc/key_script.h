// Keys typed from a script instead of a terminal (--keys), so that tests
// and tools can drive a program's screens.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace pc {

struct ScriptedKey {
    uint16_t code;  // BIOS key code: scan code * 256 + character
    bool busy;      // {!Name}: typed while the program works, seen by function 01h
};

// Plain characters stand for themselves, "{Name}" for a key, "{!Name}" for
// a key typed while the program is busy and "{{" for a brace. "{Esc}x" is
// Esc and then x, never Alt+X, which is "{Alt+X}". Line breaks
// only lay a script out. False, with `error` set, on a name not known.
bool parseKeyScript(const std::string& script, std::vector<ScriptedKey>& keys,
                    std::string& error);

// The BIOS code of a plain character typed on a US keyboard; 0 when the
// keyboard has no such key.
uint16_t keyCodeOfCharacter(uint8_t character);

// The BIOS code of Alt held with the key of a plain character (shifted or
// not): Alt+letter and Alt+digit give the key's code with no character,
// Alt+Space the space. 0 for keys whose Alt code only the enhanced
// keyboard's own function reports (Alt+[ and the like), which function 00h
// passes over.
uint16_t altKeyCode(uint8_t character);

// Switches the keyboard to these keys; the terminal is never started.
void setKeyScript(std::vector<ScriptedKey> keys);
bool keyScriptActive();

// Function 00h takes the next key whatever it is; function 01h sees only a
// busy key at the head. False when no key is there for the caller.
bool nextScriptedKey(uint16_t& code);
bool peekScriptedKey(uint16_t& code);

}  // namespace pc
