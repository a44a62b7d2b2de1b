// Names between UTF-16, DOS characters and the host's UTF-8, checked
// against iconv's code page 437.
#include "copy/host_text.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <string>
#include <vector>

namespace {

std::string iconvOf(const std::string& bytes, const char* from, const char* to) {
    iconv_t cd = iconv_open(to, from);
    EXPECT_NE(cd, iconv_t(-1));
    std::string in(bytes), out(4 * bytes.size() + 8, '\0');
    char* inPointer = in.data();
    char* outPointer = out.data();
    size_t inLeft = in.size(), outLeft = out.size();
    size_t result = iconv(cd, &inPointer, &inLeft, &outPointer, &outLeft);
    iconv_close(cd);
    if (result == size_t(-1)) return "<none>";
    out.resize(out.size() - outLeft);
    return out;
}

// Puts the low byte first and adds no byte order mark, as iconv's "UTF-16LE" expects.
std::string utf16le(const std::vector<uint16_t>& units) {
    std::string bytes;
    for (uint16_t u : units) bytes += {char(u & 0xFF), char(u >> 8)};
    return bytes;
}

}  // namespace

TEST(HostText, EveryDosCharacterAsIconvHasIt) {
    // Iconv's code page 437 puts control pictures nowhere: the bytes below
    // 80h are ASCII both ways.
    for (unsigned c = 1; c < 256; ++c) {
        std::string expected = iconvOf(std::string(1, char(c)), "CP437", "UTF-8");
        EXPECT_EQ(std::string(utf8FromDos(String(std::string(1, char(c)).c_str())).text()), expected) << c;
        EXPECT_EQ(std::string(dosFromUtf8(String(expected.c_str())).text()), std::string(1, char(c))) << c;
    }
}

TEST(HostText, LongNamesToUtf8AndBack) {
    struct Case {
        std::vector<uint16_t> units;
        bool valid;
    } cases[] = {
        {{'r', 'e', 'a', 'd', 'm', 'e', '.', 't', 'x', 't'}, true},
        {{0x041F, 0x0440, 0x0438, 0x0432, 0x0435, 0x0442, '.', 't', 'x', 't'}, true},  // Привет.txt
        {{0x6587, 0x4EF6}, true},                                                       // 文件
        {{0xD83D, 0xDE00, '!'}, true},                                                  // a pair: 😀!
        {{'a', 0xD83D}, false},                                                         // half a pair
        {{0xDE00, 'a'}, false},
        {{'a', 0, 'b'}, false},
    };
    for (const Case& c : cases) {
        String text;
        EXPECT_EQ(utf8FromUnits(c.units.data(), uint16_t(c.units.size()), text), c.valid);
        // A refused name must leave the text empty, with no converted first part in it.
        if (!c.valid) {
            EXPECT_EQ(text.length(), 0);
            continue;
        }
        EXPECT_EQ(std::string(text.text()), iconvOf(utf16le(c.units), "UTF-16LE", "UTF-8"));
        // The longest case has 10 units, so 16 leave room for the closing zero that is checked
        // below.
        uint16_t back[16];
        ASSERT_TRUE(unitsFromUtf8(text, back, 16));
        EXPECT_EQ(std::vector<uint16_t>(back, back + c.units.size()), c.units);
        EXPECT_EQ(back[c.units.size()], 0);
    }
}

TEST(HostText, BytesThatAreNoUtf8AreRefusedAndShownAsQuestionMarks) {
    // In order: a lone continuation byte, a lead byte without its continuation, an overlong slash,
    // the surrogate D800h, a value above 10FFFFh, and a three-byte character cut after two.
    for (const char* bad : {"\x80", "a\xC3", "\xC0\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\xE2\x82"}) {
        uint16_t units[16];
        EXPECT_FALSE(unitsFromUtf8(String(bad), units, 16)) << bad;
        EXPECT_NE(std::string(dosFromUtf8(String(bad)).text()).find('?'), std::string::npos) << bad;
    }
    // Too long for the room given, its end included.
    uint16_t units[4];
    // Three characters and the closing zero fill the 4 units exactly; a fourth character leaves no
    // place for the zero.
    EXPECT_TRUE(unitsFromUtf8(String("abc"), units, 4));
    EXPECT_FALSE(unitsFromUtf8(String("abcd"), units, 4));
    // What code page 437 lacks is a question mark on the screen.
    EXPECT_EQ(std::string(dosFromUtf8(String("\xD0\x9F.txt")).text()), "?.txt");
}
