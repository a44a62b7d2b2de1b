/*
 * Draws key-help lines over a patterned page and reads back the characters and colours of the
 * cells, along with the colours of the cells just outside the given width.
 */
#include <gtest/gtest.h>

#include "screen_access.h"
#include "ui/key_help.h"

TEST(DrawKeyHelp, MarkersSwitchColourAndTakeNoCell) {
    struct Case {
        const char* text;
        uint8_t width;
        const char* shown;       // the cells written
        const char* colours;     // per cell: A or B
    };
    // The first text has 13 characters, of which two are markers, so it fills 11 cells exactly;
    // width 15 adds four blanks, and a width that is too small cuts the text.
    const Case cases[] = {
        {"\xB5 ~F1~-Help \xC6", 11, "\xB5 F1-Help \xC6", "AABBAAAAAAA"},
        {"\xB5 ~F1~-Help \xC6", 15, "\xB5 F1-Help \xC6    ", "AABBAAAAAAAAAAA"},
        {"~Esc~ ends", 6, "Esc en", "BBBAAA"},
        {"no markers", 12, "no markers  ", "AAAAAAAAAAAA"},
        {"~open", 7, "open   ", "BBBBBBB"},  // the end pads in the colour in force
        {"", 3, "   ", "AAA"},
    };
    for (const Case& c : cases) {
        fillPattern();
        Page before = currentPage();
        drawKeyHelp(c.text, '~', 24, 2, c.width, 0x1F, 0x1E);
        EXPECT_EQ(textAt(24, 2, c.width), c.shown) << c.text;
        for (int i = 0; i < c.width; ++i) {
            EXPECT_EQ(attrAt(24, 2 + i), c.colours[i] == 'A' ? 0x1F : 0x1E) << c.text << " cell " << i;
        }
        // The cells on both sides must keep their pattern, or the line has run past its width.
        EXPECT_EQ(attrAt(24, 2 + c.width), attrAt(before, 24, 2 + c.width)) << c.text;
        EXPECT_EQ(attrAt(24, 1), attrAt(before, 24, 1)) << c.text;
    }
}

TEST(DrawKeyHelp, WidthZeroDrawsNothing) {
    fillPattern();
    Page before = currentPage();
    drawKeyHelp("~F1~", '~', 10, 10, 0, 0x1F, 0x1E);
    EXPECT_EQ(currentPage(), before);
}
