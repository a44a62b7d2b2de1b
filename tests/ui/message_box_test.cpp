/*
 * Opens each box over a patterned page and checks its answer, its place on the page as seen while
 * it waited for the first key, and that the whole page comes back once it closes.
 */
#include <gtest/gtest.h>

#include "key_feeder.h"
#include "screen_access.h"
#include "ui/message_box.h"

TEST(MessageBox, IsCentredAndClosedByAnyKey) {
    const std::string message = "The destination drive is full of old files.";  // 43 characters
    ASSERT_EQ(message.size(), 43u);
    for (const char* key : {"x", "{F1}", "{Esc}"}) {
        fillPattern();
        Page before = currentPage();
        KeyFeeder keys(key);
        messageBox("Error", message.c_str(), 0x4F, 0);
        EXPECT_EQ(keys.keysLeft(), 0u);
        EXPECT_EQ(currentPage(), before) << key;
        const Page& shown = keys.pagesAtWait().at(0);
        // The line is 43 + 18 = 61 characters with the key prompt, and three columns on each side
        // make 67, so the frame runs from column 7 to 73 and the text starts at 10.
        EXPECT_EQ(charAt(shown, 10, 7), 0xC9);
        EXPECT_EQ(charAt(shown, 10, 7 + 66), 0xBB);
        EXPECT_EQ(charAt(shown, 14, 7), 0xC8);
        EXPECT_NE(charAt(shown, 10, 6), 0xCD);
        EXPECT_EQ(textAt(shown, 10, 7 + (67 - 7) / 2, 7), " Error ");
        EXPECT_EQ(textAt(shown, 12, 10, 61), message + " Press any key ...");
        EXPECT_EQ(attrAt(shown, 12, 10), 0x4F);
    }
}

TEST(AskYesNo, AnswersAndIgnoresOtherKeys) {
    struct Case { const char* keys; uint8_t answer; };
    // Enter is not a default answer: it is ignored like the other keys, and the box waits on until
    // Y, N or Esc.
    for (const Case& c : {Case{"{Enter}y", 2}, Case{"{F1}Y", 2}, Case{"aN", 1}, Case{"n", 1},
                          Case{"{Tab}{Esc}", 0}}) {
        fillPattern();
        Page before = currentPage();
        KeyFeeder keys(c.keys);
        EXPECT_EQ(askYesNo("Warning", "Overwrite the file ?", 0x4F, 0), c.answer) << c.keys;
        EXPECT_EQ(currentPage(), before);
        // 20 characters: x = 34 - 10, 32 columns wide.
        const Page& shown = keys.pagesAtWait().at(0);
        EXPECT_EQ(charAt(shown, 10, 24), 0xC9);
        EXPECT_EQ(charAt(shown, 10, 55), 0xBB);
        EXPECT_EQ(textAt(shown, 12, 27, 26), "Overwrite the file ? [Y/N]");
    }
}
