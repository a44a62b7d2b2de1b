// The colour text page and the BIOS video state the terminal shows.
#pragma once

#include <cstdint>

namespace pc {

constexpr int screenColumns = 80;
constexpr int screenRows = 25;
constexpr uint32_t textPageBytes = 4096;  // one page at B800:0000, 80x25 cells of 2 bytes

// Cell (row, column) is at 2 * (row * 80 + column): the character byte,
// then the attribute byte.
uint8_t* textPage();

struct VideoState {
    uint8_t mode = 0x03;
    bool blinking = true;   // attribute bit 7 blinks instead of brightening
    uint8_t cursorRow = 0;  // may lie below row 24: the cursor is parked
    uint8_t cursorColumn = 0;
    // Start line in the high byte, end line in the low one; 0607h is the
    // underline every colour text mode starts with.
    uint16_t cursorShape = 0x0607;
    bool modeSet = false;   // a program has set a video mode
};

// Whether the cursor shows: on the screen, and of a shape that draws. Bit
// 5 of the start line turns it off, and so does a start below the end,
// as on a VGA.
bool cursorVisible(const VideoState& state);

const VideoState& videoState();

}  // namespace pc
