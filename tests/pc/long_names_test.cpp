// Long names as text: DOS characters, UTF-8 and UTF-16 converted into one
// another, letter case, and the search patterns of 714Eh.
#include <gtest/gtest.h>

#include "pc/long_names.h"
#include "pc/name_text.h"

namespace {

TEST(NameText, DosCharactersAndUtf8BothWays) {
    // Every byte of a name comes back from its UTF-8; the upper half is
    // the code page's letters, the lower half ASCII with its controls.
    for (int b = 1; b < 256; ++b) {
        // The count starts at 1, so the 00h byte is not tried. Each byte makes a one-character
        // name of its own, so a failure names the byte that did not come back.
        std::string dos(1, char(b)), back;
        std::string utf8 = pc::utf8FromDos(dos);
        ASSERT_TRUE(pc::dosFromUtf8(utf8, back)) << b;
        EXPECT_EQ(back, dos) << b;
        if (b < 0x80) {
            EXPECT_EQ(utf8, dos);
        }
    }
    EXPECT_EQ(pc::utf8FromDos("caf\x82 \xE4\xE5\xFF"), "café Σσ\u00A0");
    std::string dos;
    // Refused in turn: letters the code page lacks; two signs that code page 437 draws for 7Fh and
    // 01h, bytes that convert as controls here; a lead byte with nothing after it; an overlong
    // slash; the surrogate D800h; a value past 10FFFFh; and FFh, which UTF-8 never uses.
    for (const char* refused : {"Привет", "⌂", "☺", "\xC3", "\xC0\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80", "a\xFF"}) {
        EXPECT_FALSE(pc::dosFromUtf8(refused, dos)) << refused;
    }

    std::string utf8;
    // Four units make three characters: D83Dh and DE00h join as 10000h + (3Dh << 10) + 200h =
    // 1F600h.
    const uint16_t pair[] = {'a', 0xD83D, 0xDE00, 0x0416};
    ASSERT_TRUE(pc::utf8FromUtf16(pair, 4, utf8));
    EXPECT_EQ(utf8, "a😀Ж");
    // A high surrogate before a plain letter, a low one with no high before it, and a high one
    // where the count ends.
    const uint16_t lone[] = {0xD83D, 'a'}, trailing[] = {'a', 0xDE00}, cut[] = {'a', 0xD83D};
    EXPECT_FALSE(pc::utf8FromUtf16(lone, 2, utf8));
    EXPECT_FALSE(pc::utf8FromUtf16(trailing, 2, utf8));
    EXPECT_FALSE(pc::utf8FromUtf16(cut, 2, utf8));
}

TEST(NameText, LetterCase) {
    struct Case {
        const char *one, *other;
        bool same;
    };
    // Folding goes letter by letter: both small sigmas meet the capital, but ß does not grow into
    // SS.
    const Case cases[] = {
        {"readme.txt", "README.TXT", true}, {"café", "CAFÉ", true},    {"ÿ", "Ÿ", true},
        {"Привет", "пРИВЕТ", true},         {"ёж", "ЁЖ", true},        {"σοφός", "ΣΟΦΌΣ", true},
        {"ς", "Σ", true},                   {"Łódź", "ŁÓDŹ", true},    {"ĳ", "Ĳ", true},
        {"ß", "SS", false},                 {"ı", "I", false},         {"日本", "日本", true},
        {"a_b", "a:b", false},              {"µ", "Μ", false},
    };
    for (const Case& c : cases) {
        std::string a, b;
        ASSERT_TRUE(pc::foldedName(c.one, a));
        ASSERT_TRUE(pc::foldedName(c.other, b));
        EXPECT_EQ(a == b, c.same) << c.one << " ~ " << c.other;
    }
    std::string key;
    EXPECT_FALSE(pc::foldedName("bad\xFF", key));
}

TEST(LongNames, Patterns) {
    // The cases keep a pointer into this string, so it has to outlive them. Against five stars
    // each followed by 'a', a matcher that tried every split would face about 2.5 billion ways to
    // place them before failing.
    const std::string manyA(200, 'a');
    struct Case {
        const char *pattern, *name;
        bool matches;
    };
    // A '?' may stand for no character before a point or at the name's end, so "a?.txt" takes
    // "a.txt", yet it never takes the point itself.
    const Case cases[] = {
        {"*", "anything at all.tar.gz", true},
        {"*.*", "no point", true},
        {"*.*", ".", true},
        {"*.txt", "Notes.TXT", true},
        {"*.txt", "notes.txt.bak", false},
        {"*.txt", "archive.tar.txt", true},
        {"a*b*c", "aXbYbZc", true},
        {"a*b*c", "aXbYbZ", false},
        {"*a*a*a*a*a*b", manyA.c_str(), false},
        {"file.*", "file", true},
        {"file.*", "file.", true},
        {"file.*", "filer", false},
        {"?", "x", true},
        {"?", ".", false},
        {"a?.txt", "a.txt", true},
        {"a?.txt", "ab.txt", true},
        {"a?.txt", "abc.txt", false},
        {"??.*", "a", true},
        {"???", "abcd", false},
        {"*ьй*", "СЛЬЙ", true},
        {"é*", "ÉTÉ", true},
        {"_*", "Привет", false},
        {"README", "readme", true},
    };
    for (const Case& c : cases) {
        pc::LongNamePattern pattern;
        ASSERT_TRUE(pattern.parse(c.pattern)) << c.pattern;
        EXPECT_EQ(pattern.matches(c.name), c.matches) << c.pattern << " ~ " << c.name;
    }
    pc::LongNamePattern pattern;
    for (const char* refused : {"", "a<b", "a|b", "a\\b", "a:b", "a\x01", "bad\xFF"}) {
        EXPECT_FALSE(pattern.parse(refused)) << refused;
    }
    EXPECT_FALSE(pattern.parse(std::string(256, '*')));
}

}  // namespace
