// The 80x25 colour text page the program draws on: cell (row, column) is
// the character byte and then its attribute, row by row from the top.
#pragma once

#include <cstdint>

constexpr uint8_t screenWidth = 80;
constexpr uint8_t screenHeight = 25;
constexpr uint16_t screenPageBytes = 4096;  // the 4000 bytes of the screen and the rest of the page

// The page itself (segment B800h); cells past row 24 run on into the
// memory after it, as they do on a PC.
uint8_t* screenPage();
inline uint8_t* screenCell(int row, int column) {
    return screenPage() + (row * screenWidth + column) * 2;
}
