/*
 * Pins down the exact results of String's formatting and editing and of the byte helpers, with
 * most cases placed at an edge: empty text, a cut past the end, a source inside the destination, a
 * full string. Some cases compare text() pointers as well, to tell an untouched block from a
 * copied one.
 */
#include <gtest/gtest.h>

#include <string>

#include "base/memory.h"
#include "base/string.h"

namespace {

// Takes the length from the String, not from the terminator, so a wrong length or a stray zero
// byte shows up in the comparison.
std::string s(const String& value) { return std::string(value.text(), value.length()); }

// Width pads on the left, and 0 sets no limit. A number too long for its width becomes that many #
// signs, so 999 in width 2 gives "##" and not a shortened, wrong number.
TEST(StringFormat, Decimal) {
    struct Case { uint32_t value; uint8_t width; const char* text; };
    const Case cases[] = {
        {0, 0, "0"}, {0, 3, "  0"}, {42, 5, "   42"}, {4294967295u, 0, "4294967295"},
        {999, 2, "##"}, {7, 1, "7"}, {100, 3, "100"}, {1000, 3, "###"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(s(String::decimal(c.value, c.width)), c.text) << c.value << " width " << int(c.width);
    }
}

// The second argument is the width of the whole part, the third the number of decimals. Extra
// digits are cut, not rounded (0.999 gives "0.99"), and 0 decimals still prints one.
TEST(StringFormat, FixedTruncatesAndPads) {
    EXPECT_EQ(s(String::fixed(3.5L, 1, 2)), "3.50");
    EXPECT_EQ(s(String::fixed(0.25L, 2, 1)), " 0.2");
    EXPECT_EQ(s(String::fixed(0.999L, 1, 2)), "0.99");
    EXPECT_EQ(s(String::fixed(12.0L, 3, 0)), " 12.0");
    EXPECT_EQ(s(String::fixed(2.75L, 1, 1)), "2.7");
    EXPECT_EQ(s(String::fixed(1.5L, 1, 3)), "1.500");
}

TEST(StringFormat, Hex) {
    EXPECT_EQ(s(String::hex(0)), "0000-0000");
    EXPECT_EQ(s(String::hex(1)), "0000-0001");
    EXPECT_EQ(s(String::hex(0xFFFFFFFFu)), "FFFF-FFFF");
    EXPECT_EQ(s(String::hex(0x12AB34CDu)), "12AB-34CD");
}

TEST(StringEdit, ResizeMidDropFirst) {
    String a("abc");
    a.resize(5);
    EXPECT_EQ(s(a), "abc  ");
    String b("abcdef");
    b.resize(2);
    EXPECT_EQ(s(b), "ab");
    b.resize(0);
    EXPECT_EQ(s(b), "");
    EXPECT_EQ(b.text()[0], 0);

    String c("abcdef");
    c.mid(2, 3);
    EXPECT_EQ(s(c), "cde");
    String d("abc");
    d.mid(1, 10);
    EXPECT_EQ(s(d), "bc");
    // Exactly the length, one more, and far more: each leaves an empty string.
    for (uint16_t n : {3, 4, 60000}) {
        String e("abc");
        e.dropFirst(n);
        EXPECT_EQ(s(e), "") << n;
    }
    // Bytes written through text() may be zeros; cutting keeps them all.
    String f("abcdef");
    f.text()[3] = 0;
    f.dropFirst(1);
    ASSERT_EQ(f.length(), 5);
    EXPECT_EQ(std::string(f.text(), 5), std::string("bc\0ef", 5));
}

TEST(StringEdit, FindTrimUpperEquals) {
    // Positions from find() count from 1, which frees 0 to mean not found; charAt() below counts
    // from 0.
    EXPECT_EQ(String("A.B.C").find('.'), 2);
    EXPECT_EQ(String("abc").find('x'), 0);
    EXPECT_EQ(String().find('a'), 0);

    String t("  a b  ");
    t.trim();
    EXPECT_EQ(s(t), "a b");
    String spaces("    ");
    spaces.trim();
    EXPECT_EQ(s(spaces), "");
    String right("   ");
    right.trimRight();
    EXPECT_EQ(s(right), "");
    String none("abc");
    char* before = none.text();
    none.trim();
    EXPECT_EQ(none.text(), before);

    // '{' directly follows 'z' and \x84 lies above ASCII, so both must stay as they are.
    String u("ab{z\x84");
    u.toUpper();
    EXPECT_EQ(s(u), "AB{Z\x84");

    EXPECT_FALSE(String("ABC").equals(String("abc")));
    EXPECT_TRUE(String().equals(String()));
    EXPECT_EQ(String("abc").charAt(3), 0);
    EXPECT_EQ(String("abc").charAt(1), 'b');
}

TEST(StringEdit, AppendAssignAndCopiesNeverShare) {
    String a("abc");
    char* before = a.text();
    a.append(String());
    a.append("");
    EXPECT_EQ(a.text(), before);
    a.append("de");
    EXPECT_EQ(s(a), "abcde");
    a.append(a);
    EXPECT_EQ(s(a), "abcdeabcde");
    a.append(a.text() + 8);  // from its own block, which the append replaces
    EXPECT_EQ(s(a), "abcdeabcdede");
    a.resize(10);

    String b(a);
    EXPECT_NE(b.text(), a.text());
    b.text()[0] = 'X';
    EXPECT_EQ(a.charAt(0), 'a');

    a.assign(a);
    EXPECT_EQ(s(a), "abcdeabcde");
    // The source is again the string's own block: offset 5 of "abcdeabcde" is the second "abcde".
    a.assign(a.text() + 5);
    EXPECT_EQ(s(a), "abcde");
}

TEST(ByteHelpers, CompareCopyFill) {
    EXPECT_EQ(compareBytes("ab", "ac", 2), -1);
    EXPECT_EQ(compareBytes("b", "a", 1), 1);
    EXPECT_EQ(compareBytes("x", "y", 0), 0);
    EXPECT_EQ(compareBytes("\x90", "a", 1), 1);  // unsigned bytes

    char buffer[8] = "abcdefg";
    // The ranges overlap: "cdef" lands on the first four bytes, and the old "efg" stays behind it.
    copyBytes(buffer, buffer + 2, 4);  // towards the start
    EXPECT_STREQ(buffer, "cdefefg");
    fillBytes(buffer, 'z', 3);
    EXPECT_STREQ(buffer, "zzzfefg");
    EXPECT_EQ(textLength(buffer), 7);
    EXPECT_EQ(textLength(""), 0);
}

// A text of 64 KiB or more (a DOS argument can be that long on the host)
// is cut to the 65,535 characters a String holds, and stays terminated.
TEST(LongText, CutTo65535Characters) {
    // 65535 just fits. The other two are 0 and 4464 modulo 65536, so a length that wrapped to 16
    // bits would be caught.
    for (size_t size : {size_t(65535), size_t(65536), size_t(70000)}) {
        SCOPED_TRACE(size);
        std::string text(size, 'x');
        EXPECT_EQ(textLength(text.c_str()), 65535);
        String cut(text.c_str());
        ASSERT_EQ(cut.length(), 65535);
        EXPECT_EQ(cut.text()[65535], 0);
        String copy(cut);
        EXPECT_EQ(copy.text()[65535], 0);
        copy.append("more");
        EXPECT_EQ(copy.length(), 65535);
        EXPECT_EQ(copy.text()[65535], 0);
    }
    // Only five of the eight characters fit, as 65530 + 5 = 65535, so the append is cut to
    // "abcde".
    String near(std::string(65530, 'y').c_str());
    near.append("abcdefgh");
    EXPECT_EQ(near.length(), 65535);
    EXPECT_STREQ(near.text() + 65530, "abcde");
}

}  // namespace
