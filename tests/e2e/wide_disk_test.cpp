// The program on sparse 3 TiB GPT disks whose NTFS volumes need 64-bit
// sector numbers: the tree and the panels, a file's sectors in the viewer,
// and copies through DOS compared with icat.
#include <gtest/gtest.h>

#include <filesystem>

#include "browser_driver.h"
#include "fixtures/disk_builder.h"
#include "fixtures/wide_disks.h"
#include "run_program.h"
#include "screen_reader.h"
#include "support/sleuth_kit.h"

namespace {

namespace stdfs = std::filesystem;
using namespace fixtures;
using browser_e2e::hexRows;
using browser_e2e::viewerHeader;
using testing_support::Screen;
using testing_support::panelValue;

// The cursor starts on the HDD 80h row, so two Downs pass the first Unallocated row and land on
// Logical C:. A change in the order of the tree rows would send these keys to another entry.
const std::string onC = "{Down}{Down}";
const std::string openC = onC + "{Enter}";

struct ProgramRun {
    Screen screen;
    std::string drive;  // the host folder that is DOS drive W:
};

// Each call starts the program anew and replays all its keys from the first screen. The drive
// folder is returned with the screen so that copied files can be read after the program has ended.
ProgramRun run(const std::string& image, const std::string& keys, const std::string& name) {
    std::string work = testing_support::freshWorkDir("wide_" + name);
    std::string drive = work + "/w";
    stdfs::create_directories(drive);
    std::vector<std::string> args = {"--disk", "80h=" + image, "--drive", "W=" + drive,
                                     "--keys", keys, "--screen", work + "/screen.txt"};
    auto result = testing_support::runProgram("quarrik", args);
    // ASSERT needs a void function, so a wrong exit code is recorded here and the screen is still
    // read.
    EXPECT_EQ(result.exitCode, 3) << result.err;
    return {testing_support::readScreen(work + "/screen.txt"), drive};
}

// Strips trailing spaces only, so a blank row of cells compares equal to "".
std::string trimmed(std::string text) {
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
}

// The record fls gives the path (folders '/'-separated, from the root).
unsigned recordOf(const std::string& image, uint64_t start, const std::string& path) {
    // Record 5 is the root directory of an NTFS volume. With "/Far/far.bin" the first pass looks
    // up "Far" (from 1, 3 characters) in record 5, the second looks up "far.bin" (from 5) in the
    // record just found.
    unsigned folder = 5;
    size_t at = 1;
    for (;;) {
        size_t slash = path.find('/', at);
        std::string leaf = path.substr(at, slash == std::string::npos ? std::string::npos : slash - at);
        unsigned found = 0;
        for (const auto& e : testing_support::flsFolder(image, folder, start)) {
            // Deleted entries are passed over because one may carry the same name as a live file.
            if (!e.deleted && e.name == leaf) found = e.record;
        }
        // Returns 0 as soon as a part of the path is missing, otherwise the record of the last
        // part.
        if (found == 0 || slash == std::string::npos) return found;
        folder = found;
        at = slash + 1;
    }
}

struct Panel {
    const char* what;
    const char* description;
    std::string first, total, size, hidden, volumeTotal;
};

TEST(WideDisks, TreeAndPanels) {
    const Panel panels[] = {
        {"a volume past 2^32", farVolumeDisk, "4294969344", "131103", "64.0 Mb", "4294967295", "131102"},
        {"a volume of more than 2^32 sectors", bigVolumeDisk, "2048", "4823449659", "2.24 Tb", "2048", "4823449658"},
    };
    const std::vector<std::string> tree = {
        " HDD 80h               ",
        "    └─► Unallocated    ",
        "    └─► Logical C:     ",
        "    └─► Unallocated    ",
    };
    for (const Panel& p : panels) {
        SCOPED_TRACE(p.what);
        std::string image = buildDisk(p.description);
        // Without keys the cursor stays on the disk's row, so the panel describes the whole disk:
        // 3 TiB / 512 = 6442450944 sectors.
        Screen disk = run(image, "", "panel_disk").screen;
        for (size_t i = 0; i < tree.size(); ++i) EXPECT_EQ(disk.cells(1 + int(i), 2, 23), tree[i]) << i;
        // The row below the last expected one must be blank, which rules out an extra tree entry.
        EXPECT_EQ(trimmed(disk.cells(5, 2, 23)), "");
        EXPECT_EQ(panelValue(disk, 7), "6442450944");
        EXPECT_EQ(panelValue(disk, 8), "3.00 Tb");

        Screen c = run(image, onC, "panel_c").screen;
        EXPECT_EQ(panelValue(c, 2), p.first);
        EXPECT_EQ(panelValue(c, 3), p.total);
        EXPECT_EQ(panelValue(c, 4), p.size);
        EXPECT_EQ(panelValue(c, 7), "NTFS");
        // The boot sector's 32-bit field, as stored: FFFFFFFFh past 2^32.
        EXPECT_EQ(panelValue(c, 13), p.hidden);
        EXPECT_EQ(panelValue(c, 14), p.volumeTotal);
    }
}

// far.bin's data begins at cluster 34000000 (64 KiB): the viewer names
// its sectors' 64-bit volume numbers and shows icat's bytes.
TEST(WideDisks, ViewerLogicalNumbersPast32Bits) {
    std::string image = buildDisk(bigVolumeDisk);
    std::string data = testing_support::icat(image, recordOf(image, bigVolumeStart, "/Far/far.bin"), bigVolumeStart);
    ASSERT_EQ(data.size(), 300000u);
    // The folder FAR is the root's first row; far.bin comes after "." and "..".
    const std::string viewFar = openC + "{Enter}{Down}{Down}{Enter}";
    struct Case {
        const char* keys;
        // The 300000 bytes fill sectors 0 to 584 and 480 bytes of sector 585, so the last case
        // shows the file's final, partly used sector.
        uint32_t sector;
    } cases[] = {{"", 0}, {"{PgDn}", 1}, {"{Ctrl+G}{Del}585{Enter}", 585}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sector);
        Screen s = run(image, viewFar + c.keys, "viewer").screen;
        // A 64 KiB cluster is 128 sectors, so the file starts at 34000000 * 128 = 4352000000,
        // above 2^32 even when counted from the volume's start.
        uint64_t logical = bigFarCluster * 128 + c.sector;
        EXPECT_EQ(viewerHeader(s), " Sector: " + std::to_string(c.sector) + "     Logical number: " + std::to_string(logical));
        auto rows = hexRows(s);
        ASSERT_FALSE(rows.empty());
        for (const auto& row : rows) {
            ASSERT_EQ(row.bytes, data.substr(row.offset, row.bytes.size())) << row.offset;
        }
        // Rows of a wrong sector would still match the data at their own offsets; this ties them
        // to the sector asked for, 299520 for sector 585.
        EXPECT_EQ(rows.front().offset, c.sector * 512);
    }
}

struct Copied {
    const char* host;    // under the DOS drive, which keeps long names
    const char* volume;  // the path on the volume
};

struct CopyCase {
    const char* what;
    const char* description;
    uint64_t start;
    // Empty keys copy the first row, a folder with its contents; two Downs pick the third row, a
    // single file.
    const char* keys;  // in the root listing, the row to copy
    std::vector<Copied> files;
};

TEST(WideDisks, CopiesAreIcatsBytes) {
    const CopyCase cases[] = {
        {"a folder past 2^32", farVolumeDisk, farVolumeStart, "",
         {{"Docs/report.txt", "/Docs/report.txt"}, {"Docs/notes.txt", "/Docs/notes.txt"}}},
        {"a file past 2^32", farVolumeDisk, farVolumeStart, "{Down}{Down}", {{"small.txt", "/small.txt"}}},
        {"a folder whose data lies past volume sector 2^32", bigVolumeDisk, bigVolumeStart, "",
         {{"Far/far.bin", "/Far/far.bin"}}},
        {"a file of a volume of more than 2^32 sectors", bigVolumeDisk, bigVolumeStart, "{Down}{Down}",
         {{"near.txt", "/near.txt"}}},
    };
    for (const CopyCase& c : cases) {
        SCOPED_TRACE(c.what);
        std::string image = buildDisk(c.description);
        ProgramRun done = run(image, openC + c.keys + "{Ctrl+C}{Enter}", "copy");
        // The run itself checks only the exit code, so a failure reported on the screen is looked
        // for here.
        EXPECT_EQ(done.screen.all().find("Error"), std::string::npos) << done.screen.all();
        for (const Copied& f : c.files) {
            SCOPED_TRACE(f.host);
            std::string expected = testing_support::icat(image, recordOf(image, c.start, f.volume), c.start);
            // Without this, an empty copy would match an empty icat result.
            ASSERT_FALSE(expected.empty());
            std::string copied = testing_support::readFile(done.drive + "/" + f.host);
            EXPECT_EQ(copied.size(), expected.size());
            // Compared as a bool so that a mismatch doesn't print the files' bytes.
            EXPECT_TRUE(copied == expected) << "differs from icat";
        }
    }
}

}  // namespace
