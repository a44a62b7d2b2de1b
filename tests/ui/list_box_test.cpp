/*
 * Steps a list box with scripted keys and compares the selection, the first visible item and the
 * screen rows. The selection belongs to the caller: step takes it by reference, moves it and
 * returns the key, so a test can change it between steps. Rows are read from the live page after a
 * step, or from the feeder's copy to see what was shown while the list waited.
 */
#include <gtest/gtest.h>

#include "key_feeder.h"
#include "screen_access.h"
#include "ui/keyboard.h"
#include "ui/list_box.h"

namespace {

String itemName(int n) {
    std::string text = "Item " + std::to_string(n);
    return String(text.c_str());
}

// The main screen's list: 23 rows (21 items), bar F1h while it waits and
// 71h after.
struct ListFixture : ::testing::Test {
    ListBox list{27, 0, 25, 23, 0x1F, 0xF1, "Drives", 0};
    uint8_t selection = 0;

    void fill(int count) {
        for (int i = 0; i < count; ++i) list.add(itemName(i));
    }
    // The item text shown on visible row `row`.
    std::string shownRow(int row) {
        std::string text = textAt(row + 1, 28, 23);
        return text.substr(0, text.find_last_not_of(' ') + 1);
    }
    // One step uses up one key, so the loop ends with the script. The feeder lives only for this
    // call, which lets a test use several scripts in turn.
    void stepWith(const char* script) {
        KeyFeeder keys(script);
        while (keys.keysLeft() > 0) list.step(selection);
    }
};

}  // namespace

TEST_F(ListFixture, PagesThroughFortyItems) {
    fill(40);
    list.open(0x71);
    stepWith("{PgDn}");
    // A page is 20 items, one less than the 21 visible rows. Item 20 is still on the last row, so
    // the view does not move; item 39 then needs top = 39 - 20 = 19.
    EXPECT_EQ(selection, 20);
    EXPECT_EQ(shownRow(0), "Item 0");
    EXPECT_EQ(shownRow(20), "Item 20");
    stepWith("{PgDn}");  // 20 + 20 would pass the last item
    EXPECT_EQ(selection, 39);
    EXPECT_EQ(shownRow(0), "Item 19");
    EXPECT_EQ(shownRow(20), "Item 39");
    stepWith("{Down}");
    EXPECT_EQ(selection, 39);
    stepWith("{PgUp}");
    EXPECT_EQ(selection, 19);
    EXPECT_EQ(list.top(), 19);
    stepWith("{Home}{Up}");
    EXPECT_EQ(selection, 0);
    stepWith("{End}");
    EXPECT_EQ(selection, 39);
    // Set from outside the list: 5 - 20 would fall below zero, so the page up has to stop at 0.
    selection = 5;
    stepWith("{PgUp}");
    EXPECT_EQ(selection, 0);
    EXPECT_EQ(list.top(), 0);
    list.close();
}

TEST_F(ListFixture, BarCoversTheInnerWidthInTheWaitingThenTheIdleColour) {
    list.add("A name far too long for the twenty-three columns");
    list.add("B");
    list.open(0x71);
    KeyFeeder keys("{Down}");
    EXPECT_EQ(list.step(selection), 0x5000);
    // The copy was taken before Down was handled, so the bar is still on the first item in F1h,
    // while the live page below already has it on the second in 71h.
    const Page& waiting = keys.pagesAtWait().at(0);
    EXPECT_EQ(textAt(waiting, 1, 28, 23), "A name far too long for");
    EXPECT_EQ(charAt(waiting, 1, 51), 0xBA);  // the frame is not overwritten
    for (int column = 28; column <= 50; ++column) {
        EXPECT_EQ(attrAt(waiting, 1, column), 0xF1);
        EXPECT_EQ(attrAt(waiting, 2, column), 0x1F);
    }
    EXPECT_EQ(textAt(2, 28, 23), "B" + std::string(22, ' '));
    for (int column = 28; column <= 50; ++column) {
        EXPECT_EQ(attrAt(2, column), 0x71);
        EXPECT_EQ(attrAt(1, column), 0x1F);
    }
    list.close();
}

TEST_F(ListFixture, ReturnsEveryKeyToTheCaller) {
    fill(3);
    list.open(0);
    KeyFeeder keys("{Enter}{Esc}{Ctrl+F}{F1}");
    for (uint16_t expected : {13, 27, 6, 0x3B00}) EXPECT_EQ(list.step(selection), expected);
    EXPECT_EQ(selection, 0);
    EXPECT_EQ(attrAt(1, 28), 0xF1);  // idle colour 0: the bar keeps its colour
    list.close();
}

TEST_F(ListFixture, RefillWithFewerItemsPullsTheViewBack) {
    fill(40);
    list.open(0x71);
    stepWith("{End}");
    list.clear();
    // The view still starts at item 19, past the end of the new items. It is pulled back just far
    // enough to show the selection, so top becomes 3 and not 0, and the rows after item 4 must be
    // blanked.
    fill(5);
    selection = 4;
    stepWith("{Up}");
    EXPECT_EQ(selection, 3);
    EXPECT_EQ(list.top(), 3);
    EXPECT_EQ(shownRow(0), "Item 3");
    EXPECT_EQ(shownRow(1), "Item 4");
    EXPECT_EQ(shownRow(2), "");
    EXPECT_EQ(shownRow(20), "");
    list.close();
}

TEST_F(ListFixture, WithoutItemsTheSelectionStaysAtZero) {
    list.open(0x71);
    // With a count of 0, count - 1 would wrap to 255 in the 8-bit selection.
    stepWith("{End}{PgDn}{Down}{Up}{PgUp}");
    EXPECT_EQ(selection, 0);
    list.close();
}

TEST_F(ListFixture, HoldsAtMost255ItemsAndClosingRestoresTheScreen) {
    fillPattern();
    Page before = currentPage();
    // The 256th item is dropped, which keeps the last index, 254, within the 8-bit selection.
    fill(256);
    EXPECT_EQ(list.count(), 255);
    list.open(0x71);
    stepWith("{End}");
    EXPECT_EQ(selection, 254);
    EXPECT_EQ(shownRow(20), "Item 254");
    list.close();
    EXPECT_EQ(currentPage(), before);
}
