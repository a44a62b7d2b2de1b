/*
 * Converts names between DOS bytes of code page 437, UTF-8 and UTF-16, and folds letter case so
 * that names can be compared. UTF-8 input is taken apart by nextCodePoint and UTF-8 output put
 * together by appendUtf8, with single code points passed between them. Towards DOS a character may
 * have no byte, so that direction can fail, while every DOS byte has a character. The only shared
 * state is the sorted reverse table, built once at first use and constant afterwards.
 */
#include "pc/name_text.h"

#include <algorithm>
#include <array>

#include "pc/code_page_437.h"

namespace pc {

namespace {

struct ByteOfCharacter {
    char32_t character;
    uint8_t byte;
};

// The code page's upper half, sorted by character, for the way back.
std::array<ByteOfCharacter, 128> makeUpperHalf() {
    std::array<ByteOfCharacter, 128> table{};
    for (int b = 0x80; b < 0x100; ++b) table[size_t(b - 0x80)] = {cp437CodePoint(uint8_t(b)), uint8_t(b)};
    // The binary search in nameByteOf compares by character, so the table must be in that order;
    // byte order is not character order.
    std::sort(table.begin(), table.end(),
              [](const ByteOfCharacter& a, const ByteOfCharacter& b) { return a.character < b.character; });
    return table;
}

const std::array<ByteOfCharacter, 128>& upperHalf() {
    static const std::array<ByteOfCharacter, 128> table = makeUpperHalf();
    return table;
}

bool isContinuation(uint8_t byte) { return (byte & 0xC0) == 0x80; }

}  // namespace

char32_t nameCharacterOf(uint8_t byte) { return byte < 0x80 ? char32_t(byte) : cp437CodePoint(byte); }

// ASCII, control codes included, maps to itself; -1 means the code page has no byte for the
// character.
int nameByteOf(char32_t c) {
    if (c < 0x80) return int(c);
    const auto& table = upperHalf();
    auto it = std::lower_bound(table.begin(), table.end(), c,
                               [](const ByteOfCharacter& entry, char32_t wanted) { return entry.character < wanted; });
    return it != table.end() && it->character == c ? it->byte : -1;
}

// Decodes the character at `at` and moves `at` past it. A malformed sequence gives -1 and moves
// one byte only, so a caller's loop always advances and picks up again at the next valid lead
// byte. At the end of the text it gives -1 without moving. C3 A9 gives (3 << 6) | 0x29 = 0xE9.
long nextCodePoint(std::string_view text, size_t& at) {
    if (at >= text.size()) return -1;
    const auto byte = [&](size_t i) { return uint8_t(text[at + i]); };
    uint8_t first = byte(0);
    if (first < 0x80) {
        ++at;
        return first;
    }
    size_t extra;
    long value;
    uint8_t low = 0x80, high = 0xBF;  // the bounds of the second byte
    if (first >= 0xC2 && first <= 0xDF) {
        extra = 1;
        value = first & 0x1F;
    } else if (first >= 0xE0 && first <= 0xEF) {
        extra = 2;
        value = first & 0x0F;
        if (first == 0xE0) low = 0xA0;   // shorter forms of the same value
        if (first == 0xED) high = 0x9F;  // surrogates
    } else if (first >= 0xF0 && first <= 0xF4) {
        extra = 3;
        value = first & 0x07;
        if (first == 0xF0) low = 0x90;
        if (first == 0xF4) high = 0x8F;  // past U+10FFFF
    } else {
        ++at;
        return -1;
    }
    // The length test comes first because byte(1) may lie past the end: E2 82 at the end of the
    // text needs two more bytes and has one.
    if (extra >= text.size() - at || byte(1) < low || byte(1) > high) {
        ++at;
        return -1;
    }
    for (size_t i = 1; i <= extra; ++i) {
        if (!isContinuation(byte(i))) {
            ++at;
            return -1;
        }
        value = (value << 6) | (byte(i) & 0x3F);
    }
    at += extra + 1;
    return value;
}

// Does not check `c`: surrogates and values past U+10FFFF must be kept out by the caller.
void appendUtf8(std::string& text, char32_t c) {
    if (c < 0x80) {
        text += char(c);
    } else if (c < 0x800) {
        text += char(0xC0 | (c >> 6));
        text += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        text += char(0xE0 | (c >> 12));
        text += char(0x80 | ((c >> 6) & 0x3F));
        text += char(0x80 | (c & 0x3F));
    } else {
        text += char(0xF0 | (c >> 18));
        text += char(0x80 | ((c >> 12) & 0x3F));
        text += char(0x80 | ((c >> 6) & 0x3F));
        text += char(0x80 | (c & 0x3F));
    }
}

std::string utf8FromDos(std::string_view dos) {
    // Most names are ASCII, which is its own UTF-8.
    if (std::all_of(dos.begin(), dos.end(), [](char c) { return uint8_t(c) < 0x80; })) return std::string(dos);
    std::string text;
    // Only a first guess, since characters from U+0800 up take three bytes; the string grows when
    // needed.
    text.reserve(dos.size() * 2);
    for (char c : dos) appendUtf8(text, nameCharacterOf(uint8_t(c)));
    return text;
}

// On false, `dos` still holds the characters converted before the failure, so callers must go by
// the result.
bool dosFromUtf8(std::string_view utf8, std::string& dos) {
    dos.clear();
    dos.reserve(utf8.size());
    for (size_t at = 0; at < utf8.size();) {
        long c = nextCodePoint(utf8, at);
        int byte = c < 0 ? -1 : nameByteOf(char32_t(c));
        if (byte < 0) return false;
        dos += char(byte);
    }
    return true;
}

bool utf8FromUtf16(const uint16_t* units, size_t count, std::string& utf8) {
    utf8.clear();
    for (size_t i = 0; i < count; ++i) {
        char32_t c = units[i];
        if (c >= 0xDC00 && c <= 0xDFFF) return false;
        if (c >= 0xD800 && c <= 0xDBFF) {
            if (i + 1 >= count || units[i + 1] < 0xDC00 || units[i + 1] > 0xDFFF) return false;
            // Each half of the pair carries ten bits: D83D DE00 gives 0x10000 + (0x3D << 10) +
            // 0x200 = 0x1F600.
            c = 0x10000 + ((c - 0xD800) << 10) + (units[i + 1] - 0xDC00);
            ++i;
        }
        appendUtf8(utf8, c);
    }
    return true;
}

// Folds one character to one character, small to capital, and returns anything outside the listed
// ranges unchanged. No locale is consulted, so the same name folds alike on every host.
char32_t foldLetterCase(char32_t c) {
    if (c < 0x80) return c >= 'a' && c <= 'z' ? c - 0x20 : c;
    if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return c - 0x20;
    if (c == 0xFF) return 0x178;
    if (c >= 0x100 && c <= 0x17F) {
        // Latin Extended-A pairs a capital with its small letter; which of
        // the two is even changes twice in the block.
        bool evenCapitals = (c <= 0x137 && c != 0x130 && c != 0x131) || (c >= 0x14A && c <= 0x177);
        // Here the small letter is the even one: 0x13A folds to 0x139. Characters in neither
        // range, such as 0x138, 0x149 and 0x17F, stay as they are.
        bool oddCapitals = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E);
        if (evenCapitals && (c & 1)) return c - 1;
        if (oddCapitals && !(c & 1)) return c - 1;
        return c;
    }
    if (c >= 0x3B1 && c <= 0x3CB) return c == 0x3C2 ? 0x3A3 : c - 0x20;  // final sigma is a sigma
    if (c == 0x3AC) return 0x386;
    // The accented Greek letters lie at other distances from their capitals than the plain ones:
    // 0x3AD - 0x25 = 0x388.
    if (c >= 0x3AD && c <= 0x3AF) return c - 0x25;
    if (c == 0x3CC) return 0x38C;
    if (c == 0x3CD || c == 0x3CE) return c - 0x3F;
    if (c >= 0x430 && c <= 0x44F) return c - 0x20;
    if (c >= 0x450 && c <= 0x45F) return c - 0x50;
    if (((c >= 0x460 && c <= 0x481) || (c >= 0x48A && c <= 0x4BF)) && (c & 1)) return c - 1;
    return c;
}

// Two names that differ only in the case foldLetterCase knows get the same key. Malformed UTF-8
// gives false and leaves a partial key, which must not be used for comparing.
bool foldedName(std::string_view utf8, std::string& key) {
    key.clear();
    key.reserve(utf8.size());
    for (size_t at = 0; at < utf8.size();) {
        uint8_t byte = uint8_t(utf8[at]);
        if (byte < 0x80) {
            // The same result as foldLetterCase for ASCII, without decoding and encoding again.
            key += char(byte >= 'a' && byte <= 'z' ? byte - 0x20 : byte);
            ++at;
            continue;
        }
        long c = nextCodePoint(utf8, at);
        if (c < 0) return false;
        appendUtf8(key, foldLetterCase(char32_t(c)));
    }
    return true;
}

}  // namespace pc
