// A framed, read-only page of lines: fixed header lines on top, a
// scrolling region under them and a scroll bar on the right frame (the
// hex/text viewer).
#pragma once

#include <cstdint>

#include "base/string.h"
#include "ui/window.h"

class TextPane {
public:
    static constexpr uint8_t largestCount = 255;

    TextPane(uint8_t x, uint8_t y, uint8_t width, uint8_t height, uint8_t headerLines,
             uint8_t colour, const String& title, uint16_t helpTopic);
    // The caller closes the pane first.
    ~TextPane();
    TextPane(const TextPane&) = delete;
    TextPane& operator=(const TextPane&) = delete;

    // Keeps a copy; ignored once 255 lines are held. Header lines count.
    void addLine(const String& line);
    // Empties the pane and scrolls back to the first line.
    void clear();

    void open();
    // Draws, reads a key, scrolls on Up, Down, Home and End and returns the
    // key, whatever it is.
    uint16_t step();
    void close();

    uint8_t count() const { return count_; }
    uint8_t top() const { return top_; }

private:
    void draw();

    uint8_t x_, y_, width_, height_;
    uint8_t headerLines_;
    uint8_t colour_;
    String* title_;
    uint16_t helpTopic_;
    Window* window_;
    uint8_t count_;
    uint8_t top_;
    String* lines_[256];
};
