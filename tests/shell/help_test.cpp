/*
 * Feeds scripted keys to the key-reading code and checks the help window that F1 brings up. Each
 * test starts from a patterned page; the topic is passed as an argument, while the context comes
 * from the global helpContext. The key feeder keeps the page as it stood at each wait for a key,
 * so entry 0 is the screen before F1 and entry 1 the open help.
 */
#include <gtest/gtest.h>

#include "shell/help.h"
#include "ui/key_feeder.h"
#include "ui/keyboard.h"
#include "ui/list_box.h"
#include "ui/text_pane.h"
#include "ui/screen_access.h"

namespace {

struct HelpFixture : ::testing::Test {
    void SetUp() override {
        installHelp();
        fillPattern();
        // Taken after the pattern is drawn, so a window that leaves even one cell unrestored shows
        // up as a difference.
        before = currentPage();
    }
    void TearDown() override {
        // Both are globals, so a hook or context left set would carry over into the next test of
        // the process.
        helpHook = nullptr;
        helpContext = 0;
    }
    Page before;
};

// Drops trailing blanks only, since leading ones belong to the expected text; a row of blanks
// gives an empty string.
std::string trimmed(const std::string& text) {
    size_t end = text.find_last_not_of(' ');
    return end == std::string::npos ? "" : text.substr(0, end + 1);
}

}  // namespace

TEST_F(HelpFixture, F1ShowsTheTextOfTheTopicAndContext) {
    struct Case {
        uint16_t topic;
        int16_t context;
        const char* title;
        int row;  // a row of the text, and what it says
        const char* text;
    };
    const Case cases[] = {
        {1, 0, "HARD DISK DRIVE INFORMATION", 9,
         "         Here you can see physical drive geometry and size."},
        {1, 1, "LOGICAL DRIVE INFORMATION", 15,
         "                the mask including \"*\", \"?\" symbols"},
        {2, 0, "LOGICAL DRIVE", 2,
         "  Deleted files and folders  are marked with [\xB1] at the left side."},
        {3, 0, "DISK VIEWER", 12,
         "   PgUp, PgDn        - move to the previous/next sector of the file"},
    };
    for (const Case& c : cases) {
        helpContext = c.context;
        KeyFeeder keys("{F1}{Esc}");
        // The help window swallows Esc, and F1 itself is still returned, as scan code 3Bh with a
        // zero character byte.
        EXPECT_EQ(readKey(c.topic), 0x3B00);
        EXPECT_EQ(keys.keysLeft(), 0u);
        EXPECT_EQ(currentPage(), before) << c.title;
        ASSERT_EQ(keys.pagesAtWait().size(), 2u);
        const Page& help = keys.pagesAtWait()[1];
        std::string title = std::string(" ") + c.title + " ";
        // The window is 70 columns wide from column 5. The first title has 27 characters, 29 with
        // its blanks, so it begins at 5 + 41 / 2 = 25.
        EXPECT_EQ(textAt(help, 1, 5 + int(70 - title.size()) / 2, int(title.size())), title);
        // Double-line corners at (1,5) and (21,74) leave 19 text rows of 68 columns inside the
        // frame.
        EXPECT_EQ(charAt(help, 1, 5), 0xC9);
        EXPECT_EQ(charAt(help, 21, 74), 0xBC);
        EXPECT_EQ(attrAt(help, 11, 40), 0x70);
        EXPECT_EQ(trimmed(textAt(help, 1 + c.row, 6, 68)), c.text) << c.title;
    }
}

TEST_F(HelpFixture, HardDiskHelpHasOneLine) {
    KeyFeeder keys("{F1}{Esc}");
    readKey(1);
    const Page& help = keys.pagesAtWait().at(1);
    for (int row = 1; row <= 19; ++row) {
        if (row == 9) continue;
        EXPECT_EQ(trimmed(textAt(help, 1 + row, 6, 68)), "") << row;
    }
}

TEST_F(HelpFixture, NothingForTopicZeroOrWithoutContext) {
    struct Case { uint16_t topic; int16_t context; };
    for (const Case& c : {Case{0, 0}, Case{0, 1}, Case{1, -1}, Case{2, -1}, Case{3, -1}}) {
        helpContext = c.context;
        KeyFeeder keys("{F1}x");
        EXPECT_EQ(readKey(c.topic), 0x3B00);
        EXPECT_EQ(readKey(c.topic), 'x');  // the next key was not taken by a help window
        EXPECT_EQ(currentPage(), before);
    }
}

TEST_F(HelpFixture, OnlyEscClosesTheHelpWindow) {
    KeyFeeder keys("{F1}{Enter}{F1}q{Up}{Esc}z");
    EXPECT_EQ(readKey(2), 0x3B00);
    EXPECT_EQ(keys.keysLeft(), 1u);
    EXPECT_EQ(currentPage(), before);
    // F1 inside the help opened no second window over it.
    const auto& pages = keys.pagesAtWait();
    // Page 2 was kept before the inner F1 was read, page 3 after it.
    EXPECT_EQ(pages[2], pages[3]);
}

// A list or a pane reads its keys with its own help topic: F1 there shows
// that topic's text, and the key still reaches the caller.
TEST_F(HelpFixture, ListsAndPanesShowTheHelpOfTheirTopic) {
    ListBox list(27, 0, 25, 23, 0x1F, 0xF1, "Drives", 2);
    list.add("Item");
    list.open(0);
    uint8_t selection = 0;
    {
        KeyFeeder keys("{F1}{Esc}");
        EXPECT_EQ(list.step(selection), 0x3B00);
        ASSERT_EQ(keys.pagesAtWait().size(), 2u);
        EXPECT_NE(textAt(keys.pagesAtWait()[1], 1, 5, 70).find(" LOGICAL DRIVE "), std::string::npos);
    }
    list.close();

    TextPane pane(0, 0, 80, 24, 2, 0x1F, "Sector", 3);
    pane.addLine("header");
    pane.addLine("header");
    pane.addLine("line");
    pane.open();
    {
        KeyFeeder keys("{F1}{Esc}");
        EXPECT_EQ(pane.step(), 0x3B00);
        ASSERT_EQ(keys.pagesAtWait().size(), 2u);
        EXPECT_NE(textAt(keys.pagesAtWait()[1], 1, 5, 70).find(" DISK VIEWER "), std::string::npos);
    }
    pane.close();
}
