/*
 * Converts names and paths between DOS characters of code page 437, UTF-8 and UTF-16 units. Code
 * points are the common middle step: one helper writes them as UTF-8, another reads them back, and
 * a single table serves both directions for the upper half of the code page. Conversions meant for
 * DOS calls or entry names report failure when something cannot be carried over exactly, while the
 * one meant for the screen puts '?' there and goes on.
 */
#include "copy/host_text.h"

#include "fs/name_conversion.h"

namespace {

// Code page 437 from 80h on.
constexpr uint16_t upperHalf[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE,
    0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, 0x00FF, 0x00D6,
    0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA,
    0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB, 0x2591, 0x2592, 0x2593, 0x2502,
    0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510, 0x2514,
    0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550,
    0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C,
    0x2588, 0x2584, 0x258C, 0x2590, 0x2580, 0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320,
    0x2321, 0x00F7, 0x2248, 0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

// The zeroed fifth byte ends even a four-byte sequence for append. For the same reason a code
// point of 0 adds nothing, so callers that must notice a zero test for it themselves. E9h becomes
// C3h A9h.
void appendCodePoint(String& text, uint32_t c) {
    char bytes[5] = {};
    if (c < 0x80) {
        bytes[0] = char(c);
    } else if (c < 0x800) {
        bytes[0] = char(0xC0 | (c >> 6));
        bytes[1] = char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        bytes[0] = char(0xE0 | (c >> 12));
        bytes[1] = char(0x80 | ((c >> 6) & 0x3F));
        bytes[2] = char(0x80 | (c & 0x3F));
    } else {
        bytes[0] = char(0xF0 | (c >> 18));
        bytes[1] = char(0x80 | ((c >> 12) & 0x3F));
        bytes[2] = char(0x80 | ((c >> 6) & 0x3F));
        bytes[3] = char(0x80 | (c & 0x3F));
    }
    text.append(bytes);
}

// The code point at `at`, which moves past it; -1 for bytes that are no
// UTF-8 (overlong forms, surrogates and what lies past U+10FFFF among
// them), one byte passed over.
int32_t nextCodePoint(const String& text, uint16_t& at) {
    const uint8_t lead = uint8_t(text.charAt(at++));
    if (lead < 0x80) return lead;
    uint16_t more = lead >= 0xF0 && lead <= 0xF4 ? 3 : lead >= 0xE0 && lead < 0xF0 ? 2 : lead >= 0xC2 && lead < 0xE0 ? 1 : 0;
    if (more == 0) return -1;
    // The mask keeps the lead byte's payload: 5 bits with one byte to follow, 4 with two, 3 with
    // three.
    uint32_t c = lead & (0x3F >> more);
    for (uint16_t k = 0; k < more; ++k) {
        uint8_t next = uint8_t(text.charAt(at));
        if (at >= text.length() || (next & 0xC0) != 0x80) return -1;
        c = (c << 6) | (next & 0x3F);
        ++at;
    }
    // Indexed by the number of following bytes. E0h 80h 80h decodes to 0, below 800h, and is
    // refused as overlong.
    const uint32_t least[4] = {0, 0x80, 0x800, 0x10000};
    if (c < least[more] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return -1;
    return int32_t(c);
}

}  // namespace

uint16_t unitOfDosCharacter(uint8_t c) { return c < 0x80 ? c : upperHalf[c - 0x80]; }

// An empty name succeeds with empty text, so entryComponent relies on staysInItsFolder to turn it
// down.
bool utf8FromUnits(const uint16_t* units, uint16_t length, String& text) {
    text = String();
    for (uint16_t k = 0; k < length; ++k) {
        uint32_t c = units[k];
        const bool pair = c >= 0xD800 && c <= 0xDBFF && k + 1 < length && units[k + 1] >= 0xDC00 && units[k + 1] <= 0xDFFF;
        if (pair) {
            // D83Dh DE00h gives 10000h + F400h + 200h = 1F600h; the increment takes the second
            // half, so the loop doesn't meet it alone.
            c = 0x10000 + ((c - 0xD800) << 10) + (units[++k] - 0xDC00);
        } else if (c == 0 || (c >= 0xD800 && c <= 0xDFFF)) {
            text = String();
            return false;
        }
        appendCodePoint(text, c);
    }
    return true;
}

String utf8FromDos(const String& text) {
    String result;
    for (uint16_t k = 0; k < text.length(); ++k) appendCodePoint(result, unitOfDosCharacter(uint8_t(text.charAt(k))));
    return result;
}

// Each decoded code point gives one character, so the result suits width limits counted in
// characters.
String dosFromUtf8(const String& text) {
    String result;
    for (uint16_t at = 0; at < text.length();) {
        int32_t c = nextCodePoint(text, at);
        char shown[2] = {'?', 0};
        if (c > 0 && c < 0x80) {
            shown[0] = char(c);
        } else if (c >= 0x80) {
            for (uint16_t k = 0; k < 128; ++k)
                if (upperHalf[k] == uint32_t(c)) shown[0] = char(0x80 + k);
        }
        result.append(shown);
    }
    return result;
}

bool unitsFromUtf8(const String& text, uint16_t* units, uint16_t room) {
    uint16_t n = 0;
    for (uint16_t at = 0; at < text.length();) {
        int32_t c = nextCodePoint(text, at);
        if (c <= 0) return false;
        const uint16_t needed = c >= 0x10000 ? 2 : 1;
        // The extra 1 keeps a place for the closing zero: 1024 units of room hold at most 1023 of
        // text.
        if (n + needed + 1 > room) return false;
        if (c >= 0x10000) {
            units[n++] = uint16_t(0xD800 + ((c - 0x10000) >> 10));
            units[n++] = uint16_t(0xDC00 + ((c - 0x10000) & 0x3FF));
        } else {
            units[n++] = uint16_t(c);
        }
    }
    // Only empty text with no room at all gets this far and fails.
    if (n + 1 > room) return false;
    units[n] = 0;
    return true;
}

bool dosFromUnits(const LongName& name, String& text) {
    text = String();
    char characters[256];
    for (uint16_t k = 0; k < name.length; ++k) {
        const uint16_t unit = name.units[k];
        uint8_t c = unicodeHandle ? tableCharacter(unit) : unit < 0x80 ? uint8_t(unit) : uint8_t('?');
        // Mapping the character back must give the same unit. A '?' standing in for something else
        // fails here, while a real '?' passes. With no table open, only names wholly below 80h
        // succeed.
        if (unit == 0 || unitOfDosCharacter(c) != unit) return false;
        characters[k] = char(c);
    }
    characters[name.length] = 0;
    text = String(characters);
    return name.length != 0;
}
