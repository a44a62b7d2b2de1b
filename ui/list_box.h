// A framed list of one-line items with a selection bar, stepped one key at
// a time by its caller (the "Drives" tree of the main screen).
#pragma once

#include <cstdint>

#include "base/string.h"
#include "ui/window.h"

class ListBox {
public:
    static constexpr uint8_t largestCount = 255;

    ListBox(uint8_t x, uint8_t y, uint8_t width, uint8_t height, uint8_t colour, uint8_t barColour,
            const String& title, uint16_t helpTopic);
    // The caller closes the list first.
    ~ListBox();
    ListBox(const ListBox&) = delete;
    ListBox& operator=(const ListBox&) = delete;

    // Keeps a copy; ignored once 255 items are held.
    void add(const String& item);
    // Empties the list; the scroll position and the selection stay.
    void clear();

    // `idleBarColour` is the bar's colour while the caller works on a key;
    // 0 keeps the waiting colour.
    void open(uint8_t idleBarColour);
    // Draws with `selection` selected, reads a key, moves the selection on
    // the movement keys and returns the key, whatever it is.
    uint16_t step(uint8_t& selection);
    void close();

    uint8_t count() const { return count_; }
    uint8_t top() const { return top_; }
    uint8_t current() const { return current_; }

private:
    void draw(uint8_t bar);

    uint8_t x_, y_, width_, height_;
    uint8_t colour_;
    uint8_t barColour_;
    uint8_t idleBarColour_;
    String* title_;
    uint16_t helpTopic_;
    Window* window_;
    uint8_t count_;
    uint8_t top_;
    uint8_t current_;
    String* items_[256];
};
