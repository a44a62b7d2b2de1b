#include "ui/text_pane.h"

#include "base/memory.h"
#include "ui/keyboard.h"

TextPane::TextPane(uint8_t x, uint8_t y, uint8_t width, uint8_t height, uint8_t headerLines,
                   uint8_t colour, const String& title, uint16_t helpTopic)
    : x_(x), y_(y), width_(width), height_(height), headerLines_(headerLines), colour_(colour),
      title_(newObject<String>(title)), helpTopic_(helpTopic), window_(nullptr), count_(0),
      top_(0), lines_{} {
    checkAlloc(title_);
}

TextPane::~TextPane() {
    deleteObject(title_);
    clear();
}

void TextPane::addLine(const String& line) {
    if (count_ == largestCount) return;
    String* copy = newObject<String>(line);
    checkAlloc(copy);
    lines_[count_++] = copy;
}

void TextPane::clear() {
    while (count_ > 0) {
        --count_;
        deleteObject(lines_[count_]);
        lines_[count_] = nullptr;
    }
    top_ = 0;
}

void TextPane::open() {
    window_ = newObject<Window>(x_, y_, width_, height_, colour_, uint8_t(1), *title_);
    checkAlloc(window_);
    top_ = 0;
}

// The lines stay for a later open; a second close does nothing, as deleteObject accepts null.
void TextPane::close() {
    deleteObject(window_);
    window_ = nullptr;
}

void TextPane::draw() {
    uint16_t inner = uint16_t(width_ - 2);
    // Line `index` cut and padded to the inner width; blanks past the end.
    auto lineText = [&](int index) {
        String line;
        // The blanks wipe what a longer line left in the row before scrolling.
        line.resize(inner);
        if (index < count_) {
            const String& text = *lines_[index];
            copyBytes(line.text(), text.text(), text.length() < inner ? text.length() : inner);
        }
        return line;
    };
    for (int i = 0; i < headerLines_; ++i) window_->putText(lineText(i), uint8_t(i + 1), 1, colour_);
    // With height 25 and two header lines this fills rows 3 to 23, just inside the frame.
    for (int i = 0; i <= height_ - headerLines_ - 3; ++i) {
        window_->putText(lineText(headerLines_ + top_ + i), uint8_t(headerLines_ + 1 + i), 1, colour_);
    }

    uint8_t bar = uint8_t(width_ - 1);
    // Foreground and background trade places: 1Fh becomes F1h.
    uint8_t swapped = uint8_t((colour_ % 16) * 16 + colour_ / 16);
    window_->putText("\x1E", uint8_t(headerLines_ + 1), bar, swapped);
    for (int row = headerLines_ + 2; row <= height_ - 3; ++row) {
        window_->putText("\xB0", uint8_t(row), bar, colour_);
    }
    window_->putText("\x1F", uint8_t(height_ - 2), bar, swapped);
    if (count_ > height_ - 2) {
        // The largest top, so that the thumb runs from the first ░ row to
        // the last; with the viewer's two header lines this is
        // count - height + headerLines.
        int32_t divisor = int32_t(count_) - height_ + 2;
        if (divisor > 0) {
            // For 100 lines at height 25 with two header lines, top_ 38 gives 4 + 18 * 38 / 77,
            // row 12.
            int32_t row = headerLines_ + 2 + (int32_t(height_ - headerLines_ - 5) * top_) / divisor;
            window_->putText("\xB2", uint8_t(row), bar, colour_);
        }
    }
}

uint16_t TextPane::step() {
    draw();
    uint16_t key = readKey(helpTopic_);
    // The largest top_: 100 lines at height 25 give 77, which puts the last line in the bottom
    // row. When everything fits it is zero or less, and Down does nothing.
    int last = count_ - height_ + 2;
    switch (key) {
    case keyUp:
        if (top_ > 0) --top_;
        break;
    case keyDown:
        if (top_ < last) ++top_;
        break;
    case keyHome:
        top_ = 0;
        break;
    case keyEnd:
        top_ = uint8_t(last > 0 ? last : 0);
        break;
    default:
        break;
    }
    draw();
    return key;
}
