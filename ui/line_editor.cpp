#include "ui/line_editor.h"

#include "ui/keyboard.h"
#include "ui/text_cursor.h"

namespace {

bool isAllowed(const char* characters, uint16_t key) {
    if (key == 0 || key >= 256) return false;
    for (const char* c = characters; *c; ++c) {
        if (uint8_t(*c) == key) return true;
    }
    return false;
}

}  // namespace

uint16_t LineEditor::step() {
    if (cursor > largestCursor) cursor = largestCursor;
    String shown(text);
    shown.resize(fieldWidth);
    window->putText(shown, row, column, fieldColour);
    window->paint(row, uint8_t(column + cursor), 1, cursorColour);
    showCursorAt(uint8_t(window->y() + row), uint8_t(window->x() + column + cursor));

    uint16_t key = readKey(helpTopic);
    switch (key) {
    case keyBackspace:
        if (cursor > 0) {
            --cursor;
            text = spliced(text, cursor, 1, String());
        }
        break;
    case keyDelete:
        if (cursor < text.length()) text = spliced(text, cursor, 1, String());
        break;
    case keyLeft:
        if (cursor > 0) --cursor;
        break;
    case keyRight:
        if (cursor < text.length()) ++cursor;
        break;
    case keyHome:
        cursor = 0;
        break;
    case keyEnd:
        cursor = uint8_t(text.length());
        break;
    case keyEnter:
    case keyEsc:
        break;
    default:
        if (isAllowed(characters, key)) {
            char typed[2] = {char(key), 0};
            text = spliced(text, cursor, 0, String(typed));
            text.mid(0, largestLength);
            ++cursor;
        }
        break;
    }
    return key;
}
