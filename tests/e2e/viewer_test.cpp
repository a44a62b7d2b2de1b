// The disk viewer on files of a built volume, read back from the screen and
// compared with The Sleuth Kit's view of the same files.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "browser_driver.h"
#include "fixtures/disk_builder.h"
#include "fixtures/image_cache.h"
#include "run_program.h"

namespace {

using namespace browser_e2e;
using testing_support::Screen;

// 512-byte clusters, so that a file's volume sectors are its clusters.
const char viewerDisk[] = R"(disk 24M name=viewer
primary start=2048 fs=ntfs label=VIEW cluster=512
    names windows
    time 2004-02-29 13:45
    file /A1.TXT text=Q
    file /B1000.DAT size=1000 text=random
    file /C512.DAT size=512 text=random
    file /D_RES.TXT size=300
    file /E_SPARS.DAT size=16K sparse
    file /F_FRAG.DAT fragments=5 size=5K text=random
    file /G_TEXT.TXT text="first line\r\n\tone tab\r\nlone\rcr and lone\nlf\r\n0123456789012345678901234567890123456789012345678901234567890123456789012345678901234567890123456789\r\nlast"
    file /H_FAR.DAT size=64K text=random
    dir /PACK compressed
    file /PACK/TEXT.TXT size=20K
)";

// The root sorted: the folder, then the files by 8.3 name.
struct ViewedFile {
    const char* path;
    // Number of {Down} presses from the first row of the browser to the file, so it must match the
    // sorted listing. A new entry in viewerDisk that sorts earlier shifts the rows after it, and
    // they must be renumbered here.
    int row;
};
const ViewedFile pack{"/PACK", 0}, oneByte{"/A1.TXT", 1}, thousand{"/B1000.DAT", 2}, full{"/C512.DAT", 3},
    resident{"/D_RES.TXT", 4}, sparse{"/E_SPARS.DAT", 5}, fragmented{"/F_FRAG.DAT", 6}, text{"/G_TEXT.TXT", 7},
    far{"/H_FAR.DAT", 8};

class Viewer : public ::testing::Test {
protected:
    // The disk is built on the first call and its path is reused by later calls in the same
    // process. Tests share that one image, so a test that needs to change the disk must work on a
    // copy.
    static std::string image() {
        static std::string path = fixtures::buildDisk(viewerDisk);
        return path;
    }
    // The viewer opened on a file of the root, then `keys`.
    static Screen view(const ViewedFile& file, const std::string& keys, const std::string& disk = image()) {
        // Each call is a fresh run: open the volume, step down to the file, press Enter, then play
        // the keys. For B1000.DAT that is two {Down} presses before {Enter}.
        return run(disk, std::string(openC) + repeat("{Down}", file.row) + "{Enter}" + keys);
    }
    // Builds the exact header text, spaces included. The second number counts from the start of
    // the volume, not of the disk.
    static std::string logicalHeader(uint32_t n, uint64_t sector) {
        return " Sector: " + std::to_string(n) + "     Logical number: " + std::to_string(sector);
    }
};

// The bytes of the given sectors, read from the hex rows of two screens
// per sector (the pane shows 19 of up to 32 rows: its top, then its end).
std::string bytesShown(const std::string& disk, const ViewedFile& file, const std::vector<uint32_t>& sectors) {
    std::string shown;
    for (uint32_t n : sectors) {
        // Keyed by row offset, so rows seen on both screens are stored once and come out in order.
        // A full sector has 32 rows: the top screen gives rows 0 to 18 and the end screen rows 13
        // to 31, with 13 to 18 in both.
        std::map<uint32_t, std::string> rows;
        for (const char* scroll : {"", "{End}"}) {
            Screen s = run(disk, std::string(openC) + repeat("{Down}", file.row) + "{Enter}" + goToSector(n) + scroll);
            for (const HexRow& row : hexRows(s)) rows[row.offset] = row.bytes;
        }
        // Offsets run through the whole file, so sector 2 must begin at 1024. After a gap the
        // expected offset follows the row that was found, so one gap is reported once rather than
        // for the rest of the sector.
        uint32_t expected = n * 512;
        for (const auto& [offset, bytes] : rows) {
            EXPECT_EQ(offset, expected) << file.path << " sector " << n << ": rows are missing";
            expected = offset + 16;
            shown += bytes;
        }
    }
    return shown;
}

TEST_F(Viewer, ShowsTheBytesTheSleuthKitReads) {
    const ViewedFile files[] = {oneByte, thousand, full, resident, sparse, fragmented, text, far};
    for (const ViewedFile& file : files) {
        SCOPED_TRACE(file.path);
        std::string data = icatOf(image(), recordOf(image(), file.path));
        // Without this stop, an empty result would give no sectors, and the comparison of two
        // empty strings would pass.
        ASSERT_FALSE(data.empty());
        // Rounds up so that a partial last sector counts: 1 byte gives 1 sector, 1000 bytes give
        // 2.
        uint32_t count = uint32_t((data.size() + 511) / 512);
        std::vector<uint32_t> sectors;
        std::string expected;
        // Of the large file its first, a middle and its last sector.
        for (uint32_t n = 0; n < count; ++n) {
            // The limit lets the 32 sectors of the 16K sparse file be read in full, while the 64K
            // file with 128 sectors is cut to 0, 64 and 127. Each sector costs two program runs.
            if (count > 40 && n != 0 && n != count / 2 && n != count - 1) continue;
            sectors.push_back(n);
            // substr stops at the end of the data, so the second sector of the 1000-byte file adds
            // 488 bytes, without padding.
            expected += data.substr(size_t(n) * 512, 512);
        }
        EXPECT_EQ(bytesShown(image(), file, sectors), expected);
    }
}

TEST_F(Viewer, HexRowsOfShortSectors) {
    // With a single sector, paging in either direction has nowhere to go, and the first sector
    // must still be shown.
    Screen one = view(oneByte, "{PgDn}{PgUp}{PgDn}");
    EXPECT_EQ(one.cells(0, 0, 80).find("A1.TXT") != std::string::npos, true) << one.cells(0, 0, 80);
    EXPECT_EQ(viewerHeader(one), " Resident data from $MFT");
    EXPECT_EQ(one.cells(2, 1, 78), repeat("─", 78));
    // The 15 absent bytes are blank in both the hex and the character columns: 14 + 48 + 1 + 15
    // characters fill the 78 cells.
    EXPECT_EQ(one.cells(3, 1, 78), "0000-0000   51" + std::string(46 + 2, ' ') + "Q" + std::string(15, ' '));
    EXPECT_EQ(paneLines(one)[1], "") << "one row only";

    std::vector<uint64_t> sectors = dataSectorsOf(image(), recordOf(image(), thousand.path));
    ASSERT_EQ(sectors.size(), 2u);
    // The second script presses {PgDn} once more on the last sector, which must leave the viewer
    // where it is.
    for (const char* keys : {"{PgDn}{End}", "{PgDn}{PgDn}{End}"}) {
        SCOPED_TRACE(keys);
        Screen second = view(thousand, keys);
        EXPECT_EQ(viewerHeader(second), logicalHeader(1, sectors[1]));
        std::vector<HexRow> rows = hexRows(second);
        ASSERT_FALSE(rows.empty());
        // The last sector holds 1000 - 512 = 488 bytes, which is 30 full rows and one of 8 bytes.
        // That row starts at 0x200 + 0x1E0 = 0x3E0 and sits on the bottom line of the pane.
        EXPECT_EQ(rows.back().offset, 0x200u + 30 * 16) << "31 rows";
        EXPECT_EQ(rows.back().bytes.size(), 8u);
        EXPECT_EQ(second.cells(21, 1, 9), "0000-03E0");
    }
    Screen whole = view(full, "{End}");
    // A full sector ends with row 31, at 31 * 16 = 0x1F0, and that row has its 16 bytes.
    EXPECT_EQ(hexRows(whole).back().offset, 0x1F0u);
    EXPECT_EQ(hexRows(whole).back().bytes.size(), 16u);
    Screen stays = view(full, "{PgDn}");
    EXPECT_EQ(hexRows(stays)[0].offset, 0u) << "a file of 512 bytes has one sector";
}

TEST_F(Viewer, LogicalNumbersFollowTheRuns) {
    // The fragmented file has jumps in its sector numbers between runs, so a viewer that merely
    // added n to the first number would fail here.
    for (const ViewedFile& file : {fragmented, thousand}) {
        std::vector<uint64_t> sectors = dataSectorsOf(image(), recordOf(image(), file.path));
        ASSERT_FALSE(sectors.empty()) << file.path;
        for (uint32_t n = 0; n < sectors.size(); ++n) {
            Screen s = view(file, goToSector(n));
            EXPECT_EQ(viewerHeader(s), logicalHeader(n, sectors[n])) << file.path;
        }
    }
    // The same through PgDn and PgUp from the first sector.
    std::vector<uint64_t> sectors = dataSectorsOf(image(), recordOf(image(), fragmented.path));
    // Three steps forward and one back end on sector 2. The next check presses {PgUp} on the first
    // sector, which must stay put.
    EXPECT_EQ(viewerHeader(view(fragmented, "{PgDn}{PgDn}{PgDn}{PgUp}")), logicalHeader(2, sectors[2]));
    EXPECT_EQ(viewerHeader(view(fragmented, "{PgUp}")), logicalHeader(0, sectors[0]));
}

TEST_F(Viewer, ResidentDataAndHoles) {
    EXPECT_EQ(viewerHeader(view(resident, "")), " Resident data from $MFT");
    // The sparse file: its first and last 4 KiB are written, the sectors
    // between are a hole.
    std::vector<uint64_t> sectors = dataSectorsOf(image(), recordOf(image(), sparse.path));
    // 16K is 32 sectors and 4 KiB is 8, so 0 to 7 and 24 to 31 are written and 8 to 23 are the
    // hole. The cases sit on both sides of each border.
    struct Case { uint32_t sector; bool hole; } cases[] = {{0, false}, {7, false}, {8, true}, {23, true}, {24, false}, {31, false}};
    for (const Case& c : cases) {
        Screen s = view(sparse, goToSector(c.sector));
        if (c.hole) {
            // A hole has no place on the volume to number, so the viewer gives it the same header
            // as resident data and shows zeros.
            EXPECT_EQ(viewerHeader(s), " Resident data from $MFT") << c.sector;
            EXPECT_EQ(hexRows(s)[0].bytes, std::string(16, '\0')) << c.sector;
        } else {
            // rfind with position 0 tests for a prefix; the logical number after it is left open.
            EXPECT_EQ(viewerHeader(s).rfind(" Sector: " + std::to_string(c.sector) + "     Logical number: ", 0), 0u)
                << viewerHeader(s);
        }
    }
    (void)sectors;
}

TEST_F(Viewer, GoToSectorStaysWithinTheFile) {
    std::vector<uint64_t> sectors = dataSectorsOf(image(), recordOf(image(), far.path));
    ASSERT_EQ(sectors.size(), 128u);
    // Numbers past the end land on the last sector, 127. 4000000000 still fits uint32_t but not a
    // signed 32-bit integer, so it also catches a signed conversion. Leaving the prompt with {Esc}
    // keeps sector 5.
    struct Case { std::string keys; uint32_t shown; } cases[] = {
        {goToSector(127), 127}, {goToSector(128), 127}, {goToSector(4000000000u), 127},
        {goToSector(60) + goToSector(0), 0}, {goToSector(5) + "{Ctrl+G}{Esc}", 5}, {goToSector(127) + "{PgDn}", 127},
    };
    for (const Case& c : cases) {
        Screen s = view(far, c.keys);
        EXPECT_EQ(viewerHeader(s), logicalHeader(c.shown, sectors[c.shown])) << c.keys;
        EXPECT_EQ(hexRows(s)[0].offset, c.shown * 512) << c.keys;
    }
    // The keys end while the prompt is open, so it is still on the captured screen.
    Screen asking = view(far, "{Ctrl+G}");
    EXPECT_NE(asking.all().find("Go To Sector"), std::string::npos);
    EXPECT_NE(asking.all().find("Enter sector number:"), std::string::npos);
}

TEST_F(Viewer, TextModeCutsLinesAtCrLf) {
    Screen s = view(text, "{Tab}");
    std::vector<std::string> lines = paneLines(s);
    EXPECT_EQ(lines[0], "first line");
    EXPECT_EQ(lines[1], "    one tab");
    EXPECT_EQ(lines[2], "lone♪cr and lone◙lf") << "a lone CR or LF shows as its glyph";
    // The 78th digit is a 7. The remaining digits are dropped, not wrapped, because the next pane
    // line is already "last".
    EXPECT_EQ(lines[3], "012345678901234567890123456789012345678901234567890123456789012345678901234567")
        << "a long line stops at 78 characters";
    EXPECT_EQ(lines[4], "last");
    EXPECT_EQ(lines[5], "");
    // Tab twice: the same sector in hex again.
    Screen back = view(text, "{Tab}{Tab}");
    // The first 16 bytes are "first line", CR, LF, tab and "one"; the three control bytes become
    // the three dots.
    EXPECT_EQ(hexRows(back)[0].characters, "first line...one") << "bytes below 20h show as dots";
    // A full sector without CR-LF is one line of its first 78 characters.
    Screen random = view(far, "{Tab}");
    // This relies on the fixture's random bytes having no CR-LF pair in the first sector; a pair
    // there would start a second line.
    EXPECT_EQ(paneLines(random)[1], "");
    EXPECT_FALSE(paneLines(random)[0].empty());
}

TEST_F(Viewer, CompressedFileWarnsBeforeItsRawData) {
    // PACK is the first row, so {Enter} opens it without a {Down}; inside it, two {Down} presses
    // reach TEXT.TXT.
    std::string keys = std::string(openC) + "{Enter}{Down}{Down}{Enter}";
    Screen warning = run(image(), keys);
    EXPECT_EQ(warning.cells(7, 6, 69).find("WARNING") != std::string::npos, true) << warning.all();
    EXPECT_EQ(warning.cells(9, 11, 59), "File has been compressed. You will see raw compressed data.");
    EXPECT_EQ(warning.cells(10, 11, 59), "In case if you copy/unerase it,  file will be decompressed.");
    EXPECT_EQ(warning.cells(11, 41, 29), "Press any key to continue ...");
    EXPECT_EQ(warning.attribute(9, 11), "4F");
    // The x answers the warning's prompt, and the viewer then opens on the first sector.
    Screen viewer = run(image(), keys + "x");
    EXPECT_NE(viewer.cells(0, 0, 80).find("TEXT.TXT"), std::string::npos) << viewer.all();
    EXPECT_EQ(viewerHeader(viewer).rfind(" Sector: 0     Logical number: ", 0), 0u) << viewerHeader(viewer);
}

TEST_F(Viewer, UnreadableSectorShowsZerosUnderItsNumber) {
    // A copy of the disk cut short inside the last file's data: the
    // sectors past the cut cannot be read.
    std::vector<uint64_t> sectors = dataSectorsOf(image(), recordOf(image(), far.path));
    ASSERT_EQ(sectors.size(), 128u);
    // The cut assumes that sectors before 16 lie below it on the disk and later ones above it. In
    // a fragmented file, sector 20 could still be readable and sector 15 lost.
    ASSERT_EQ(sectors[16], sectors[0] + 16) << "the fixture's file is no longer in one piece";
    std::string cut = testing_support::freshWorkDir("viewer_cut") + "/cut.img";
    std::filesystem::copy_file(image(), cut);
    // The image size is counted from the start of the disk, so volumeStart is added to the volume
    // sector. The new end falls exactly before sector 16, which leaves 15 as the last readable
    // one.
    std::filesystem::resize_file(cut, (volumeStart + sectors[16]) * 512);

    Screen readable = view(far, goToSector(15), cut);
    EXPECT_EQ(viewerHeader(readable), logicalHeader(15, sectors[15]));
    Screen box = view(far, goToSector(20), cut);
    EXPECT_NE(box.all().find("Error reading file."), std::string::npos) << box.all();
    // The x closes the error box. The header then has the sector number without a logical number,
    // and the pane is filled with zeros instead of bytes left from an earlier sector.
    Screen after = view(far, goToSector(20) + "x", cut);
    EXPECT_EQ(viewerHeader(after), " Sector: 20");
    for (const HexRow& row : hexRows(after)) EXPECT_EQ(row.bytes, std::string(16, '\0'));
    // The user moves on to a sector that reads.
    Screen moved = view(far, goToSector(20) + "x" + goToSector(3), cut);
    EXPECT_EQ(viewerHeader(moved), logicalHeader(3, sectors[3]));
}

TEST_F(Viewer, KeyHelpHelpAndEsc) {
    Screen s = view(thousand, "");
    EXPECT_EQ(s.cells(22, 2, 76),
              "═╡ ↑,↓,Home,End-scroll    PgUp,PgDn-prev/next    Ctrl+G-go to    Tab-view ╞═");
    // Column 5 is the first arrow and column 4 the blank before it, so the highlight must begin
    // exactly at the key name.
    EXPECT_EQ(s.attribute(22, 5), "1E");
    EXPECT_EQ(s.attribute(22, 4), "1F");
    Screen help = view(thousand, "{F1}");
    EXPECT_NE(help.cells(1, 0, 80).find(" DISK VIEWER "), std::string::npos) << help.all();
    Screen closed = view(thousand, "{F1}{Esc}");
    EXPECT_EQ(closed.all(), s.all()) << "the help closes with Esc, the viewer stays";
    // Esc goes back to the browser, on the same row.
    Screen back = view(thousand, "{PgDn}{Esc}");
    EXPECT_EQ(selectedRow(back), thousand.row);
    EXPECT_EQ(browserPath(back), "C:\\");
}

}  // namespace
