/*
 * Turns a script into a queue of 16-bit key codes, scan code in the high byte and character in the
 * low one, and hands them out in order. applyKeysOption takes the text from the option or a file;
 * parseKeyScript translates it, using lookUpName for names in braces and keyCodeOfCharacter for
 * plain characters. setKeyScript then fills the one Script that nextScriptedKey and
 * peekScriptedKey read. Parsing works on a separate vector, so a script with an error leaves the
 * queue untouched.
 */
#include "pc/key_script.h"

#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <deque>

#include "pc/code_page_437.h"
#include "pc/host_options.h"

namespace pc {

namespace {

struct NamedKey {
    const char* name;
    uint16_t code;
};

// Shift+Tab, Ctrl+PgUp and Ctrl+PgDn are found because they have entries of their own; lookUpName
// works out just Alt combinations and Ctrl with a letter.
const NamedKey namedKeys[] = {
    {"Enter", 0x1C0D},     {"Esc", 0x011B},       {"Tab", 0x0F09},
    {"Shift+Tab", 0x0F00}, {"Backspace", 0x0E08}, {"Del", 0x5300},
    {"Up", 0x4800},        {"Down", 0x5000},      {"Left", 0x4B00},
    {"Right", 0x4D00},     {"Home", 0x4700},      {"End", 0x4F00},
    {"PgUp", 0x4900},      {"PgDn", 0x5100},      {"Ctrl+PgUp", 0x8400},
    {"Ctrl+PgDn", 0x7600}, {"F1", 0x3B00},
};

// Scan codes of the US keyboard, by the character of the unshifted and the
// shifted key.
const char* const scanRows[][2] = {
    {"1234567890-=", "!@#$%^&*()_+"},  // scan 02h onwards
    {"qwertyuiop[]", "QWERTYUIOP{}"},  // 10h
    {"asdfghjkl;'`", "ASDFGHJKL:\"~"},  // 1Eh
    {"\\zxcvbnm,./", "|ZXCVBNM<>?"},    // 2Bh
};
// Scan code of the first character in the row of scanRows with the same index. The two tables must
// keep the same order and length, and the loop in scanCodeOf counts four rows.
const uint8_t scanRowStart[] = {0x02, 0x10, 0x1E, 0x2B};

// `active` stays set when the queue runs empty, which tells a script that is used up from none at
// all.
struct Script {
    bool active = false;
    std::deque<ScriptedKey> keys;
};

Script& script() {
    static Script state;
    return state;
}

uint8_t scanCodeOf(uint8_t character) {
    switch (character) {
    case ' ': return 0x39;
    case 0x08: return 0x0E;
    case 0x09: return 0x0F;
    case 0x0D: return 0x1C;
    case 0x1B: return 0x01;
    default: break;
    }
    // Both columns of a row are searched, so "s" and "S" give the same code: second place in the
    // row that starts at 1Eh, hence 1Fh. A character found nowhere gives 0.
    for (size_t row = 0; row < 4; ++row) {
        for (const char* keys : scanRows[row]) {
            for (size_t i = 0; keys[i]; ++i) {
                if (uint8_t(keys[i]) == character) return uint8_t(scanRowStart[row] + i);
            }
        }
    }
    return 0;
}

bool lookUpName(const std::string& name, uint16_t& code) {
    for (const NamedKey& key : namedKeys) {
        if (strcasecmp(name.c_str(), key.name) == 0) {
            code = key.code;
            return true;
        }
    }
    if (strncasecmp(name.c_str(), "Alt+", 4) == 0) {
        std::string rest = name.substr(4);
        uint16_t alt = rest.size() == 1                      ? altKeyCode(uint8_t(rest[0]))
                     : strcasecmp(rest.c_str(), "Space") == 0 ? altKeyCode(' ')
                                                              : 0;
        if (!alt) return false;
        code = alt;
        return true;
    }
    if (name.size() == 6 && strncasecmp(name.c_str(), "Ctrl+", 5) == 0 &&
        std::isalpha(uint8_t(name[5]))) {
        uint8_t letter = uint8_t(std::toupper(uint8_t(name[5])));
        // Ctrl turns a letter into its place in the alphabet. For Ctrl+C the scan code is 2Bh + 3
        // = 2Eh and the character 3, so the code is 2E03h.
        code = uint16_t(scanCodeOf(letter) << 8 | (letter - 'A' + 1));
        return true;
    }
    return false;
}

}  // namespace

uint16_t keyCodeOfCharacter(uint8_t character) {
    uint8_t scan = scanCodeOf(character);
    if (scan) return uint16_t(scan << 8 | character);
    // Bytes of the upper half are typed as Alt+number on the keypad,
    // which gives the character with scan code 0.
    return character >= 0x80 ? character : 0;
}

uint16_t altKeyCode(uint8_t character) {
    if (character == ' ') return 0x3920;
    uint8_t scan = scanCodeOf(character);
    // The top row, 1 to =, has Alt codes of its own, 78h to 83h.
    if (scan >= 0x02 && scan <= 0x0D) return uint16_t((scan + 0x76) << 8);
    // Setting bit 20h folds capitals onto small letters for the range test. Alt+X gives 2D00h in
    // either case; a key such as "[" has a scan code but falls through to 0.
    uint8_t lower = uint8_t(character | 0x20);
    if (lower >= 'a' && lower <= 'z') return uint16_t(scan << 8);
    return 0;
}

bool parseKeyScript(const std::string& text, std::vector<ScriptedKey>& keys,
                    std::string& error) {
    keys.clear();
    size_t at = 0;
    while (at < text.size()) {
        char c = text[at];
        // Line breaks type nothing, so a script file can be wrapped freely; the Enter key has to
        // be written as {Enter}.
        if (c == '\n' || c == '\r') {
            ++at;
            continue;
        }
        if (c == '{') {
            // A doubled brace has to be tested before the search for "}", or "{{" would be read as
            // the start of a key name.
            if (at + 1 < text.size() && text[at + 1] == '{') {
                keys.push_back({keyCodeOfCharacter('{'), false});
                at += 2;
                continue;
            }
            size_t close = text.find('}', at);
            if (close == std::string::npos) {
                error = "\"{\" without \"}\" (write \"{{\" for a brace)";
                return false;
            }
            std::string name = text.substr(at + 1, close - at - 1);
            // The mark is cut off before the lookup: "{!Esc}" looks up "Esc" and queues 011Bh with
            // busy set.
            bool busy = !name.empty() && name[0] == '!';
            if (busy) name.erase(0, 1);
            uint16_t code = 0;
            if (!lookUpName(name, code)) {
                error = "unknown key {" + text.substr(at + 1, close - at - 1) + "}";
                return false;
            }
            keys.push_back({code, busy});
            at = close + 1;
            continue;
        }
        // decodeUtf8 moves `at` past the character, so the start is kept for quoting it in the
        // error; where decoding fails, one byte is quoted.
        size_t start = at;
        long codePoint = decodeUtf8(text, at);
        int byte = codePoint < 0 ? -1 : codePoint < 0x80 ? int(codePoint) : cp437Byte(char32_t(codePoint));
        uint16_t code = byte > 0 ? keyCodeOfCharacter(uint8_t(byte)) : 0;
        if (!code) {
            error = "no key types \"" + text.substr(start, codePoint < 0 ? 1 : at - start) +
                    "\" (use {Name} for special keys)";
            return false;
        }
        keys.push_back({code, false});
    }
    return true;
}

// Replaces whatever was queued. An empty script still makes the run a scripted one.
void setKeyScript(std::vector<ScriptedKey> keys) {
    script().active = true;
    script().keys.assign(keys.begin(), keys.end());
}

bool keyScriptActive() { return script().active; }

bool nextScriptedKey(uint16_t& code) {
    auto& keys = script().keys;
    if (keys.empty()) return false;
    code = keys.front().code;
    keys.pop_front();
    return true;
}

// Shows the front key without removing it, and just when it is marked busy. A busy key behind
// ordinary ones stays hidden until nextScriptedKey has taken those.
bool peekScriptedKey(uint16_t& code) {
    auto& keys = script().keys;
    if (keys.empty() || !keys.front().busy) return false;
    code = keys.front().code;
    return true;
}

bool applyKeysOption(const char* value, std::string& error) {
    std::string text = value;
    if (!text.empty() && text[0] == '@') {
        std::string name = text.substr(1);
        // A folder opens like a file and reads as nothing: an empty script
        // the user never wrote.
        int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
        struct stat st;
        if (fd < 0 || ::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
            error = "--keys: cannot read " + name + ": " + (fd >= 0 ? "is a folder" : std::strerror(errno));
            if (fd >= 0) ::close(fd);
            return false;
        }
        text.clear();
        char chunk[4096];
        for (;;) {
            ssize_t got = ::read(fd, chunk, sizeof chunk);
            // A signal interrupted the read before any data arrived, so it is tried again rather
            // than reported.
            if (got < 0 && errno == EINTR) continue;
            if (got < 0) {
                // The message is built before the descriptor is closed, because close may
                // overwrite errno.
                error = "--keys: cannot read " + name + ": " + std::strerror(errno);
                ::close(fd);
                return false;
            }
            if (got == 0) break;
            text.append(chunk, size_t(got));
        }
        ::close(fd);
    }
    std::vector<ScriptedKey> keys;
    if (!parseKeyScript(text, keys, error)) {
        error = "--keys: " + error;
        return false;
    }
    setKeyScript(std::move(keys));
    return true;
}

}  // namespace pc
