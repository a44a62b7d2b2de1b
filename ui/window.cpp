#include "ui/window.h"

#include "ui/memory.h"
#include "ui/screen.h"

namespace {

// Top-left, top, top-right, left, interior, right, bottom-left, bottom,
// bottom-right.
const uint8_t frameStyles[2][9] = {
    {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '},
    {0xC9, 0xCD, 0xBB, 0xBA, 0x20, 0xBA, 0xC8, 0xCD, 0xBC},
};

String frameLine(uint8_t width, const uint8_t* three) {
    String line;
    line.resize(width);
    char* text = line.text();
    for (uint8_t i = 0; i < width; ++i) text[i] = char(three[1]);
    if (width > 0) text[0] = char(three[0]);
    if (width > 1) text[width - 1] = char(three[2]);
    return line;
}

}  // namespace

Window::Window(uint8_t x, uint8_t y, uint8_t width, uint8_t height, uint8_t colour,
               uint8_t frameStyle, const String& title)
    : x_(x), y_(y), width_(width), height_(height), savedScreen_(newArray<uint8_t>(screenPageBytes)) {
    checkAlloc(savedScreen_);
    copyBytes(savedScreen_, screenPage(), screenPageBytes);

    String blank;
    blank.resize(width);
    for (uint8_t row = 0; row < height; ++row) putText(blank, row, 0, colour);

    const uint8_t* style = frameStyles[frameStyle == 1 ? 1 : 0];
    putText(frameLine(width, style), 0, 0, colour);
    String middle = frameLine(width, style + 3);
    for (int row = 1; row < height - 1; ++row) putText(middle, uint8_t(row), 0, colour);
    if (height > 1) putText(frameLine(width, style + 6), uint8_t(height - 1), 0, colour);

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
