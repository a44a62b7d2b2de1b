// The main screen on disks with a GUID partition table, made by sfdisk and
// then damaged or made hybrid: the tree, the letters and the panels; and
// the NTFS partition browsed and copied.
#include <gtest/gtest.h>

#include <cctype>

#include "fixtures/disk_builder.h"
#include "run_program.h"
#include "screen_reader.h"
#include "support/sleuth_kit.h"

namespace {

using testing_support::Screen;
using testing_support::panelValue;
using testing_support::down;

// The ESP at 2048, the MSR at 83968, NTFS at 116736, Linux at 247808; the
// backup header in the disk's last sector, 393215.
const char gptDisk[] =
    "disk 192M table=gpt name=gpt-screen\n"
    "primary size=40M type=esp fs=fat32 label=ESP name=\"EFI system partition\"\n"
    "primary size=16M type=msr name=\"Microsoft reserved partition\"\n"
    "primary size=64M fs=ntfs label=WINDOWS name=\"Données de base\"\n"
    "primary type=linux\n";

enum GptRow { rowDisk, rowGap, rowEsp, rowMsr, rowNtfs, rowLinux, rowEndGap };

const std::vector<std::string> gptTree = {
    " HDD 80h               ",
    "    └─► Unallocated    ",
    "    └─► Logical C:     ",
    "    └─► MS reserved    ",
    "    └─► Logical D:     ",
    "    └─► Linux data     ",
    "    └─► Unallocated    ",
};

std::string image(const std::string& extra = "") {
    return fixtures::buildDisk(gptDisk + extra);
}

// Started in a folder of its own, as a user runs it: the partition names
// come through the name table the program ships.
Screen run(const std::string& disk, const std::string& keys, std::vector<std::string> extra = {}) {
    std::string dir = testing_support::freshWorkDir("gpt_screen");
    std::vector<std::string> args = {"--disk", "80h=" + disk, "--keys", keys, "--screen", dir + "/screen.txt"};
    args.insert(args.end(), extra.begin(), extra.end());
    auto result = testing_support::runProgram("quarrik", args, "", dir);
    EXPECT_EQ(result.exitCode, 3) << result.err;
    return testing_support::readScreen(dir + "/screen.txt");
}

// From window column 17 (screen 44), where a partition's type is shown.
std::string kindText(const Screen& s, int row) {
    std::string v = s.cells(row, 44, 34);
    while (!v.empty() && v.back() == ' ') v.pop_back();
    return v;
}

std::vector<std::string> tree(const Screen& s, size_t rows) {
    std::vector<std::string> out;
    for (size_t i = 0; i < rows; ++i) out.push_back(s.cells(1 + int(i), 2, 23));
    return out;
}

TEST(GptScreen, TreeOnSoundDamagedAndHybridTables) {
    struct Case {
        const char* what;
        std::string extra;
        std::vector<std::string> tree;
    };
    const std::vector<std::string> protectiveOnly = {" HDD 80h               ", "    └─► Unallocated    ",
                                                     std::string(23, ' ')};
    const Case cases[] = {
        {"sound", "", gptTree},
        {"primary header damaged", "poke sector=1 at=8 hex=02\n", gptTree},
        {"hybrid", "entry sector=0 slot=1 type=07 start=116736 size=131072\n", gptTree},
        {"both headers damaged", "poke sector=1 at=8 hex=02\npoke sector=393215 at=8 hex=02\n", protectiveOnly},
        {"hybrid, both headers damaged",
         "entry sector=0 slot=1 type=07 start=116736 size=131072\n"
         "poke sector=1 at=8 hex=02\npoke sector=393215 at=8 hex=02\n",
         {" HDD 80h               ", "    └─► Unallocated    ", "    └─► Logical C:     ",
          "    └─► Unallocated    ", std::string(23, ' ')}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Screen s = run(image(c.extra), "");
        EXPECT_EQ(tree(s, c.tree.size()), c.tree);
    }
}

TEST(GptScreen, PanelsOfLetteredPartitions) {
    struct Case {
        int row;
        const char* title;
        const char* start;
        const char* length;
        const char* size;
        const char* fileSystem;  // from the boot sector, not the type GUID
        const char* type;
        const char* oem;
        int hiddenRow;  // "Hidden sectors:" of FAT and NTFS
        const char* keys;
    };
    const Case cases[] = {
        {rowEsp, " Logical drive C: ", "2048", "81920", "40.0 Mb", "FAT32 (LBA)", "EFI system", "mkfs.fat", 16,
         "══════════╡ ENTER-Scan  Ctrl+F-Search ╞═══════════"},
        {rowNtfs, " Logical drive D: ", "116736", "131072", "64.0 Mb", "NTFS", "Basic data", "NTFS", 13,
         "═╡ ENTER-Scan  Ctrl+ F-Search C-Copy U-Unerase ╞══"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        Screen s = run(image(), down(c.row));
        EXPECT_EQ(s.cells(0, 42, 18), c.title);
        EXPECT_EQ(panelValue(s, 2), c.start);
        EXPECT_EQ(panelValue(s, 3), c.length);
        EXPECT_EQ(panelValue(s, 4), c.size);
        EXPECT_EQ(s.cells(5, 31, 12), "File system:");
        EXPECT_EQ(kindText(s, 5), c.fileSystem);
        EXPECT_EQ(s.attribute(5, 44), "1E");
        EXPECT_EQ(s.cells(6, 31, 5), "Type:");
        EXPECT_EQ(kindText(s, 6), c.type);
        EXPECT_EQ(s.cells(7, 31, 10), "BOOT info:");
        EXPECT_EQ(panelValue(s, 7), c.oem);
        EXPECT_EQ(panelValue(s, c.hiddenRow), c.start);
        EXPECT_EQ(s.cells(22, 28, 50), c.keys);
        EXPECT_EQ(s.all().find("Error"), std::string::npos);
    }
    Screen esp = run(image(), down(rowEsp));
    EXPECT_EQ(panelValue(esp, 12), "not used");  // FAT32: no root entries
    EXPECT_EQ(panelValue(esp, 19), "ESP");
    Screen ntfs = run(image(), down(rowNtfs));
    EXPECT_EQ(panelValue(ntfs, 17), "246");
    EXPECT_EQ(ntfs.cells(20, 42, 14), "            +:");
}

TEST(GptScreen, NtfsPartitionOpensAndFatDoesNot) {
    Screen ntfs = run(image(), down(rowNtfs) + "{Enter}");
    EXPECT_EQ(ntfs.all().find("Sablewick does not work with FAT volumes."), std::string::npos);
    Screen fat = run(image(), down(rowEsp) + "{Enter}");
    EXPECT_NE(fat.all().find("Sablewick does not work with FAT volumes."), std::string::npos);
}

TEST(GptScreen, PartitionsWithoutALetter) {
    struct Case {
        std::string disk;
        int row;
        const char* start;
        const char* length;
        const char* size;
        const char* name;
        const char* type;
    };
    // Entry 4 starts past 2^32 sectors, past the disk's end: its position
    // in 64 bits, and no letter, as its first sector cannot be read (its
    // low 32 bits are the ESP's start). The free run at the end comes
    // after it.
    const Case cases[] = {
        {image(), rowMsr, "83968", "32768", "16.0 Mb", "Microsoft reserved partition", "Microsoft reserved"},
        {image(), rowLinux, "247808", "143360", "70.0 Mb", "", "Linux data"},
        {image("gpt-entry index=4 first=4294969344 last=4294971391 type=recovery name=Récupération\n"), rowEndGap,
         "4294969344", "2048", "1.00 Mb", "Récupération", "Windows recovery"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        Screen s = run(c.disk, down(c.row) + "{Enter}");
        EXPECT_EQ(s.cells(0, 46, 11), " Partition ");
        EXPECT_EQ(panelValue(s, 2), c.start);
        EXPECT_EQ(panelValue(s, 3), c.length);
        EXPECT_EQ(panelValue(s, 4), c.size);
        EXPECT_EQ(kindText(s, 5), c.name);
        EXPECT_EQ(s.cells(6, 31, 5), "Type:");
        EXPECT_EQ(kindText(s, 6), c.type);
        EXPECT_EQ(s.cells(7, 28, 50), std::string(50, ' '));
        EXPECT_EQ(s.cells(22, 38, 29), "═════════════════════════════");
        EXPECT_EQ(s.all().find("Sablewick does not work"), std::string::npos);
    }
    Screen far = run(cases[2].disk, "");
    EXPECT_EQ(far.cells(1 + rowEndGap, 2, 23), "    └─► Recovery       ");
    EXPECT_EQ(far.cells(2 + rowEndGap, 2, 23), "    └─► Unallocated    ");
}

TEST(GptScreen, DumpCarriesTheGptLetters) {
    // The table block keeps the master boot record as it is (the protective
    // entry); the letters are the GPT's, with the type byte of the file
    // system found, and their key sectors follow.
    std::string disk = image();
    std::string a = testing_support::freshWorkDir("gpt_dump");
    auto result = testing_support::runProgram("quarrik", {"--disk", "80h=" + disk, "--drive", "A=" + a, "-test"});
    ASSERT_EQ(result.exitCode, 0);
    std::string dump = testing_support::readFile(a + "/TEST_HDD.DAT");
    std::string bytes = testing_support::readFile(disk);
    ASSERT_EQ(dump.size(), 1462u + 512 * (2 + 18));
    EXPECT_EQ(dump.substr(150 + 2 * 64, 64), bytes.substr(446, 64));
    const std::string letterC("\x01\x00\x02\x0C\0\0\0\0\x00\x08\0\0\x00\x40\x01\0", 16);  // 2048, 81920
    const std::string letterD("\x01\x00\x02\x07\0\0\0\0\x00\xC8\x01\0\x00\x00\x02\0", 16);  // 116736, 131072
    EXPECT_EQ(dump.substr(534 + 2 * 16, 16), letterC);
    EXPECT_EQ(dump.substr(534 + 3 * 16, 16), letterD);
    EXPECT_EQ(dump.substr(534 + 4 * 16, 16), std::string(16, '\0'));
    EXPECT_EQ(dump.substr(1462, 512), bytes.substr(2048 * 512, 512));
    EXPECT_EQ(dump.substr(1462 + 512, 512), bytes.substr(116736 * 512, 512));
}

// The NTFS partition of a GPT disk browsed and copied as one of an MBR disk
// is: its folder lists what fls lists, and its files copy as icat reads them.
TEST(GptScreen, NtfsPartitionListsAndCopiesAsOnAnMbrDisk) {
    const char disk[] =
        "disk 192M table=gpt name=gpt-copy\n"
        "primary size=40M type=esp fs=fat32 label=ESP\n"
        "primary size=16M type=msr\n"
        "primary size=64M fs=ntfs label=WINDOWS\n"
        "    time 2021-06-15 10:30\n"
        "    dir /Docs\n"
        "    file /Docs/report.txt size=20000\n"
        "    file /Docs/notes.txt text=\"gpt notes\\r\\n\"\n"
        "primary type=linux\n";
    const uint64_t ntfsStart = 116736;
    std::string gpt = fixtures::buildDisk(disk);
    auto dosName = [](std::string name) {
        for (char& c : name) c = char(std::toupper(static_cast<unsigned char>(c)));
        return name;
    };
    // The folder entered from the root, and the folder copied from the root.
    Screen s = run(gpt, down(rowNtfs) + "{Enter}{Enter}");
    std::string drive = testing_support::freshWorkDir("gpt_copy_drive");
    Screen copy = run(gpt, down(rowNtfs) + "{Enter}{Ctrl+C}{Enter}", {"--drive", "W=" + drive});
    EXPECT_EQ(copy.all().find("Error"), std::string::npos) << copy.all();
    unsigned docs = 0;
    for (const auto& e : testing_support::flsFolder(gpt, 5, ntfsStart))
        if (!e.deleted && e.name == "Docs") docs = e.record;
    ASSERT_NE(docs, 0u);
    for (const auto& e : testing_support::flsFolder(gpt, docs, ntfsStart)) {
        if (e.deleted) continue;
        SCOPED_TRACE(e.name);
        // Every name fls lists in the folder is a row of the browser, under
        // its DOS name (these names fit 8.3 as they are), which the row
        // shows as name and extension in their own cells.
        std::string shown = dosName(e.name);
        size_t dot = shown.find('.');
        if (dot != std::string::npos) shown = shown.substr(0, dot) + std::string(9 - dot, ' ') + shown.substr(dot + 1);
        EXPECT_NE(s.all().find(shown), std::string::npos);
        std::string expected = testing_support::icat(gpt, e.record, ntfsStart);
        // The drive keeps long names: the copy has them.
        std::string copied = testing_support::readFile(drive + "/Docs/" + e.name);
        EXPECT_EQ(copied.size(), expected.size());
        EXPECT_TRUE(copied == expected) << "differs from icat";
    }
}

}  // namespace
