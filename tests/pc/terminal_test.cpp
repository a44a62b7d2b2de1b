/*
 * Checks which BIOS code each key read through curses becomes; the flag tells curses' own key
 * numbers from plain characters.
 */
#include <curses.h>
#include <gtest/gtest.h>

#include "pc/terminal.h"

TEST(TerminalKeys, BecomeBiosCodes) {
    struct Case { int key; bool isKeyCode; uint16_t code; };
    // Code 0 stands for a key without a BIOS code, as F2 and the euro sign here. Characters are
    // Unicode: 00E9h becomes its code page byte, 82h, with scan code 0.
    const Case cases[] = {
        {KEY_UP, true, 0x4800},    {KEY_DOWN, true, 0x5000},   {KEY_LEFT, true, 0x4B00},
        {KEY_RIGHT, true, 0x4D00}, {KEY_HOME, true, 0x4700},   {KEY_END, true, 0x4F00},
        {KEY_PPAGE, true, 0x4900}, {KEY_NPAGE, true, 0x5100},  {KEY_DC, true, 0x5300},
        {KEY_BTAB, true, 0x0F00},  {KEY_BACKSPACE, true, 0x0E08}, {KEY_F(1), true, 0x3B00},
        {KEY_F(2), true, 0},       {127, false, 0x0E08},       {8, false, 0x0E08},
        {9, false, 0x0F09},        {13, false, 0x1C0D},        {27, false, 0x011B},
        {3, false, 0x2E03},        {6, false, 0x2106},         {7, false, 0x2207},
        {21, false, 0x1615},       {'a', false, 0x1E61},       {'A', false, 0x1E41},
        {' ', false, 0x3920},      {0x00E9, false, 0x0082},    {0x20AC, false, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(pc::biosCodeOfCursesKey(c.key, c.isKeyCode), c.code) << c.key;
    }
}
