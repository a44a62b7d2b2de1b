// The main screen driven with key scripts on built disks, read back from
// the screen file.
#include <gtest/gtest.h>

#include "fixtures/disk_builder.h"
#include "run_program.h"
#include "screen_reader.h"

namespace {

using testing_support::Screen;
using testing_support::panelValue;
using testing_support::down;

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

TEST_F(MainScreen, ForcedLbaReadsThroughTheExtensions) {
    // Both disks have a BIOS without extensions. Forced LBA keeps the
    // geometry that detection found (16 cylinders of 255 x 63), but every
    // read goes to function 42h, which that BIOS refuses: a forced disk shows
    // no partitions and takes no letters (C: is then the other disk's first
    // primary).
    const std::vector<std::string> disks = {"--no-ext", "80h", "--disk", "81h=" + image(), "--no-ext", "81h"};
    struct Case { const char* argument; bool forced80, forced81; };
    const Case cases[] = {{nullptr, false, false}, {"-lba", true, true}, {"-LBA=81h", false, true},
                          {"-lba=80H", true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.argument ? c.argument : "none");
        std::vector<std::string> extra = disks;
        if (c.argument) extra.push_back(c.argument);
        int rows80 = c.forced80 ? 2 : 10;
        for (int disk = 0; disk < 2; ++disk) {
            bool forced = disk == 0 ? c.forced80 : c.forced81;
            int row = disk == 0 ? 0 : rows80;
            Screen s = run(image(), down(row), extra);
            EXPECT_EQ(s.cells(1 + row, 2, 23), disk == 0 ? " HDD 80h               " : " HDD 81h               ");
            EXPECT_EQ(panelValue(s, 3), forced ? "LBA" : "255");
            EXPECT_EQ(panelValue(s, 4), forced ? "LBA" : "16");
            EXPECT_EQ(panelValue(s, 5), "63");
            EXPECT_EQ(panelValue(s, 7), "257040");
            EXPECT_EQ(s.cells(2 + row, 2, 23), "    └─► Unallocated    ");
            EXPECT_EQ(s.cells(3 + row, 2, 23), forced ? (disk == 0 ? " HDD 81h               " : std::string(23, ' '))
                                                      : "    └─► Logical " + std::string(1, disk == 0 || c.forced80 ? 'C' : 'E') +
                                                            ":     ");
        }
    }
}

TEST_F(MainScreen, ExtendedAndUnallocatedPanels) {
    Screen ext = run(image(), down(rowExtended));
    EXPECT_EQ(ext.cells(0, 27, 52), "╔═══════════ Extended partition 80h ═══════════════╗");
    EXPECT_EQ(ext.cells(2, 31, 21), "Drive's first sector:");
    EXPECT_EQ(panelValue(ext, 2), "43008");
    EXPECT_EQ(panelValue(ext, 3), "219136");
    EXPECT_EQ(panelValue(ext, 4), "0.10 Gb");
    EXPECT_EQ(ext.cells(5, 28, 50), std::string(50, ' '));

    // The disk is laid out on 1 MiB boundaries: the gap before the first
    // partition is the first MiB, the master boot record's sector with it.
    Screen gap = run(image(), down(rowGap));
    EXPECT_EQ(gap.cells(0, 41, 18), " Unallocated area ");
    EXPECT_EQ(panelValue(gap, 2), "0");
    EXPECT_EQ(panelValue(gap, 3), "2048");
    EXPECT_EQ(panelValue(gap, 4), "1.00 Mb");
}

TEST_F(MainScreen, FatPanelsFieldByField) {
    const char* labels[] = {"OEM identifier:", "Bytes per sector:", "Sectors per cluster:", "Reserved sectors:",
                            "Number of FATs:", "Root entries:", "Sectors per one FAT:", "Sectors per track:",
                            "Number of heads:", "Hidden sectors:", "Number of sectors:", "Serial number:",
                            "Volume label:", "System ID:"};
    // A FAT32 volume of 4.5 GiB with one sector per cluster: its FAT of
    // 74027 sectors does not fit the 16-bit field at 16h. The image is
    // sparse: it takes a few hundred kilobytes.
    static const std::string big = fixtures::buildDisk(
        "disk 4700M name=fat32-big\nprimary start=2048 fs=fat32 cluster=512 label=HUGEFAT\n");
    struct Panel {
        std::string image;
        int row;
        const char* title;
        const char* fileSystem;
        const char* values[14];
    };
    // Values from the boot sectors as mkfs.fat writes them: FAT12 and FAT16
    // keep the size in the 16-bit field at 13h (20h is 0), FAT32 in the
    // 32-bit field at 20h (13h is 0); the FAT32 serial is the one at 43h
    // (27h holds 0 there, 43h of a FAT16 volume holds other bytes).
    const Panel panels[] = {
        {image(), rowD, " Logical drive D: ", "FAT12",
         {"mkfs.fat", "512", "4", "1", "2", "512", "6", "63", "255", "34816", "8190", "1234-ABCD", "NO NAME",
          "FAT12"}},
        {image(), rowE, " Logical drive E: ", "FAT16 (BIG)",
         {"mkfs.fat", "512", "4", "4", "2", "512", "32", "63", "255", "45056", "32760", "1234-ABCD", "DOSDATA",
          "FAT16"}},
        {image(), rowF, " Logical drive F: ", "FAT32 (LBA)",
         {"mkfs.fat", "512", "1", "32", "2", "not used", "630", "not used", "255", "79872", "81900", "1234-ABCD",
          "BIGDATA", "FAT32"}},
        {big, 2, " Logical drive C: ", "FAT32 (LBA)",
         {"mkfs.fat", "512", "1", "32", "2", "not used", "74027", "not used", "255", "2048", "9623502",
          "1234-ABCD", "HUGEFAT", "FAT32"}},
    };
    for (const Panel& p : panels) {
        SCOPED_TRACE(p.title);
        Screen s = run(p.image, down(p.row));
        EXPECT_EQ(s.cells(0, 42, 18), p.title);
        EXPECT_EQ(s.cells(5, 31, 12), "File system:");
        EXPECT_EQ(s.cells(5, 44, int(std::string(p.fileSystem).size()) + 1), std::string(p.fileSystem) + " ");
        EXPECT_EQ(s.cells(7, 31, 10), "BOOT info:");
        for (int i = 0; i < 14; ++i) {
            int row = 7 + i;
            EXPECT_EQ(s.cells(row, 42, int(std::string(labels[i]).size())), labels[i]) << row;
            EXPECT_EQ(panelValue(s, row), p.values[i]) << labels[i];
            EXPECT_EQ(s.attribute(row, 42), "1F") << row;
            EXPECT_EQ(s.attribute(row, 63), "1E") << row;
        }
        EXPECT_EQ(s.cells(21, 28, 50), std::string(50, ' '));
    }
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

// An NTFS drive's line also names the copy and the unerase of the whole
// drive, over the panel's whole bottom frame; a FAT drive's does not.
TEST_F(MainScreen, StatusTextPerRowKind) {
    struct Case { int row; const char* status; };
    const Case cases[] = {
        {rowDisk, "══════════════════════════════════════════════════"},
        {rowGap, "══════════════════════════════════════════════════"},
        {rowC, "═╡ ENTER-Scan  Ctrl+ F-Search C-Copy U-Unerase ╞══"},
        {rowExtended, "══════════════════════════════════════════════════"},
        {rowInnerGap, "══════════════════════════════════════════════════"},
        {rowE, "══════════╡ ENTER-Scan  Ctrl+F-Search ╞═══════════"},
    };
    for (const Case& c : cases) {
        Screen s = run(image(), down(c.row) + "x");
        EXPECT_EQ(s.cells(22, 28, 50), c.status) << c.row;
    }
    Screen s = run(image(), down(rowE) + "x");
    EXPECT_EQ(s.attribute(22, 40), "1E");  // "ENTER" in the highlight colour
    EXPECT_EQ(s.attribute(22, 45), "1F");
    EXPECT_EQ(s.cells(22, 8, 11), "╡ F1-Help ╞");
    Screen ntfs = run(image(), down(rowC) + "x");
    for (int column : {31, 43, 49, 58, 65}) EXPECT_EQ(ntfs.attribute(22, column), "1E") << column;  // ENTER, Ctrl+, F, C, U
    for (int column : {36, 48, 50, 59, 66}) EXPECT_EQ(ntfs.attribute(22, column), "1F") << column;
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
    std::string invalid = fixtures::buildDisk("disk 32M\nprimary size=8M type=07 fs=none\nprimary size=8M type=06 fs=none\n");
    // An extended entry that runs far past the end of the 32 MiB disk, its
    // EBR holding a FAT16 drive at 18432 + 100000, past the end as well:
    // the drive is in the tree (row 5, after the extended partition and the
    // gap before it) but its boot sector cannot be read.
    std::string unreadable = fixtures::buildDisk(
        "disk 32M name=boot-past-end\n"
        "primary start=2048 size=16384 type=83 fs=none\n"
        "entry sector=0 slot=1 type=05 start=18432 size=1000000\n"
        "entry sector=18432 slot=0 type=06 start=100000 size=1000\n"
        "poke sector=18432 at=510 hex=55AA\n");
    struct Case { std::string image; int row; const char* title; };
    const Case cases[] = {
        {invalid, 2, " Logical drive C: "},
        {invalid, 3, " Logical drive D: "},
        {unreadable, 5, " Logical drive C: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        Screen s = run(c.image, down(c.row));
        EXPECT_EQ(s.cells(0, 42, 18), c.title);
        EXPECT_EQ(s.cells(10, 35, 35), "╔═════════════ Error ═════════════╗");
        for (int row : {11, 14}) EXPECT_EQ(s.cells(row, 35, 35), "║" + std::string(33, ' ') + "║");
        EXPECT_EQ(s.cells(15, 35, 35), "╚═════════════════════════════════╝");
        EXPECT_EQ(s.cells(12, 39, 24), "Error reading sector # 0");
        EXPECT_EQ(s.cells(13, 39, 26), "or BOOT sector is invalid.");
        EXPECT_EQ(s.attribute(12, 39), "4F");
        EXPECT_EQ(s.attribute(15, 35), "4F");
    }
    Screen tree = run(unreadable, down(5));
    EXPECT_EQ(tree.cells(6, 2, 23), "       └─► Logical C:  ");
    EXPECT_EQ(panelValue(tree, 2), "118432");
}

// A sound disk whose boot sector is made unreadable by --bad-sectors: the
// red box when every attempt fails, the panel when a retry or the
// media-changed repeat reads it after all.
TEST(MainScreenErrors, BadSectorOptionOnTheBootSector) {
    std::string disk = fixtures::buildDisk("disk 64M name=bad-boot\nprimary start=2048 size=40M fs=fat16\n");
    struct Case { const char* fault; bool box; };
    const Case cases[] = {
        {"80h=2048", true},
        {"80h=2000-2100,status=80h", true},
        {"80h=2048,status=06,fail=101", false},
        {"80h=2048,fail=100", false},
        {"80h=2049-4000", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fault);
        Screen s = run(disk, down(2), {"--bad-sectors", c.fault});
        EXPECT_EQ(s.cells(0, 42, 18), " Logical drive C: ");
        bool box = s.cells(12, 39, 24) == "Error reading sector # 0";
        EXPECT_EQ(box, c.box) << s.all();
        if (c.box) {
            EXPECT_EQ(s.cells(13, 39, 26), "or BOOT sector is invalid.");
            EXPECT_EQ(s.attribute(12, 39), "4F");
        } else {
            EXPECT_EQ(s.all().find("Error"), std::string::npos);
            EXPECT_NE(s.all().find("FAT16"), std::string::npos);
        }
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

TEST_F(MainScreen, AltXIsNoEsc) {
    // The run goes on to use up the script, with the bar two rows down.
    Screen s = run(image(), "{Alt+X}" + down(2));
    EXPECT_EQ(s.attribute(1 + rowC, 2), "F1");
    EXPECT_EQ(panelValue(s, 7), "NTFS");
}

}  // namespace
