/*
 * Shows fixed message boxes, blocking until a key is pressed. Each show function hands its static
 * table of lines to openBox, which allocates and fills the window; closeOnKey then waits and frees
 * it.
 */
#include "copy/browser_notices.h"

#include <cstdint>

#include "base/memory.h"
#include "ui/help_topics.h"
#include "ui/keyboard.h"
#include "ui/window.h"

namespace {

constexpr uint8_t boxColour = 0x4F;

// Row and column count within the box, not the screen: column 5 serves boxes at x 6, 11 and 15.
struct BoxLine {
    uint8_t row;
    uint8_t column;
    const char* text;
};

// A red double-framed box with its lines; closeOnKey takes it down.
Window* openBox(uint8_t x, uint8_t y, uint8_t width, uint8_t height, const char* title,
                const BoxLine* lines, uint16_t count) {
    Window* box = newObject<Window>(x, y, width, height, boxColour, uint8_t(1), String(title));
    checkAlloc(box);
    for (uint16_t i = 0; i < count; ++i) box->putText(String(lines[i].text), lines[i].row, lines[i].column, boxColour);
    return box;
}

// Takes ownership of the box, so the pointer is dead on return. The key is discarded: Esc and
// Enter act alike.
void closeOnKey(Window* box) {
    readKey(helpNone);
    deleteObject(box);
}

}  // namespace

void showCompressedWarning() {
    static const BoxLine lines[] = {
        {2, 5, "File has been compressed. You will see raw compressed data."},
        {3, 5, "In case if you copy/unerase it,  file will be decompressed."},
        {4, 35, "Press any key to continue ..."},
    };
    // The count must match the table, since openBox reads that many entries unchecked.
    closeOnKey(openBox(6, 7, 69, 7, " WARNING ", lines, 3));
}

void showDamagedFileBox() {
    static const BoxLine lines[] = {
        {2, 5, "File has been overwritten or damaged."},
        {3, 5, "Recovering is not possible."},
        {4, 18, "Press any key to continue ..."},
    };
    closeOnKey(openBox(15, 7, 51, 7, "Error", lines, 3));
}

// Waits for a key like the others, though its text does not say so.
void showPagingWarning() {
    static const BoxLine lines[] = {
        {2, 5, "   Folder contains more than 256 items.  Read"},
        {3, 5, "      the only first 256 ones. For reading"},
        {4, 5, "prev/next block use  [Ctrl]+[PageUp]/[PageDown]."},
    };
    closeOnKey(openBox(11, 7, 58, 7, "Warning", lines, 3));
}
