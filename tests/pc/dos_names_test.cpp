// The 8.3 rules: names a program gives, host names DOS can see, and search
// templates.
#include "pc/dos_names.h"

#include <gtest/gtest.h>

namespace {

using pc::DosNameKind;

// Each name goes through checkDosName, which returns a kind and, for a valid name, its upper-case
// form without a trailing dot: "NAME." becomes NAME.
TEST(DosNames, NamesAProgramGives) {
    struct Case {
        const char* name;
        DosNameKind kind;
        // Compared only for valid names; the empty strings in the other rows are never checked.
        const char* canonical;
    };
    // A device is recognised by the whole part before the dot, in any case and with any extension:
    // "nul." and "LPT3.X" are devices, while CONSOLE, COM5 and LPT4.TXT are ordinary names.
    const Case cases[] = {
        {"readme.txt", DosNameKind::valid, "README.TXT"},
        {"12345678.123", DosNameKind::valid, "12345678.123"},
        {"A", DosNameKind::valid, "A"},
        {"NAME.", DosNameKind::valid, "NAME"},
        {"$~!#%&'(", DosNameKind::valid, "$~!#%&'("},
        {"{a}-@^_`.)", DosNameKind::valid, "{A}-@^_`.)"},
        {"\x82t\xE9.\xA0", DosNameKind::valid, "\x82T\xE9.\xA0"},  // code page letters stay
        {"COM5", DosNameKind::valid, "COM5"},
        {"LPT4.TXT", DosNameKind::valid, "LPT4.TXT"},
        {"CONSOLE", DosNameKind::valid, "CONSOLE"},
        {"con", DosNameKind::device, ""},
        {"Clock$.dat", DosNameKind::device, ""},
        {"LPT3.X", DosNameKind::device, ""},
        {"nul.", DosNameKind::device, ""},
        {"123456789", DosNameKind::invalid, ""},
        {"A.1234", DosNameKind::invalid, ""},
        {"A.B.C", DosNameKind::invalid, ""},
        {"A..B", DosNameKind::invalid, ""},
        {".TXT", DosNameKind::invalid, ""},
        {"", DosNameKind::invalid, ""},
        {".", DosNameKind::invalid, ""},
        {"A B", DosNameKind::invalid, ""},
        {"A\tB", DosNameKind::invalid, ""},
        {"A\x7F", DosNameKind::invalid, ""},
    };
    for (const Case& c : cases) {
        std::string canonical;
        EXPECT_EQ(pc::checkDosName(c.name, canonical), c.kind) << c.name;
        if (c.kind == DosNameKind::valid) {
            EXPECT_EQ(canonical, c.canonical) << c.name;
        }
    }
    // Each character stands between two good letters, so it alone can make the name invalid.
    // Looping over a std::string leaves out the literal's closing NUL.
    for (char bad : std::string("\"*+,/:;<=>?[\\]|")) {
        std::string canonical;
        EXPECT_EQ(pc::checkDosName(std::string("A") + bad + "B", canonical), DosNameKind::invalid)
            << bad;
    }
}

// Stricter than checkDosName on one point: a host file "readme." stays hidden, though a program
// may write "NAME." for NAME.
TEST(DosNames, HostNamesDosCanSee) {
    for (const char* name : {"readme.txt", "Mixed.Txt", "UPPER", "a.b"}) {
        EXPECT_TRUE(pc::isHostName83(name)) << name;
    }
    for (const char* name : {"readme.", ".hidden", "LongFileName.txt", "con.txt", "a b", ".", ".."}) {
        EXPECT_FALSE(pc::isHostName83(name)) << name;
    }
}

TEST(DosNames, SearchTemplates) {
    struct Case {
        const char* pattern;
        const char* name;
        bool matches;
    };
    // A "?" also matches the blank padding of a short name, so "A?.*" takes A.TXT but not A22.TXT,
    // whose third character has no counterpart. A template without a dot asks for an empty
    // extension, so "*" finds NOEXT but not README.TXT.
    const Case cases[] = {
        {"*.*", "README.TXT", true},   {"*.*", "NOEXT", true},        {"*.*", ".", true},
        {"*.*", "..", true},           {"*", "NOEXT", true},          {"*", "README.TXT", false},
        {"*.txt", "README.TXT", true}, {"R*E.TXT", "ROBOT.TXT", true}, {"A?.*", "A1.TXT", true},
        {"A?.*", "A.TXT", true},       {"A?.*", "A22.TXT", false},    {"????????.???", "X.Y", true},
        {"README.TXT", "README.TXT", true}, {"README", "README.TXT", false},
        {"TOOLONGNAME.TEXT", "TOOLONGN.TEX", true},  // DOS cuts a template to 8.3
    };
    for (const Case& c : cases) {
        pc::FcbName fcb;
        // ASSERT ends the test here, since matching against a template that failed to parse would
        // prove nothing.
        ASSERT_TRUE(pc::parseSearchTemplate(c.pattern, fcb)) << c.pattern;
        EXPECT_EQ(pc::templateMatches(fcb, pc::fcbName(c.name)), c.matches)
            << c.pattern << " ~ " << c.name;
    }
    // Only excess length is forgiven in a template; an empty one, a second dot or a forbidden
    // character still fails.
    pc::FcbName fcb;
    EXPECT_FALSE(pc::parseSearchTemplate("", fcb));
    EXPECT_FALSE(pc::parseSearchTemplate("A.B.C", fcb));
    EXPECT_FALSE(pc::parseSearchTemplate("A<B", fcb));
}

}  // namespace
