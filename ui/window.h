// A framed, optionally titled box on the text page. Opening one saves the
// whole page and closing it puts the page back, so windows close in the
// reverse order of opening and a closed window leaves no trace.
#pragma once

#include <cstdint>

#include "base/string.h"

class Window {
public:
    // Frame style 0 is a plain box of spaces, style 1 a double line.
    Window(uint8_t x, uint8_t y, uint8_t width, uint8_t height, uint8_t colour,
           uint8_t frameStyle, const String& title);
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // Rows and columns count from the window's top-left frame cell. Text
    // stops at its first NUL and is not clipped.
    void putText(const String& text, uint8_t row, uint8_t column, uint8_t colour);
    // Characters only; the attributes on screen stay.
    void putChars(const String& text, uint8_t row, uint8_t column);
    // Attributes only; the characters stay.
    void paint(uint8_t row, uint8_t column, uint8_t count, uint8_t colour);

    uint8_t x() const { return x_; }
    uint8_t y() const { return y_; }
    uint8_t width() const { return width_; }
    uint8_t height() const { return height_; }

private:
    uint8_t x_;
    uint8_t y_;
    uint8_t width_;
    uint8_t height_;
    uint8_t* savedScreen_;
};
