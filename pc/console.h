// The DOS console: what a program prints through DOS and the key it reads
// without echo.
#pragma once

#include <cstddef>
#include <cstdint>

namespace pc {

// Writes bytes as they are (DOS line breaks stay "\n\r"). While the
// terminal shows the text page, console output is held back and written
// when the terminal is given back, so it lands below the program's screen.
void consoleWrite(const char* bytes, size_t count);

// DOS function 08h: one character from the console without echo; on a
// terminal a raw key press, otherwise the next byte of standard input.
// At the end of standard input it gives 1Ah (Ctrl+Z), as DOS does. With a
// key script (--keys) the keys come from the script.
// (pc/console_input.cpp)
uint8_t consoleReadChar();

// The terminal front end installs a sink while it owns the screen.
using ConsoleSink = void (*)(const char* bytes, size_t count);
void setConsoleSink(ConsoleSink sink);

}  // namespace pc
