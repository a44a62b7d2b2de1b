/*
 * Turns bytes into screen glyphs and glyphs back into bytes, all from one table of 256 UTF-8
 * strings indexed by the byte. Code points are not stored: they are decoded from the same strings
 * when asked for, so the two directions cannot drift apart. The way back is a search that decodes
 * entry after entry.
 */
#include "pc/code_page_437.h"

namespace pc {

namespace {

// Laid out as the code page chart, 16 glyphs a row.
const char* const glyphs[256] = {
    " ", "☺", "☻", "♥", "♦", "♣", "♠", "•", "◘", "○", "◙", "♂", "♀", "♪", "♫", "☼",
    "►", "◄", "↕", "‼", "¶", "§", "▬", "↨", "↑", "↓", "→", "←", "∟", "↔", "▲", "▼",
    " ", "!", "\"", "#", "$", "%", "&", "'", "(", ")", "*", "+", ",", "-", ".", "/",
    "0", "1", "2", "3", "4", "5", "6", "7", "8", "9", ":", ";", "<", "=", ">", "?",
    "@", "A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M", "N", "O",
    "P", "Q", "R", "S", "T", "U", "V", "W", "X", "Y", "Z", "[", "\\", "]", "^", "_",
    "`", "a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l", "m", "n", "o",
    "p", "q", "r", "s", "t", "u", "v", "w", "x", "y", "z", "{", "|", "}", "~", "⌂",
    "Ç", "ü", "é", "â", "ä", "à", "å", "ç", "ê", "ë", "è", "ï", "î", "ì", "Ä", "Å",
    "É", "æ", "Æ", "ô", "ö", "ò", "û", "ù", "ÿ", "Ö", "Ü", "¢", "£", "¥", "₧", "ƒ",
    "á", "í", "ó", "ú", "ñ", "Ñ", "ª", "º", "¿", "⌐", "¬", "½", "¼", "¡", "«", "»",
    "░", "▒", "▓", "│", "┤", "╡", "╢", "╖", "╕", "╣", "║", "╗", "╝", "╜", "╛", "┐",
    "└", "┴", "┬", "├", "─", "┼", "╞", "╟", "╚", "╔", "╩", "╦", "╠", "═", "╬", "╧",
    "╨", "╤", "╥", "╙", "╘", "╒", "╓", "╫", "╪", "┘", "┌", "█", "▄", "▌", "▐", "▀",
    "α", "ß", "Γ", "π", "Σ", "σ", "µ", "τ", "Φ", "Θ", "Ω", "δ", "∞", "φ", "ε", "∩",
    "≡", "±", "≥", "≤", "⌠", "⌡", "÷", "≈", "°", "∙", "·", "√", "ⁿ", "²", "■", "\u00A0",
};

}  // namespace

const char* cp437Glyph(uint8_t byte) { return glyphs[byte]; }

// `at` moves only on success, so after -1 a caller that wants to go on must step past the bad byte
// itself.
long decodeUtf8(const std::string& text, size_t& at) {
    if (at >= text.size()) return -1;
    uint8_t first = uint8_t(text[at]);
    int extra = first < 0x80 ? 0 : (first & 0xE0) == 0xC0 ? 1 : (first & 0xF0) == 0xE0 ? 2
              : (first & 0xF8) == 0xF0 ? 3 : -1;
    // The sequence ends at `at + extra`, so a character cut off by the end of the text is refused
    // before its missing bytes are read.
    if (extra < 0 || at + size_t(extra) >= text.size()) return -1;
    // The shift leaves the payload bits of the lead byte. C3h A9h has one extra byte: C3h & 1Fh is
    // 3, and 3 << 6 | 29h gives E9h.
    long value = extra == 0 ? first : first & (0x3F >> extra);
    for (int i = 1; i <= extra; ++i) {
        uint8_t next = uint8_t(text[at + size_t(i)]);
        if ((next & 0xC0) != 0x80) return -1;
        value = (value << 6) | (next & 0x3F);
    }
    at += size_t(extra) + 1;
    return value;
}

char32_t cp437CodePoint(uint8_t byte) {
    std::string glyph = glyphs[byte];
    size_t at = 0;
    return char32_t(decodeUtf8(glyph, at));
}

int cp437Byte(char32_t codePoint) {
    // Bytes 00h and 20h share the blank glyph; a space goes to 20h, and the search starts past
    // 00h.
    if (codePoint == U' ') return 0x20;
    for (int b = 1; b < 256; ++b) {
        if (cp437CodePoint(uint8_t(b)) == codePoint) return b;
    }
    return -1;
}

}  // namespace pc
