#include "ui/message_box.h"

#include "ui/keyboard.h"
#include "ui/text_cursor.h"
#include "ui/window.h"

void messageBox(const String& title, const String& message, uint8_t colour, uint16_t helpTopic) {
    Window box(uint8_t(28 - message.length() / 2), 10, uint8_t(message.length() + 24), 5, colour, 1,
               title);
    // A field under the box keeps its cursor for when the box is gone.
    SavedCursor cursor;
    hideCursor();
    String line(message);
    line.append(" Press any key ...");
    box.putText(line, 2, 3, colour);
    readKey(helpTopic);
}

uint8_t askYesNo(const String& title, const String& question, uint8_t colour, uint16_t helpTopic) {
    Window box(uint8_t(34 - question.length() / 2), 10, uint8_t(question.length() + 12), 5, colour,
               1, title);
    SavedCursor cursor;
    hideCursor();
    String line(question);
    line.append(" [Y/N]");
    box.putText(line, 2, 3, colour);
    return readYesNoKey(helpTopic);
}
