/*
 * Checks the code page 437 mapping in both directions, then the text form of the 80 by 25 video
 * page. The screen tests write straight into the shared page or set the cursor through interrupt
 * 10h, then parse what screenFileText returns. Page and cursor outlive a single step, so each test
 * sets the state it reads.
 */
#include <gtest/gtest.h>

#include <set>
#include <sstream>

#include "pc/code_page_437.h"
#include "pc/machine.h"
#include "pc/screen_file.h"
#include "pc/video.h"

TEST(CodePage437, ControlBytesAreGlyphs) {
    struct Case { uint8_t byte; const char* glyph; };
    const Case cases[] = {
        {0x00, " "}, {0x01, "☺"}, {0x10, "►"}, {0x18, "↑"}, {0x19, "↓"}, {0x1E, "▲"},
        {0x1F, "▼"}, {0x41, "A"}, {0x7F, "⌂"}, {0x82, "é"}, {0xB0, "░"}, {0xB1, "▒"},
        {0xB2, "▓"}, {0xB5, "╡"}, {0xC6, "╞"}, {0xC9, "╔"}, {0xCD, "═"}, {0xDB, "█"},
        {0xE1, "ß"}, {0xFE, "■"},
    };
    for (const Case& c : cases) EXPECT_STREQ(pc::cp437Glyph(c.byte), c.glyph) << int(c.byte);
}

TEST(CodePage437, EveryByteHasItsOwnGlyph) {
    std::set<char32_t> seen;
    // Byte 0 is left out because it shows as a blank, as 20h does, and a second blank would fail
    // the insert.
    for (int byte = 1; byte < 256; ++byte) {
        char32_t point = pc::cp437CodePoint(uint8_t(byte));
        EXPECT_TRUE(seen.insert(point).second) << "byte " << byte;
        EXPECT_EQ(pc::cp437Byte(point), byte);
    }
}

TEST(ScreenFile, HoldsTheGlyphsThenTheAttributesInHex) {
    uint8_t* page = pc::textPage();
    for (int cell = 0; cell < 2000; ++cell) {
        page[cell * 2] = ' ';
        page[cell * 2 + 1] = 0x07;
    }
    page[0] = 0xC9;
    page[1] = 0x1F;
    page[(24 * 80 + 79) * 2] = 'z';
    page[(24 * 80 + 79) * 2 + 1] = 0xF0;
    // Only the character byte changes here, so this cell keeps attribute 07.
    page[(3 * 80 + 5) * 2] = 0x10;

    std::istringstream file(pc::screenFileText());
    std::vector<std::string> lines;
    for (std::string line; std::getline(file, line);) lines.push_back(line);
    // 25 rows of glyphs, 25 rows of attributes and the cursor line.
    ASSERT_EQ(lines.size(), 51u);
    EXPECT_EQ(lines[0], "╔" + std::string(79, ' '));
    EXPECT_EQ(lines[3], "     ►" + std::string(74, ' '));
    EXPECT_EQ(lines[24], std::string(79, ' ') + "z");
    std::string grey;
    for (int i = 0; i < 79; ++i) grey += "07";
    EXPECT_EQ(lines[25], "1F" + grey);
    EXPECT_EQ(lines[49].size(), 160u);
    // Each cell takes two hex digits, so offset 156 is column 78, still 07, followed by the last
    // cell's F0.
    EXPECT_EQ(lines[49].substr(156), "07F0");
}

namespace {

pc::Regs video(uint16_t ax, uint16_t cx = 0, uint16_t dx = 0) {
    pc::Regs regs;
    regs.ax = ax;
    regs.cx = cx;
    regs.dx = dx;
    pc::interrupt(0x10, regs);
    return regs;
}

std::string lastLine(const std::string& text) {
    // The text must end in a newline; the search starts before it. For "a\nbc\n" it finds index 1,
    // so start is 2 and the length is 5 - 1 - 2 = 2, giving "bc".
    size_t start = text.rfind('\n', text.size() - 2) + 1;
    return text.substr(start, text.size() - 1 - start);
}

}  // namespace

// Functions 01h and 02h say where the cursor shows and whether it does;
// 03h reads both back; the screen file's last line records it.
TEST(ScreenFile, EndsWithWhereTheCursorShows) {
    struct Case { const char* what; uint16_t shape; uint16_t place; const char* line; };
    // The high byte of place is the row and the low byte the column: 0x0D16 is row 13, column 22.
    const Case cases[] = {
        {"underline", 0x0607, 0x0D16, "cursor 13 22"},
        {"block, last cell", 0x000F, 0x184F, "cursor 24 79"},
        {"bit 5 of the start line", 0x2607, 0x0D16, "cursor hidden"},
        {"start below the end", 0x0706, 0x0D16, "cursor hidden"},
        {"parked below the screen", 0x0607, 0x1A00, "cursor hidden"},
        {"past the last column", 0x0607, 0x0050, "cursor hidden"},
    };
    for (const Case& c : cases) {
        video(0x0100, c.shape);
        video(0x0200, 0, c.place);
        pc::Regs back = video(0x0300);
        EXPECT_EQ(back.cx, c.shape) << c.what;
        EXPECT_EQ(back.dx, c.place) << c.what;
        EXPECT_EQ(lastLine(pc::screenFileText()), c.line) << c.what;
    }
    // Setting the mode gives the underline back, at the top left.
    video(0x0100, 0x2000);
    // The last case left the cursor at column 80, so "cursor 0 0" below can only come from this
    // call.
    video(0x0083);  // mode 3, the page kept
    EXPECT_EQ(video(0x0300).cx, 0x0607);
    EXPECT_EQ(lastLine(pc::screenFileText()), "cursor 0 0");
}
