/*
 * Scrolls a text pane with scripted keys and checks the first visible line, the rows on screen and
 * the thumb of the scroll bar. Two header lines stay in place while the rest moves under them, so
 * the largest top is the line count less 21. A step redraws after its key, which is why the live
 * page can be read as soon as stepWith returns.
 */
#include <gtest/gtest.h>

#include "key_feeder.h"
#include "screen_access.h"
#include "ui/text_pane.h"

namespace {

// The viewer's pane: 23 rows, two header lines, so 19 scrolling rows on
// rows 3 to 21 of the window (screen rows 4 to 22).
struct PaneFixture : ::testing::Test {
    TextPane pane{0, 1, 80, 23, 2, 0x1F, "Viewer", 3};

    void fill(int count) {
        for (int i = 0; i < count; ++i) pane.addLine(String(("Line " + std::to_string(i)).c_str()));
    }
    std::string shownRow(int windowRow) {
        std::string text = textAt(1 + windowRow, 1, 78);
        return text.substr(0, text.find_last_not_of(' ') + 1);
    }
    void stepWith(const char* script) {
        KeyFeeder keys(script);
        while (keys.keysLeft() > 0) pane.step();
    }
    // The window row of the scroll bar's thumb, or -1.
    int thumbRow() {
        int found = -1;
        // Rows 3 and 21 hold the arrows, which leaves 17 rows for the thumb.
        for (int row = 4; row <= 20; ++row) {
            if (charAt(1 + row, 79) == 0xB2) {
                EXPECT_EQ(found, -1) << "two thumbs";
                found = row;
            }
        }
        return found;
    }
};

}  // namespace

TEST_F(PaneFixture, ThirtyFourLinesScrollToLastThirteen) {
    fill(34);
    pane.open();
    stepWith("{Down}");
    EXPECT_EQ(pane.top(), 1);
    EXPECT_EQ(shownRow(1), "Line 0");
    EXPECT_EQ(shownRow(2), "Line 1");
    EXPECT_EQ(shownRow(3), "Line 3");
    EXPECT_EQ(shownRow(21), "Line 21");
    stepWith("{End}");
    EXPECT_EQ(pane.top(), 13);
    EXPECT_EQ(shownRow(3), "Line 15");
    EXPECT_EQ(shownRow(21), "Line 33");
    EXPECT_EQ(thumbRow(), 20);  // the last ░ row
    // PgUp leaves the view at 13 although there are lines above it, so it does not scroll this
    // pane.
    stepWith("{Down}{PgDn}{PgUp}{Tab}");
    EXPECT_EQ(pane.top(), 13);
    stepWith("{Home}");
    EXPECT_EQ(thumbRow(), 4);
    stepWith("{Up}");
    EXPECT_EQ(pane.top(), 0);
    pane.close();
}

TEST_F(PaneFixture, ScrollBarReplacesTheRightFrame) {
    fill(34);
    pane.open();
    stepWith("{Down}");
    EXPECT_EQ(charAt(2, 79), 0xBA);  // header rows keep the frame
    EXPECT_EQ(charAt(4, 79), 0x1E);
    EXPECT_EQ(attrAt(4, 79), 0xF1);
    EXPECT_EQ(charAt(22, 79), 0x1F);
    EXPECT_EQ(attrAt(22, 79), 0xF1);
    for (int row = 5; row <= 21; ++row) {
        EXPECT_TRUE(charAt(row, 79) == 0xB0 || charAt(row, 79) == 0xB2) << row;
        EXPECT_EQ(attrAt(row, 79), 0x1F) << row;
    }
    // Top 1 of at most 13 is spread over 16 steps with the fraction cut, which gives row 5; top 13
    // gives row 20.
    EXPECT_EQ(thumbRow(), 4 + 16 / 13);
    pane.close();
}

TEST_F(PaneFixture, ShortPaneNeverScrollsAndHasNoThumb) {
    // Eight lines under the headers fit in 19 rows, so there is no range to place a thumb in.
    fill(10);
    pane.open();
    for (const char* key : {"{Down}", "{End}", "{PgDn}", "{Up}", "{Home}"}) {
        stepWith(key);
        EXPECT_EQ(pane.top(), 0) << key;
        EXPECT_EQ(thumbRow(), -1) << key;
    }
    EXPECT_EQ(shownRow(12), "");
    pane.close();
}

TEST_F(PaneFixture, HoldsAtMost255LinesAndClearScrollsBack) {
    fill(300);
    EXPECT_EQ(pane.count(), 255);
    pane.open();
    stepWith("{End}");
    EXPECT_EQ(pane.top(), 255 - 23 + 2);
    EXPECT_EQ(shownRow(21), "Line 254");
    pane.clear();
    EXPECT_EQ(pane.count(), 0);
    // clear resets top at once, without waiting for a step.
    EXPECT_EQ(pane.top(), 0);
    fill(3);
    // Enter does not scroll; the step is there to draw the new lines.
    stepWith("{Enter}");
    EXPECT_EQ(shownRow(3), "Line 2");
    pane.close();
}
