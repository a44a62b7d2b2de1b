#include "ui/window.h"

#include "base/memory.h"
#include "ui/screen.h"

namespace {

// Top-left, top, top-right, left, interior, right, bottom-left, bottom,
// bottom-right.
const uint8_t frameStyles[2][9] = {
    {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '},
    {0xC9, 0xCD, 0xBB, 0xBA, 0x20, 0xBA, 0xC8, 0xCD, 0xBC},
};

// One row of the frame, straight into the page: a copy opens a window for
// every file it writes, so the box is drawn without building its lines.
void drawFrameRow(uint8_t* cell, uint8_t width, const uint8_t* three, uint8_t colour) {
    for (uint8_t i = 0; i < width; ++i) {
        cell[2 * i] = three[1];
        cell[2 * i + 1] = colour;
    }
    if (width > 0) cell[0] = three[0];
    if (width > 1) cell[2 * (width - 1)] = three[2];
}

}  // namespace

Window::Window(uint8_t x, uint8_t y, uint8_t width, uint8_t height, uint8_t colour,
               uint8_t frameStyle, const String& title)
    : x_(x), y_(y), width_(width), height_(height), savedScreen_(newArray<uint8_t>(screenPageBytes)) {
    checkAlloc(savedScreen_);
    copyBytes(savedScreen_, screenPage(), screenPageBytes);

    // Every row is a frame row, so nothing under the box shows through.
    const uint8_t* style = frameStyles[frameStyle == 1 ? 1 : 0];
    drawFrameRow(screenCell(y_, x_), width, style, colour);
    for (int row = 1; row < height - 1; ++row) drawFrameRow(screenCell(y_ + row, x_), width, style + 3, colour);
    if (height > 1) drawFrameRow(screenCell(y_ + height - 1, x_), width, style + 6, colour);

    if (title.length() > 0) {
        String padded(" ");
        padded.append(title);
        padded.append(" ");
        putText(padded, 0, uint8_t((width - padded.length()) / 2), colour);
    }
}

Window::~Window() {
    copyBytes(screenPage(), savedScreen_, screenPageBytes);
    deleteArray(savedScreen_);
}

void Window::putText(const String& text, uint8_t row, uint8_t column, uint8_t colour) {
    uint8_t* cell = screenCell(y_ + row, x_ + column);
    for (const char* c = text.text(); *c; ++c, cell += 2) {
        cell[0] = uint8_t(*c);
        cell[1] = colour;
    }
}

void Window::putChars(const String& text, uint8_t row, uint8_t column) {
    uint8_t* cell = screenCell(y_ + row, x_ + column);
    for (const char* c = text.text(); *c; ++c, cell += 2) cell[0] = uint8_t(*c);
}

void Window::paint(uint8_t row, uint8_t column, uint8_t count, uint8_t colour) {
    uint8_t* cell = screenCell(y_ + row, x_ + column);
    for (uint8_t i = 0; i < count; ++i, cell += 2) cell[1] = colour;
}
