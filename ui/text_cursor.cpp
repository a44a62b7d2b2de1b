#include "ui/text_cursor.h"

#include "pc/machine.h"

namespace {

// The underline of the colour text modes, lines 6 and 7 of the cell.
constexpr uint16_t underlineShape = 0x0607;
// Bit 5 of the start line switches the cursor off.
constexpr uint16_t hiddenShape = 0x2000;

// Function 01h: start line in CH, end line in CL.
void setShape(uint16_t shape) {
    pc::Regs regs;
    regs.ax = 0x0100;
    regs.cx = shape;
    pc::interrupt(0x10, regs);
}

// Function 02h, page 0.
void setPosition(uint8_t row, uint8_t column) {
    pc::Regs regs;
    regs.ax = 0x0200;
    regs.bx = 0;
    regs.setDh(row);
    regs.setDl(column);
    pc::interrupt(0x10, regs);
}

}  // namespace

void showCursorAt(uint8_t row, uint8_t column) {
    setPosition(row, column);
    setShape(underlineShape);
}

void hideCursor() { setShape(hiddenShape); }

SavedCursor::SavedCursor() {
    // Function 03h: the place in DH, DL and the shape in CX.
    pc::Regs regs;
    regs.ax = 0x0300;
    regs.bx = 0;
    pc::interrupt(0x10, regs);
    row_ = regs.dh();
    column_ = regs.dl();
    shape_ = regs.cx;
}

SavedCursor::~SavedCursor() {
    setPosition(row_, column_);
    setShape(shape_);
}
