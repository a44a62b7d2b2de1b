#include "ui/list_box.h"

#include "base/memory.h"
#include "ui/keyboard.h"

ListBox::ListBox(uint8_t x, uint8_t y, uint8_t width, uint8_t height, uint8_t colour,
                 uint8_t barColour, const String& title, uint16_t helpTopic)
    : x_(x), y_(y), width_(width), height_(height), colour_(colour), barColour_(barColour),
      idleBarColour_(0), title_(newObject<String>(title)), helpTopic_(helpTopic),
      window_(nullptr), count_(0), top_(0), current_(0), items_{} {
    checkAlloc(title_);
}

ListBox::~ListBox() {
    clear();
    deleteObject(title_);
}

void ListBox::add(const String& item) {
    // count_ is 8 bits wide, so a 256th item would wrap it to 0.
    if (count_ == largestCount) return;
    String* copy = newObject<String>(item);
    checkAlloc(copy);
    items_[count_++] = copy;
}

void ListBox::clear() {
    while (count_ > 0) {
        --count_;
        deleteObject(items_[count_]);
        items_[count_] = nullptr;
    }
}

void ListBox::open(uint8_t idleBarColour) {
    idleBarColour_ = idleBarColour;
    window_ = newObject<Window>(x_, y_, width_, height_, colour_, uint8_t(1), *title_);
    checkAlloc(window_);
}

void ListBox::close() {
    deleteObject(window_);
    window_ = nullptr;
}

void ListBox::draw(uint8_t bar) {
    int visible = height_ - 2;
    // Scrolls just far enough to show the selection: height 12 leaves 10 visible rows, so current_
    // 12 with top_ 0 moves top_ to 3.
    if (current_ < top_) top_ = current_;
    if (current_ > top_ + visible - 1) top_ = uint8_t(current_ - visible + 1);
    uint16_t inner = uint16_t(width_ - 2);
    for (int i = 0; i < visible; ++i) {
        String line;
        line.resize(inner);
        int index = top_ + i;
        if (index < count_) {
            const String& item = *items_[index];
            copyBytes(line.text(), item.text(), item.length() < inner ? item.length() : inner);
        }
        window_->putText(line, uint8_t(i + 1), 1, colour_);
    }
    // Comes after the rows, since putText writes their colour too and would cover the bar.
    window_->paint(uint8_t(current_ - top_ + 1), 1, uint8_t(inner), bar);
}

uint16_t ListBox::step(uint8_t& selection) {
    current_ = selection;
    draw(barColour_);
    uint16_t key = readKey(helpTopic_);
    // One less than the visible rows, so that at least one item stays in view across a page jump.
    int page = height_ - 3;
    int last = count_ > 0 ? count_ - 1 : 0;
    int current = current_;
    switch (key) {
    case keyUp:
        if (current > 0) --current;
        break;
    case keyDown:
        if (current < last) ++current;
        break;
    case keyPgUp:
        current = current >= page ? current - page : 0;
        break;
    case keyPgDn:
        current = current + page <= last ? current + page : last;
        break;
    case keyHome:
        current = 0;
        break;
    case keyEnd:
        current = last;
        break;
    default:
        break;
    }
    current_ = uint8_t(current);
    selection = current_;
    draw(idleBarColour_ ? idleBarColour_ : barColour_);
    return key;
}
