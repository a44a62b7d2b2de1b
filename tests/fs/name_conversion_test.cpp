// UTF-16 names into DOS characters, the 8.3 split, DOS's upper case, and
// the 8.3 names made for entries that have none.
#include <gtest/gtest.h>
#include <iconv.h>
#include <locale.h>

#include <cstring>
#include <cwctype>
#include <string>
#include <vector>

#include "fs/name_conversion.h"
#include "fs/record_names.h"
#include "outcome_print.h"
#include "unicode_table_file.h"

namespace {

// Lays the name out as UTF-16, low byte first, in a blank-filled buffer of nameAreaSize bytes.
// convertName works in place, so the tests look for the result in the same buffer. The name may
// have at most half that many code units.
std::vector<uint8_t> area(const std::u16string& name) {
    std::vector<uint8_t> bytes(nameAreaSize, ' ');
    for (size_t k = 0; k < name.size(); ++k) {
        bytes[2 * k] = uint8_t(name[k]);
        bytes[2 * k + 1] = uint8_t(name[k] >> 8);
    }
    return bytes;
}

std::string text(const std::vector<uint8_t>& bytes, size_t n) { return std::string(bytes.begin(), bytes.begin() + long(n)); }

}  // namespace

TEST(ConvertName, WithoutTheTable) {
    // The handle is shared state, so it is cleared here rather than left as an earlier test had
    // it.
    unicodeHandle = 0;
    std::vector<uint8_t> name = area(u"B\u00f6\u0416e");
    convertName(name.data(), 4);
    // U+00F6 fits in a byte and keeps its value; U+0416 does not and becomes a question mark.
    // Eight bytes went in and four characters came out, so the second half must be blanked or old
    // code units would show.
    EXPECT_EQ(text(name, 8), "B\xF6?e    ");
    EXPECT_EQ(name[509], ' ');

    // The zero is added on its own because a literal with a zero inside would end there when made
    // into a string.
    std::vector<uint8_t> cut = area(std::u16string(u"ab") + char16_t(0) + u"cd");
    convertName(cut.data(), 5);
    EXPECT_EQ(text(cut, 10), "ab        ") << "a zero code unit ends the name";

    std::vector<uint8_t> empty = area(u"");
    convertName(empty.data(), 0);
    EXPECT_EQ(text(empty, nameAreaSize), std::string(nameAreaSize, ' '));
    uint8_t shortName[11];
    splitShortName(empty.data(), 0, shortName);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(shortName), 11), std::string(11, ' '));
}

TEST(ConvertName, ThroughUnicodeDat) {
    // The table has one byte for each code unit, at the offset of its value. 8Eh for U+0416 can
    // only come from the table, since without one the character would be a question mark.
    std::vector<uint8_t> table(65536, '?');
    table[0x0416] = 0x8E;
    table['A'] = 'A';
    TableFile file(table);
    std::vector<uint8_t> name = area(u"A\u0416");
    convertName(name.data(), 2);
    EXPECT_EQ(text(name, 4), "A\x8E  ");

    // U+0141 is offset 321 in a table of 256 bytes, so its low byte 41h stands, an A; x at 78h is
    // inside and gives the filler.
    TableFile shortTable(std::vector<uint8_t>(0x100, '#'));
    std::vector<uint8_t> beyond = area(u"\u0141x");
    convertName(beyond.data(), 2);
    EXPECT_EQ(text(beyond, 2), "A#") << "past the table's end: the low byte of the code unit";
}

TEST(ConvertName, UnicodeDatMadeByTheBuild) {
    std::string path = std::string(QUARRIK_BINARY_DIR) + "/Unicode.dat";
    FILE* f = fopen(path.c_str(), "rb");
    if (!f) GTEST_SKIP() << "no Unicode.dat in the build folder";
    std::vector<uint8_t> table(65536);
    ASSERT_EQ(fread(table.data(), 1, table.size(), f), table.size());
    fclose(f);
    // U+0141 and U+0105 are not in code page 437 and take their plain base letter; the last two
    // have no such letter and get a question mark.
    struct Case {
        char16_t unit;
        uint8_t character;
    } cases[] = {{u'A', 'A'},       {u'~', '~'},       {u'\u00e9', 0x82}, {u'\u00d6', 0x99}, {u'\u00df', 0xE1},
                 {u'\u2591', 0xB0}, {u'\u03a3', 0xE4}, {u'\u0141', 'L'},  {u'\u0105', 'a'},  {u'\u0416', '?'},
                 {u'\u4e2d', '?'}};
    for (const Case& c : cases) EXPECT_EQ(table[c.unit], c.character) << std::hex << int(c.unit);
}

TEST(ShortNames, SplitOfDosNames) {
    // Eight characters of the name and three of the extension are kept: LONGERNAME.HTML gives
    // LONGERNA and HTM.
    struct Case {
        const char* name;
        const char* shortName;
    } cases[] = {{"README.TXT", "README  TXT"}, {"AUTOEXEC.BAT", "AUTOEXECBAT"}, {"MAKEFILE", "MAKEFILE   "},
                 {"A.B", "A       B  "},         {"LONGERNAME.HTML", "LONGERNAHTM"}};
    for (const Case& c : cases) {
        uint8_t shortName[11];
        splitShortName(reinterpret_cast<const uint8_t*>(c.name), uint16_t(strlen(c.name)), shortName);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(shortName), 11), c.shortName) << c.name;
    }
}

namespace {

// The code page 437 character for a Unicode one, through iconv; -1 when
// code page 437 has none.
int cp437Of(iconv_t toCp437, char32_t unicode) {
    char in[4] = {char(unicode & 0xFF), char(unicode >> 8 & 0xFF), char(unicode >> 16 & 0xFF), 0};
    char out[4];
    char* inPointer = in;
    char* outPointer = out;
    size_t inLeft = 4, outLeft = sizeof out;
    // The null call puts the converter back in its starting state, so a character that failed
    // leaves nothing behind for the next.
    iconv(toCp437, nullptr, nullptr, nullptr, nullptr);
    if (iconv(toCp437, &inPointer, &inLeft, &outPointer, &outLeft) == size_t(-1) || sizeof out - outLeft != 1)
        return -1;
    return uint8_t(out[0]);
}

}  // namespace

// Every byte against iconv's code page 437 and the C library's upper case:
// a letter takes the capital Unicode gives it when code page 437 holds it.
TEST(DosUpperCase, EveryCharacterAsUnicodeUpperCasesIt) {
    iconv_t toUnicode = iconv_open("UTF-32LE", "CP437");
    iconv_t toCp437 = iconv_open("CP437", "UTF-32LE");
    // Only the character rules are loaded, and from a fixed locale, so the machine's language
    // settings do not change the expected capitals.
    locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t(0));
    if (toUnicode == iconv_t(-1) || toCp437 == iconv_t(-1) || !utf8) GTEST_SKIP() << "no code page 437 in iconv";
    for (int c = 0; c < 256; ++c) {
        char in = char(c);
        char out[4];
        char* inPointer = &in;
        char* outPointer = out;
        size_t inLeft = 1, outLeft = sizeof out;
        ASSERT_NE(iconv(toUnicode, &inPointer, &inLeft, &outPointer, &outLeft), size_t(-1)) << c;
        char32_t unicode = char32_t(uint8_t(out[0]) | uint8_t(out[1]) << 8 | uint8_t(out[2]) << 16);
        int capital = cp437Of(toCp437, char32_t(towupper_l(wint_t(unicode), utf8)));
        // 82h (U+00E9) becomes 90h (U+00C9). 85h (U+00E0) would need U+00C0, which code page 437
        // lacks, so it is expected unchanged.
        int expected = capital >= 0 ? capital : c;
        EXPECT_EQ(int(dosUpperCase(uint8_t(c))), expected)
            << std::hex << "character " << c << ", U+" << unsigned(unicode);
    }
    freelocale(utf8);
    iconv_close(toUnicode);
    iconv_close(toCp437);

    uint8_t name[] = "caf\x82 \xe1\x94.t~t";
    dosUpperCaseName(name, sizeof name - 1);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(name)), "CAF\x90 \xe1\x99.T~T");
}

namespace {

// Builds the value of an NTFS file name attribute: the parent folder's record number at 0, the
// length in characters at 40h, the name space at 41h and the UTF-16 name from 42h. The folder and
// the length are each stored in one byte here, so both must stay below 256.
std::string madeUp(const std::u16string& longName, uint32_t record, uint32_t recordCount,
                   const std::vector<TakenShortName>& taken = {}, uint32_t folder = 5) {
    std::vector<uint8_t> value(0x42 + 2 * longName.size());
    value[0] = uint8_t(folder);
    value[0x40] = uint8_t(longName.size());
    value[0x41] = 0;
    for (size_t k = 0; k < longName.size(); ++k) {
        value[0x42 + 2 * k] = uint8_t(longName[k]);
        value[0x43 + 2 * k] = uint8_t(longName[k] >> 8);
    }
    ntfs::RecordName names[1];
    uint16_t count = 0;
    EXPECT_EQ(ntfs::collectName(ByteView(value.data(), value.size()), names, count), ntfs::Outcome::ok);
    uint8_t shortName[11];
    ntfs::makeShortName(names[0], record, recordCount, folder, taken.data(), uint16_t(taken.size()),
                        shortName);
    return std::string(reinterpret_cast<char*>(shortName), 11);
}

}  // namespace

TEST(ShortNames, MadeForEntriesWithoutOne) {
    unicodeHandle = 0;
    // The base is cut so that the tilde and record number end at the eighth character. Blanks and
    // all dots but the last are dropped; other unfit characters become underscores. Seven digits
    // leave no room for letters. 10000000 has eight, so it is written as an A and six base 36
    // digits: 5 * 36^4 + 34 * 36^3 + 12 * 36^2 + 1 * 36 + 28 gives 05YC1S.
    struct Case {
        std::u16string name;
        uint32_t record;
        const char* shortName;
    } cases[] = {
        {u"report.doc", 40, "REPOR~40DOC"},
        {u"Quarterly Report 2003.xlsx", 7, "QUARTE~7XLS"},
        {u"a.b.c.tar.gz", 123, "ABCT~123GZ "},
        {u"x+y=z;[1],2.t t", 99, "X_Y_Z~99TT "},
        {u".profile", 1234, "PRO~1234   "},
        {u"B\u00f6se \u0416uk.txt", 15, "B\xF6SE_~15TXT"},
        {u"name", 1234567, "~1234567   "},
        {u"name", 10000000, "~A05YC1S   "},
    };
    for (const Case& c : cases) EXPECT_EQ(madeUp(c.name, c.record, 20000000), c.shortName);
}

TEST(ShortNames, MadeUpNamesStepAroundRealDosNames) {
    std::vector<TakenShortName> taken(2);
    taken[0].parent = 5;
    std::memcpy(taken[0].name, "REPOR~40DOC", 11);
    taken[1].parent = 5;
    std::memcpy(taken[1].name, "REPO~140DOC", 11);
    // Each clash adds the record count: 40 and 140 are taken, 240 is free. The sums lie past the
    // last record, so they cannot be another record's own number.
    EXPECT_EQ(madeUp(u"report.doc", 40, 100, taken), "REPO~240DOC");
    EXPECT_EQ(madeUp(u"report.doc", 40, 100, taken, 77), "REPOR~40DOC") << "another folder's names do not count";
    uint8_t real[11];
    std::memcpy(real, "REPOR~40DOC", 11);
    EXPECT_TRUE(ntfs::looksMadeUp(real));
    std::memcpy(real, "REPORT~1DOC", 11);
    EXPECT_FALSE(ntfs::looksMadeUp(real)) << "Windows' own numbers stay below 12";
    std::memcpy(real, "78F8~1  TXT", 11);
    EXPECT_FALSE(ntfs::looksMadeUp(real));
}

TEST(ShortNames, LongNamesThatAreValid83NamesStandAsTheyAre) {
    // Refused are a base over eight characters, an extension over three, a second or closing dot,
    // an empty base, a blank, a plus sign, a byte above 7Fh, and DOS device names in either case,
    // with or without an extension. console.txt passes because a device name must match the whole
    // base.
    struct Case {
        const char* name;
        const char* shortName;  // nullptr: no valid 8.3 name as it stands
    } cases[] = {
        {"readme.txt", "README  TXT"},   {"IMG_0001.JPG", "IMG_0001JPG"}, {"1", "1          "},
        {"QUARTE~1.TXT", "QUARTE~1TXT"}, {"a-b$c!.{x}", "A-B$C!  {X}"},  {"toolongname.txt", nullptr},
        {"name.html", nullptr},          {"a.b.c", nullptr},              {"abc.", nullptr},
        {".profile", nullptr},           {"two words.txt", nullptr},      {"a+b.txt", nullptr},
        {"con.txt", nullptr},            {"Lpt1", nullptr},               {"CLOCK$", nullptr},
        {"console.txt", "CONSOLE TXT"},  {"caf\x82.txt", nullptr},        {"", nullptr},
    };
    for (const Case& c : cases) {
        uint8_t shortName[11];
        bool fits = ntfs::plainShortName(reinterpret_cast<const uint8_t*>(c.name), uint16_t(strlen(c.name)), shortName);
        EXPECT_EQ(fits, c.shortName != nullptr) << c.name;
        if (fits && c.shortName) {
            EXPECT_EQ(std::string(reinterpret_cast<char*>(shortName), 11), c.shortName) << c.name;
        }
    }
}
