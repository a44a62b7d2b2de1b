/*
 * Opens windows on the text page and reads the cells back to check frame, title, text, colours and
 * what closing restores. A test compares characters and attributes apart, or whole page snapshots
 * taken before and after a change. Window takes its position column first, while putText,
 * putChars, paint and the reading helpers take the row first.
 */
#include <gtest/gtest.h>

#include "screen_access.h"
#include "ui/window.h"

TEST(Window, DoubleFrameCoversTheBoxInItsColour) {
    fillPattern();
    Window window(27, 0, 52, 23, 0x1F, 1, "");
    Page page = currentPage();
    for (int row = 0; row < 23; ++row) {
        for (int column = 27; column <= 78; ++column) {
            uint8_t expected = ' ';
            bool left = column == 27, right = column == 78;
            if (row == 0) expected = left ? 0xC9 : right ? 0xBB : 0xCD;
            else if (row == 22) expected = left ? 0xC8 : right ? 0xBC : 0xCD;
            else if (left || right) expected = 0xBA;
            ASSERT_EQ(charAt(page, row, column), expected) << row << "," << column;
            ASSERT_EQ(attrAt(page, row, column), 0x1F) << row << "," << column;
        }
    }
}

TEST(Window, TitleIsCentredWithASpaceEachSide) {
    Window window(10, 2, 25, 5, 0x1F, 1, "Drives");
    // The title with its two spaces takes 8 of the 25 cells, so it starts (25 - 8) / 2 = 8 cells
    // in, rounded down: columns 18 to 25, with frame on 17 and 26.
    EXPECT_EQ(textAt(2, 10 + 8, 8), " Drives ");
    EXPECT_EQ(charAt(2, 17), 0xCD);
    EXPECT_EQ(charAt(2, 26), 0xCD);
}

TEST(Window, PlainStyleIsSpacesAndStillShowsTheTitle) {
    Window window(0, 0, 20, 4, 0x4F, 0, "Hi");
    EXPECT_EQ(textAt(0, 0, 20), std::string(8, ' ') + " Hi " + std::string(8, ' '));
    for (int row = 1; row < 4; ++row) EXPECT_EQ(textAt(row, 0, 20), std::string(20, ' '));
    EXPECT_EQ(attrAt(3, 19), 0x4F);
    EXPECT_NE(attrAt(4, 0), 0x4F);
}

TEST(Window, ClosingGivesBackThePageByteForByte) {
    fillPattern();
    Page before = currentPage();
    {
        Window outer(27, 0, 52, 23, 0x1F, 1, "Drives");
        outer.putText("inside", 1, 1, 0x1E);
        Page withOuter = currentPage();
        {
            Window inner(5, 5, 30, 10, 0x4F, 0, "Error");
            // Outside both windows too: closing undoes every change.
            inner.putText("far away", 19, 40, 0x07);
            // Offset 4090 lies past the 25 rows of 80 two-byte cells, which end at 4000.
            pc::textPage()[4090] = 0x55;
        }
        EXPECT_EQ(currentPage(), withOuter);
    }
    EXPECT_EQ(currentPage(), before);
}

TEST(Window, PutTextStopsAtNulAndRunsOnPastTheRightEdge) {
    fillPattern();
    Window window(70, 3, 10, 3, 0x1F, 1, "");
    Page before = currentPage();
    window.putText("", 1, 1, 0x2E);
    EXPECT_EQ(currentPage(), before);

    String embedded("abcdef");
    // The NUL ends the text early, so column 74 keeps the window's own colour.
    embedded.text()[3] = 0;
    window.putText(embedded, 1, 1, 0x2E);
    EXPECT_EQ(textAt(4, 71, 4), "abc ");
    EXPECT_EQ(attrAt(4, 73), 0x2E);
    EXPECT_EQ(attrAt(4, 74), 0x1F);

    // Nine of the twelve characters fill columns 71 to 79 of row 4; the other three land on row 5.
    window.putText("0123456789AB", 1, 1, 0x2E);
    EXPECT_EQ(textAt(4, 71, 9), "012345678");
    EXPECT_EQ(textAt(5, 0, 3), "9AB");  // column 80 is column 0 of the next row
}

TEST(Window, PutCharsAndPaintTouchOnlyTheirHalfOfTheCells) {
    Window window(10, 5, 20, 6, 0x1F, 1, "");
    window.paint(2, 5, 3, 0x4E);
    // The text covers columns 14 to 17 but the paint only 15 to 17, so column 14 shows that
    // putChars leaves colours alone.
    window.putChars("xyzw", 2, 4);
    EXPECT_EQ(textAt(7, 14, 4), "xyzw");
    EXPECT_EQ(attrAt(7, 14), 0x1F);
    for (int column = 15; column < 18; ++column) EXPECT_EQ(attrAt(7, column), 0x4E);
    EXPECT_EQ(attrAt(7, 18), 0x1F);

    Page before = currentPage();
    // A width of 0 must paint nothing.
    window.paint(3, 1, 0, 0x70);
    EXPECT_EQ(currentPage(), before);
}
