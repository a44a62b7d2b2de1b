/*
 * Checks the code page 437 tables and the screen file built from the text page. The screen test
 * writes characters and attributes straight into the page, then splits screenFileText into lines:
 * 25 rows of glyphs, then 25 rows of attributes.
 */
#include <gtest/gtest.h>

#include <set>
#include <sstream>

#include "pc/code_page_437.h"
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
    // Byte 0 is left out because it shows as a space, as 20h does, and would count as a duplicate.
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
    // The last cell is 24 * 80 + 79 = 1999; its character is byte 3998 of the page and its
    // attribute byte 3999.
    page[(24 * 80 + 79) * 2] = 'z';
    page[(24 * 80 + 79) * 2 + 1] = 0xF0;
    page[(3 * 80 + 5) * 2] = 0x10;

    std::istringstream file(pc::screenFileText());
    std::vector<std::string> lines;
    for (std::string line; std::getline(file, line);) lines.push_back(line);
    ASSERT_EQ(lines.size(), 50u);
    EXPECT_EQ(lines[0], "╔" + std::string(79, ' '));
    EXPECT_EQ(lines[3], "     ►" + std::string(74, ' '));
    EXPECT_EQ(lines[24], std::string(79, ' ') + "z");
    std::string grey;
    for (int i = 0; i < 79; ++i) grey += "07";
    EXPECT_EQ(lines[25], "1F" + grey);
    EXPECT_EQ(lines[49].size(), 160u);
    // Two hex digits a cell put column 78 at 156 and column 79 at 158.
    EXPECT_EQ(lines[49].substr(156), "07F0");
}
