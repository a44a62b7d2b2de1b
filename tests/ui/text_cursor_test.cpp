// The BIOS cursor in the input fields: on the cell the next character
// goes to while the field waits, and back where it was when it closes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "key_feeder.h"
#include "pc/machine.h"
#include "pc/video.h"
#include "ui/input_field.h"
#include "ui/message_box.h"

namespace {

using Cursors = std::vector<std::string>;

void biosCursor(uint16_t ax, uint16_t cx, uint8_t row, uint8_t column) {
    pc::Regs regs;
    regs.ax = ax;
    regs.cx = cx;
    regs.setDh(row);
    regs.setDl(column);
    pc::interrupt(0x10, regs);
}

// As the main screen leaves it: parked below the last row.
void parkCursor() {
    biosCursor(0x0100, 0x0607, 0, 0);
    biosCursor(0x0200, 0, 26, 0);
}

std::string cursorNow() {
    const pc::VideoState& video = pc::videoState();
    if (!pc::cursorVisible(video)) return "hidden";
    return std::to_string(video.cursorRow) + "," + std::to_string(video.cursorColumn);
}

}  // namespace

TEST(FieldCursor, FollowsTheTypingAndIsGivenBackWhenTheFieldCloses) {
    struct Case {
        const char* what;
        const char* keys;
        bool number;  // inputNumber, else inputFileName
        const char* initial;
        Cursors atEachKey;
    };
    // "Sector number:" puts the number field at screen row 10, column 43;
    // "File name:" the name field at row 10, column 40.
    const Case cases[] = {
        {"typing moves it on", "5{End}{Left}{Esc}", true, "0", {"10,43", "10,44", "10,45", "10,44"}},
        {"Backspace and Home", "{End}{Backspace}{Home}{Enter}", true, "123", {"10,43", "10,46", "10,45", "10,43"}},
        {"a full name keeps it on the last cell", "{End}X{Home}{Esc}", false, "ABCDEFGH.TXT",
         {"10,40", "10,51", "10,51", "10,40"}},
        {"an empty name", "A{Enter}", false, "", {"10,40", "10,41"}},
    };
    for (const Case& c : cases) {
        parkCursor();
        KeyFeeder keys(c.keys);
        if (c.number) {
            inputNumber("Go To Sector", "Sector number:", 0x7F, 0x0F, 0xF0, uint32_t(std::stoul(c.initial)), 0);
        } else {
            inputFileName("Destination", "File name:", 0x7F, 0x0F, 0xF0, c.initial, 0);
        }
        EXPECT_EQ(keys.cursorsAtWait(), c.atEachKey) << c.what;
        EXPECT_EQ(pc::videoState().cursorRow, 26) << c.what;
        EXPECT_EQ(cursorNow(), "hidden") << c.what;
    }
}

// A box over a field hides the field's cursor, which would blink in the
// box's text, and the field has it again after the box.
TEST(FieldCursor, BoxesHideItWhileTheyWait) {
    for (int box = 0; box < 2; ++box) {
        biosCursor(0x0100, 0x0607, 0, 0);
        biosCursor(0x0200, 0, 12, 30);
        KeyFeeder keys("y");
        if (box == 0) {
            messageBox("Error", "Error creating folder.", 0x4F, 0);
        } else {
            askYesNo("Warning", "File already exists. Replace?", 0x4F, 0);
        }
        EXPECT_EQ(keys.cursorsAtWait(), Cursors{"hidden"}) << box;
        EXPECT_EQ(cursorNow(), "12,30") << box;
    }
}
