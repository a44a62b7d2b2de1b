// The BIOS cursor (interrupt 10h): an input field shows it on the cell
// where the next character goes, and gives it back as it found it when
// the field closes. Everywhere else it stays hidden.
#pragma once

#include <cstdint>

// Puts the cursor on screen cell (row, column) and lets it show.
void showCursorAt(uint8_t row, uint8_t column);
// Hides it where it is.
void hideCursor();

// Keeps the cursor's place and shape from its construction and puts them
// back when it goes, so that a field or a box that moves or hides the
// cursor leaves it to the screen underneath as it was.
class SavedCursor {
public:
    SavedCursor();
    ~SavedCursor();
    SavedCursor(const SavedCursor&) = delete;
    SavedCursor& operator=(const SavedCursor&) = delete;

private:
    uint8_t row_;
    uint8_t column_;
    uint16_t shape_;
};
