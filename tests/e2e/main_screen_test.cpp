// The main screen driven with key scripts on built disks, read back from
// the screen file.
#include <gtest/gtest.h>

#include "fixtures/disk_builder.h"
#include "run_program.h"
#include "screen_reader.h"

namespace {

using testing_support::Screen;

// HDD 80h; Unallocated; C: NTFS; D: FAT12; Extended; Unallocated; E: FAT16;
// Unallocated; F: FAT32; Unallocated.
const char treeDisk[] =
    "disk 128M\n"
    "primary size=16M fs=ntfs label=SYS\n"
    "primary size=4M fs=fat12\n"
    "extended\n"
    "logical size=16M fs=fat16 label=DOSDATA\n"
    "logical size=40M fs=fat32 label=BIGDATA\n";

enum TreeRow { rowDisk, rowGap, rowC, rowD, rowExtended, rowInnerGap, rowE, rowInnerGap2, rowF };

Screen run(const std::string& image, const std::string& keys, std::vector<std::string> extra = {},
           int expectedExit = 3) {
    std::string dir = testing_support::freshWorkDir("screen");
    std::vector<std::string> args = {"--disk", "80h=" + image, "--keys", keys, "--screen", dir + "/screen.txt"};
    args.insert(args.end(), extra.begin(), extra.end());
    auto result = testing_support::runProgram("quarrik", args);
    EXPECT_EQ(result.exitCode, expectedExit) << result.err;
    return testing_support::readScreen(dir + "/screen.txt");
}

std::string down(int n) {
    std::string keys;
    for (int i = 0; i < n; ++i) keys += "{Down}";
    return keys;
}

// The value shown at window column 36 of the information panel (screen
// column 63) on window row `row`, without trailing blanks.
std::string panelValue(const Screen& s, int row) {
    std::string v = s.cells(row, 63, 15);
    while (!v.empty() && v.back() == ' ') v.pop_back();
    return v;
}

class MainScreen : public ::testing::Test {
protected:
    static std::string image() {
        static std::string path = fixtures::buildDisk(treeDisk);
        return path;
    }
};

TEST_F(MainScreen, TreeTextsAndIndentation) {
    Screen s = run(image(), "");
    const char* expected[] = {
        " HDD 80h               ",
        "    └─► Unallocated    ",
        "    └─► Logical C:     ",
        "    └─► Logical D:     ",
        "    └─► Extended       ",
        "       └─► Unallocated ",
        "       └─► Logical E:  ",
        "       └─► Unallocated ",
        "       └─► Logical F:  ",
        "       └─► Unallocated ",
    };
    for (int i = 0; i < 10; ++i) EXPECT_EQ(s.cells(1 + i, 2, 23), expected[i]) << i;
    EXPECT_EQ(s.cells(0, 1, 25), "╔═══════ Drives ════════╗");
    EXPECT_EQ(s.cells(23, 0, 25), "Sablewick for DOS v 1.0.1");
    EXPECT_EQ(s.cells(24, 0, 10), "<FREEWARE>");
    EXPECT_EQ(s.attribute(1, 2), "F1");  // the selection bar
}

TEST_F(MainScreen, DiskPanelShowsLbaOrTheClassicGeometry) {
    Screen lba = run(image(), "");
    EXPECT_EQ(lba.cells(0, 27, 52), "╔═════════════ Physical drive 80h ═════════════════╗");
    EXPECT_EQ(panelValue(lba, 3), "LBA");
    EXPECT_EQ(panelValue(lba, 4), "LBA");
    EXPECT_EQ(panelValue(lba, 5), "63");
    EXPECT_EQ(panelValue(lba, 7), "262144");
    EXPECT_EQ(panelValue(lba, 8), "0.12 Gb");
    EXPECT_EQ(lba.attribute(3, 63), "1E");
    EXPECT_EQ(lba.attribute(3, 37), "1F");

    Screen chs = run(image(), "", {"--no-ext", "80h", "--geometry", "80h=16/63"});
    EXPECT_EQ(panelValue(chs, 3), "16");
    EXPECT_EQ(panelValue(chs, 4), "260");  // 262144 / (16 * 63)
    EXPECT_EQ(panelValue(chs, 5), "63");
    EXPECT_EQ(panelValue(chs, 7), std::to_string(16 * 63 * 260));
}

TEST_F(MainScreen, ExtendedAndUnallocatedPanels) {
    Screen ext = run(image(), down(rowExtended));
    EXPECT_EQ(ext.cells(0, 27, 52), "╔═══════════ Extended partition 80h ═══════════════╗");
    EXPECT_EQ(ext.cells(2, 31, 21), "Drive's first sector:");
    EXPECT_EQ(panelValue(ext, 2), "43008");
    EXPECT_EQ(panelValue(ext, 3), "219136");
    EXPECT_EQ(panelValue(ext, 4), "0.10 Gb");
    EXPECT_EQ(ext.cells(5, 28, 50), std::string(50, ' '));

    Screen gap = run(image(), down(rowGap));
    EXPECT_EQ(gap.cells(0, 41, 18), " Unallocated area ");
    EXPECT_EQ(panelValue(gap, 2), "63");
    EXPECT_EQ(panelValue(gap, 3), "1985");
    EXPECT_EQ(panelValue(gap, 4), "0.96 Mb");
}

TEST_F(MainScreen, FatPanelsFieldByField) {
    struct Field { int row; const char* label; const char* value; };
    Screen fat12 = run(image(), down(rowD));
    EXPECT_EQ(fat12.cells(0, 42, 18), " Logical drive D: ");
    EXPECT_EQ(fat12.cells(5, 44, 5), "FAT12");
    const Field fat12Fields[] = {
        {7, "OEM identifier:", "mkfs.fat"}, {8, "Bytes per sector:", "512"}, {10, "Reserved sectors:", "1"},
        {11, "Number of FATs:", "2"}, {12, "Root entries:", "512"}, {14, "Sectors per track:", "63"},
        {15, "Number of heads:", "255"}, {16, "Hidden sectors:", "34816"}, {19, "Volume label:", "NO NAME"},
        {20, "System ID:", "FAT12"},
    };
    for (const Field& f : fat12Fields) {
        EXPECT_EQ(fat12.cells(f.row, 42, int(std::string(f.label).size())), f.label);
        EXPECT_EQ(panelValue(fat12, f.row), f.value) << f.label;
    }

    Screen fat16 = run(image(), down(rowE));
    EXPECT_EQ(panelValue(fat16, 19), "DOSDATA");
    EXPECT_EQ(panelValue(fat16, 20), "FAT16");
    EXPECT_EQ(panelValue(fat16, 12), "512");

    Screen fat32 = run(image(), down(rowF));
    EXPECT_EQ(fat32.cells(5, 44, 11), "FAT32 (LBA)");
    EXPECT_EQ(panelValue(fat32, 12), "not used");
    EXPECT_EQ(panelValue(fat32, 14), "not used");
    EXPECT_EQ(panelValue(fat32, 19), "BIGDATA");
    EXPECT_EQ(panelValue(fat32, 20), "FAT32");
    EXPECT_EQ(panelValue(fat32, 18).size(), 9u);  // XXXX-XXXX
    EXPECT_NE(panelValue(fat32, 13), "0");
}

TEST_F(MainScreen, NtfsPanelShowsTheBootSector) {
    Screen s = run(image(), down(rowC));
    EXPECT_EQ(s.cells(5, 44, 4), "NTFS");
    EXPECT_EQ(panelValue(s, 7), "NTFS");
    EXPECT_EQ(panelValue(s, 8), "512");
    EXPECT_EQ(panelValue(s, 13), "2048");
    EXPECT_EQ(panelValue(s, 17), "246");
    EXPECT_EQ(s.cells(20, 42, 14), "            +:");
}

TEST_F(MainScreen, StatusTextPerRowKind) {
    const std::string noKeys(29, ' ');
    struct Case { int row; const char* status; };
    const Case cases[] = {
        {rowDisk, "═════════════════════════════"},
        {rowGap, "═════════════════════════════"},
        {rowC, "╡ ENTER-Scan  Ctrl+F-Search ╞"},
        {rowExtended, "═════════════════════════════"},
        {rowInnerGap, "═════════════════════════════"},
        {rowE, "╡ ENTER-Scan  Ctrl+F-Search ╞"},
    };
    for (const Case& c : cases) {
        Screen s = run(image(), down(c.row) + "x");
        EXPECT_EQ(s.cells(22, 38, 29), c.status) << c.row;
    }
    Screen s = run(image(), down(rowC) + "x");
    EXPECT_EQ(s.attribute(22, 40), "1E");  // "ENTER" in the highlight colour
    EXPECT_EQ(s.attribute(22, 45), "1F");
    EXPECT_EQ(s.cells(22, 8, 11), "╡ F1-Help ╞");
}

TEST_F(MainScreen, EnterOrCtrlFOnAFatDriveSaysSo) {
    for (const char* key : {"{Enter}", "{Ctrl+F}"}) {
        Screen s = run(image(), down(rowE) + key);
        EXPECT_NE(s.all().find("Sablewick does not work with FAT volumes."), std::string::npos) << key;
    }
    Screen ntfs = run(image(), down(rowC) + "{Enter}");
    EXPECT_EQ(ntfs.all().find("Sablewick does not work"), std::string::npos);
}

TEST(MainScreenErrors, UnreadableOrInvalidBootSectorShowsTheRedBox) {
    std::string image = fixtures::buildDisk("disk 32M\nprimary size=8M type=07 fs=none\nprimary size=8M type=06 fs=none\n");
    for (int row : {2, 3}) {
        Screen s = run(image, down(row));
        EXPECT_EQ(s.cells(10, 35, 35), "╔═════════════ Error ═════════════╗") << row;
        EXPECT_EQ(s.cells(12, 39, 24), "Error reading sector # 0");
        EXPECT_EQ(s.cells(13, 39, 26), "or BOOT sector is invalid.");
        EXPECT_EQ(s.attribute(12, 39), "4F");
    }
}

TEST(MainScreenErrors, NoHardDiskAndPartitionsWithoutALetter) {
    std::string dir = testing_support::freshWorkDir("nodisk");
    auto result = testing_support::runProgram("quarrik", {"--keys", "", "--screen", dir + "/s.txt"});
    EXPECT_EQ(result.exitCode, 3);
    Screen none = testing_support::readScreen(dir + "/s.txt");
    EXPECT_NE(none.all().find("No hard disk was found"), std::string::npos);
    EXPECT_EQ(none.cells(1, 2, 23), std::string(23, ' '));

    std::string linux = fixtures::buildDisk("disk 32M\nprimary size=8M type=83 fs=none\n");
    Screen s = run(linux, down(2));
    EXPECT_EQ(s.cells(3, 2, 23), "    └─► Partition      ");
    EXPECT_EQ(s.cells(5, 44, 7), "Unknown");
    EXPECT_EQ(s.all().find("Error reading sector"), std::string::npos);
    EXPECT_EQ(s.cells(22, 38, 29), "═════════════════════════════");
}

TEST_F(MainScreen, F1ShowsTheHelpOfTheSelectedRow) {
    Screen disk = run(image(), "{F1}");
    EXPECT_NE(disk.all().find(" HARD DISK DRIVE INFORMATION "), std::string::npos);
    Screen logical = run(image(), down(rowC) + "{F1}");
    EXPECT_NE(logical.all().find(" LOGICAL DRIVE INFORMATION "), std::string::npos);
    Screen extended = run(image(), down(rowExtended) + "{F1}x");
    EXPECT_EQ(extended.all().find("INFORMATION"), std::string::npos);
    // Only Esc closes the help; the tree then takes keys again.
    Screen closed = run(image(), down(rowC) + "{F1}x{Enter}{Esc}{Up}");
    EXPECT_EQ(closed.all().find("INFORMATION"), std::string::npos);
    EXPECT_EQ(closed.cells(0, 41, 18), " Unallocated area ");
}

TEST_F(MainScreen, EscShowsTheClosingBox) {
    Screen s = run(image(), down(rowC) + "{Esc}", {}, 0);
    EXPECT_EQ(s.cells(11, 9, 63), " ╔═══════════════════════════════════════════════════════════╗ ");
    EXPECT_EQ(s.cells(13, 11, 59), "            Thank you for choosing Brindlemoor             ");
    EXPECT_EQ(s.cells(14, 11, 59), "   You can see all products at  www.brindlemoor.example    ");
    EXPECT_EQ(s.attribute(14, 14), "1E");
    EXPECT_EQ(s.attribute(14, 45), "1F");  // the address in the highlight colour
    EXPECT_EQ(s.cells(16, 9, 63), " ╚═══════════════════════════════════════════════════════════╝ ");
    EXPECT_EQ(s.cells(0, 0, 80), std::string(80, ' '));
}

}  // namespace
