// Names as text in the three forms the machine meets: DOS characters
// (code page 437, what programs give and get), UTF-8 (how the host spells
// its names) and UTF-16 (the machine's own name mode), converted as
// Linux's vfat does with codepage=437,iocharset=utf8; and the letter case
// rule by which long names are compared.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace pc {

// The character a DOS byte stands for in a name: the code page's letters
// above 7Fh, ASCII below, controls and 7Fh as themselves (a screen shows
// glyphs for them; a name has none).
char32_t nameCharacterOf(uint8_t byte);
// The DOS byte of `c` in a name; -1 when code page 437 has none.
int nameByteOf(char32_t c);

// Reads one UTF-8 character at `text[at]`, advancing `at`; -1 (and `at`
// one byte on) for a byte that starts no well-formed character: overlong
// forms, surrogates and values past U+10FFFF included.
long nextCodePoint(std::string_view text, size_t& at);
void appendUtf8(std::string& text, char32_t c);

// DOS characters as UTF-8.
std::string utf8FromDos(std::string_view dos);
// UTF-8 as DOS characters; false when it is no UTF-8 or a character has
// no DOS byte.
bool dosFromUtf8(std::string_view utf8, std::string& dos);
// `count` UTF-16 units as UTF-8; false when a surrogate has no partner.
bool utf8FromUtf16(const uint16_t* units, size_t count, std::string& utf8);

// Long names are compared without regard to letter case, as FAT's are:
// the letters of ASCII, Latin-1, Latin Extended-A, Greek and Cyrillic
// fold to their capitals; any other character is only equal to itself.
char32_t foldLetterCase(char32_t c);
// The folded UTF-8 form of a name, the key long names are compared by;
// false when `utf8` is no UTF-8.
bool foldedName(std::string_view utf8, std::string& key);

}  // namespace pc
