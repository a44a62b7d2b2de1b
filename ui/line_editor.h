// The editing rules of every one-line input field: the number and file
// name dialogs and the search prompt. A dialog opens its window, fills in
// the field's place, limits and characters, the starting text and cursor
// 0, and calls `step` until it returns Enter (when the dialog accepts the
// text) or Esc. `step` puts the BIOS cursor on the field's cursor cell; the
// dialog keeps a SavedCursor (ui/text_cursor.h) so that closing it gives
// the cursor back.
#pragma once

#include <cstdint>

#include "base/string.h"
#include "ui/window.h"

struct LineEditor {
    Window* window;          // the dialog the field sits in
    uint8_t row, column;     // the field's first cell in the window
    uint8_t fieldWidth;      // cells shown
    uint8_t largestCursor;   // fieldWidth - 1: the cursor stays on the field
    uint8_t largestLength;
    const char* characters;  // those that may be typed, NUL-terminated
    uint8_t fieldColour;
    uint8_t cursorColour;
    uint16_t helpTopic;
    String text;
    uint8_t cursor;          // 0: before the first character

    // One pass of the dialog's loop: shows the field, reads a key and
    // applies it. Enter, Esc and the keys it ignores are returned for the
    // dialog to act on.
    uint16_t step();
};
