// Key-help lines such as "╡ ~F1~-Help ╞": two colours switched by a marker
// character that itself takes no cell.
#pragma once

#include <cstdint>

#include "base/string.h"

// Draws exactly `width` cells from the absolute screen position (row,
// column); a short text is filled with spaces in the colour in force at its
// end, a long one is cut.
void drawKeyHelp(const String& text, char marker, uint8_t row, uint8_t column, uint8_t width,
                 uint8_t colourA, uint8_t colourB);
