// Listing order, the row accessors and the text of a row.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "fs/volume.h"

namespace {

// shortName11 must supply all 11 characters, blanks included, because the copy takes 11 whatever
// the string's length. longName goes over 36 blanks with no length check, so it must not be longer
// than that.
DirItem item(const char* shortName11, uint8_t flags, const char* longName = "") {
    DirItem result;
    std::memset(&result, 0, sizeof result);
    std::memcpy(result.shortName, shortName11, 11);
    result.flags = flags;
    std::memset(result.longName, ' ', 36);
    std::memcpy(result.longName, longName, std::strlen(longName));
    return result;
}

std::string shortOf(const DirItem& i) { return std::string(reinterpret_cast<const char*>(i.shortName), 11); }

}  // namespace

TEST(ItemRows, FoldersFirstThenNamesDotRowsStay) {
    Volume volume(nullptr);
    // Flag 10h marks the folders; 20h and 0 are both files, and the order must not tell them
    // apart.
    std::vector<DirItem> page = {item(".          ", 0x10), item("..         ", 0x10), item("B       TXT", 0x20),
                                 item("A       TXT", 0x20), item("Z          ", 0x10), item("Y          ", 0x10),
                                 item("ABCD    TXT", 0),    item("ABC     TXT", 0)};
    for (size_t k = 0; k < page.size(); ++k) volume.items[k] = page[k];
    volume.itemCount = uint16_t(page.size());
    volume.sortItems();
    // ABC comes before ABCD because the fourth characters decide, and a blank (20h) is lower than
    // D (44h).
    const char* expected[] = {".          ", "..         ", "Y          ", "Z          ",
                              "A       TXT", "ABC     TXT", "ABCD    TXT", "B       TXT"};
    for (size_t k = 0; k < page.size(); ++k) EXPECT_EQ(shortOf(volume.items[k]), expected[k]) << k;
}

TEST(ItemRows, ShortNamesWithoutPadding) {
    Volume volume(nullptr);
    volume.items[0] = item("MAKEFILE   ", 0);
    volume.items[1] = item("README  TXT", 0, "Read me first.txt");
    volume.items[2] = item(".          ", 0x10);
    // NTFS keeps the root folder in record 5, yet itemRecord must answer 0 for such a row.
    volume.items[2].record = 5;
    volume.itemCount = 3;
    EXPECT_STREQ(volume.itemDosName(0).text(), "MAKEFILE");
    EXPECT_STREQ(volume.itemDosName(1).text(), "README.TXT");
    EXPECT_STREQ(volume.itemLongName(0).text(), "MAKEFILE") << "a blank long name gives the DOS name";
    EXPECT_STREQ(volume.itemLongName(1).text(), "Read me first.txt");
    EXPECT_EQ(volume.itemRecord(2), 0u) << "the root row";
}

TEST(ItemRows, DosRowOfADeletedFile) {
    Volume volume(nullptr);
    DirItem report = item("REPORT  DOC", 0x20 | 0x40);
    report.size = 1234;
    // Years since 1980 stand from bit 9 up, the month from bit 5 and the day below it: 23 * 512 +
    // 3 * 32 + 5 = 11877. The time packs hours from bit 11 and minutes from bit 5, which makes
    // 18656 for 09:07.
    report.dosDate = uint16_t((2003 - 1980) * 512 + 3 * 32 + 5);
    report.dosTime = uint16_t(9 * 2048 + 7 * 32);
    volume.items[0] = report;
    volume.itemCount = 1;
    // Each replace below puts in as many characters as it takes out, so the row stays 52 long and
    // later columns do not shift.
    std::string expected(52, ' ');
    expected[0] = '\xBA';
    expected[2] = '\xB2';
    expected.replace(3, 8, "REPORT  ");
    expected.replace(12, 3, "DOC");
    expected.replace(16, 10, "      1234");
    // Flag 20h gives the A; 40h, also set on this row, has no letter in this column.
    expected.replace(27, 6, "A.....");
    expected.replace(34, 10, "05.03.2003");
    expected.replace(45, 5, "09:07");
    for (int column : {15, 26, 33, 44}) expected[size_t(column)] = '\xB3';
    expected[51] = '\xBA';
    EXPECT_EQ(std::string(volume.formatRow(0, 1).text()), expected);
}

TEST(ItemRows, SpecialRowsAndTheLongView) {
    Volume volume(nullptr);
    volume.items[0] = item("..         ", 0x10);
    volume.items[1] = item("           ", 0x20, "nameless");
    volume.items[2] = item("DOCS       ", 0x10 | 0x02, "Documents and Settings");
    // Together with the H of the row above this covers the six letters: A is 20h, C 80h, V 08h, S
    // 04h, H 02h and R 01h.
    volume.items[3] = item("A       TXT", 0x20 | 0x80 | 0x08 | 0x04 | 0x01, "a.txt");
    volume.items[3].size = 7;
    volume.itemCount = 4;

    std::string up = volume.formatRow(0, 1).text();
    EXPECT_EQ(up.substr(16, 10), "<<  UP  >>");
    EXPECT_EQ(up.substr(27, 6), "      ") << "no attributes";
    EXPECT_EQ(up.substr(34, 10), "          ");
    EXPECT_EQ(up.substr(3, 8), "..      ");

    std::string unnamed = volume.formatRow(1, 1).text();
    EXPECT_EQ(unnamed.substr(3, 12), "!UNASSIGNED!");
    EXPECT_EQ(unnamed.substr(16, 10), "<<------>>");
    EXPECT_EQ(std::string(volume.formatRow(1, 0).text()).substr(40, 10), "<<------>>");

    std::string folder = volume.formatRow(2, 1).text();
    EXPECT_EQ(folder.substr(16, 10), "<<FOLDER>>");
    EXPECT_EQ(folder.substr(27, 6), "....H.");
    EXPECT_EQ(std::string(volume.formatRow(3, 1).text()).substr(27, 6), "ACVS.R");

    std::string longRow = volume.formatRow(2, 0).text();
    ASSERT_EQ(longRow.size(), 52u);
    EXPECT_EQ(longRow.substr(3, 22), "Documents and Settings");
    // The long view gives the name columns 3 to 38, as wide as the 36 bytes of longName, so the
    // size moves from column 16 to 40.
    EXPECT_EQ(longRow[39], '\xB3');
    EXPECT_EQ(longRow.substr(40, 10), "<<FOLDER>>");
    EXPECT_EQ(std::string(volume.formatRow(3, 0).text()).substr(40, 10), "         7");
}

// The size column holds every size whole up to ten digits, and past that
// gigabytes, terabytes or petabytes with two decimals, cut rather than
// rounded, up to the largest a record can claim.
TEST(ItemRows, SizesPastFourGigabytesAreWhole) {
    // 10000000000 / 2^30 is 9.313, cut to 9.31. 9.5 * 2^40 still fits as 9728 gigabytes, while 10
    // * 2^40 would need five digits (10240) and moves up to terabytes. The largest value is just
    // under 16384 petabytes; two decimals would make it eleven characters wide, so it goes without
    // them.
    struct Case {
        uint64_t size;
        const char* cells;
    } cases[] = {
        {4294967295ull, "4294967295"},
        {4294967296ull, "4294967296"},
        {4294968296ull, "4294968296"},
        {5368709120ull, "5368709120"},
        {9999999999ull, "9999999999"},
        {10000000000ull, "   9.31 Gb"},
        {12884901888ull, "  12.00 Gb"},
        {(1ull << 40) * 9 + (1ull << 39), "9728.00 Gb"},
        {(1ull << 40) * 10, "  10.00 Tb"},
        {(1ull << 50) * 9999, "9999.00 Pb"},
        {(1ull << 62) + 12345, "4096.00 Pb"},
        {~0ull, "  16383 Pb"},
    };
    Volume volume(nullptr);
    for (const Case& c : cases) {
        DirItem file = item("BIG     BIN", 0x20);
        file.size = c.size;
        volume.items[0] = file;
        volume.itemCount = 1;
        // A size kept in 32 bits would fail here: 4294967296 would come back as 0.
        EXPECT_EQ(volume.itemSize(0), c.size);
        EXPECT_EQ(std::string(volume.formatRow(0, 1).text() + 16, 10), c.cells) << c.size;
        EXPECT_EQ(std::string(volume.formatRow(0, 0).text() + 40, 10), c.cells) << c.size;
    }
}
