// Code page 437 as a PC's screen shows it: every byte is a glyph, the
// control range included (10h is a triangle on screen, not a control).
#pragma once

#include <cstdint>
#include <string>

namespace pc {

// The glyph of `byte` as UTF-8; byte 00h shows as a blank.
const char* cp437Glyph(uint8_t byte);
char32_t cp437CodePoint(uint8_t byte);

// The byte whose glyph is `codePoint`, or -1 when code page 437 has none.
int cp437Byte(char32_t codePoint);

// Reads one UTF-8 character at `text[at]`, advancing `at`; -1 on a
// malformed sequence.
long decodeUtf8(const std::string& text, size_t& at);

}  // namespace pc
