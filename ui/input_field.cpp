/*
 * Runs two modal one-line dialogs and holds the rules for DOS file names. Each dialog opens a
 * window, saves the cursor, draws the prompt and steps a line editor until a key ends the loop.
 * The two differ in field width, in the characters passed to the editor and in what Enter must
 * satisfy.
 */
#include "ui/input_field.h"

#include "ui/keyboard.h"
#include "ui/line_editor.h"
#include "ui/text_cursor.h"
#include "ui/window.h"

namespace {

const char digits[] = "0123456789";
const char fileNameCharacters[] =
    "!#$%&'()-.0123456789@ABCDEFGHIJKLMNOPQRSTUVWXYZ^_`abcdefghijklmnopqrstuvwxyz{}~";

// The editor keeps a pointer to the window, so the window must outlive it. The field starts two
// cells after the prompt, which is drawn at column 3.
LineEditor fieldEditor(Window& window, uint8_t promptLength, uint8_t width, const char* characters,
                       uint8_t fieldColour, uint8_t cursorColour, uint16_t helpTopic,
                       const String& text) {
    LineEditor editor{&window,     2,           uint8_t(promptLength + 5), width, uint8_t(width - 1),
                      width,       characters,  fieldColour,               cursorColour,
                      helpTopic,   String(text), 0};
    return editor;
}

}  // namespace

uint32_t inputNumber(const String& title, const String& prompt, uint8_t windowColour,
                     uint8_t fieldColour, uint8_t cursorColour, uint32_t initial, uint16_t helpTopic) {
    // With a 14-character prompt the window starts at column 24 and the field at 24 + 19 = 43.
    uint8_t p = uint8_t(prompt.length());
    Window dialog(uint8_t(31 - p / 2), 8, uint8_t(p + 18), 5, windowColour, 1, title);
    // Declared after the window, so it is destroyed before it on every return.
    SavedCursor cursor;
    dialog.putText(prompt, 2, 3, windowColour);
    LineEditor editor = fieldEditor(dialog, p, 10, digits, fieldColour, cursorColour, helpTopic,
                                    String::decimal(initial, 0));
    for (;;) {
        uint16_t key = editor.step();
        if (key == keyEsc) return initial;
        if (key == keyEnter && editor.text.length() > 0) {
            // A number too large for 32 bits stays the largest one rather
            // than wrapping to a small one: past the end of everything.
            uint64_t value = 0;
            for (const char* c = editor.text.text(); *c; ++c) {
                value = value * 10 + uint64_t(*c - '0');
                // Checked after each digit, so the 64-bit value cannot overflow: 4294967296 is
                // caught at its tenth digit.
                if (value > 0xFFFFFFFFu) return 0xFFFFFFFFu;
            }
            return uint32_t(value);
        }
    }
}

String inputFileName(const String& title, const String& prompt, uint8_t windowColour,
                     uint8_t fieldColour, uint8_t cursorColour, const String& initial,
                     uint16_t helpTopic) {
    uint8_t p = uint8_t(prompt.length());
    Window dialog(uint8_t(30 - p / 2), 8, uint8_t(p + 20), 5, windowColour, 1, title);
    SavedCursor cursor;
    dialog.putText(prompt, 2, 3, windowColour);
    LineEditor editor = fieldEditor(dialog, p, 12, fileNameCharacters, fieldColour, cursorColour,
                                    helpTopic, initial);
    for (;;) {
        uint16_t key = editor.step();
        // Unambiguous as a cancel, since Enter never returns an empty name.
        if (key == keyEsc) return String();
        if (key == keyEnter && isDosFileName(editor.text)) return editor.text;
    }
}

bool isDosFileName(const String& name) {
    if (name.length() == 0) return false;
    // Positions count from 1, and 0 means no point: README.TXT gives 7, and dropping 7 characters
    // leaves TXT.
    uint16_t point = name.find('.');
    if (point == 0) return name.length() <= 8;
    if (point > 9) return false;
    String extension(name);
    extension.dropFirst(point);
    return extension.length() <= 3 && extension.find('.') == 0;
}

bool isFileNameCharacter(uint16_t key) {
    if (key == 0 || key > 0xFF) return false;
    for (const char* c = fileNameCharacters; *c; ++c)
        if (uint8_t(*c) == key) return true;
    return false;
}
