#include "ui/key_help.h"

#include "ui/screen.h"

void drawKeyHelp(const String& text, char marker, uint8_t row, uint8_t column, uint8_t width,
                 uint8_t colourA, uint8_t colourB) {
    String line(text);
    line.resize(uint16_t(2 * width));
    uint8_t colour = colourA;
    uint8_t other = colourB;
    uint16_t written = 0;
    for (uint16_t j = 0; written < width; ++j) {
        char c = line.charAt(j);
        if (c == marker) {
            uint8_t swap = colour;
            colour = other;
            other = swap;
            // Every marker read keeps one more character in reserve, so the
            // line never runs out before `width` cells are written.
            line.append(" ");
            continue;
        }
        uint8_t* cell = screenCell(row, column + written);
        cell[0] = uint8_t(c);
        cell[1] = colour;
        ++written;
    }
}
