// The DOS console: what a program prints through DOS and the key it reads
// without echo.
#pragma once

#include <cstddef>

namespace pc {

// Writes bytes as they are (DOS line breaks stay "\n\r"). While the
// terminal shows the text page, console output is held back and written
// when the terminal is given back, so it lands below the program's screen.
void consoleWrite(const char* bytes, size_t count);

// The terminal front end installs a sink while it owns the screen.
using ConsoleSink = void (*)(const char* bytes, size_t count);
void setConsoleSink(ConsoleSink sink);

}  // namespace pc
