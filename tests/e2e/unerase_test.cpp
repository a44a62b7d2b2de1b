// Deleted files given back through the folder browser in the real program,
// on volumes the fixture builder makes: what comes back to the host drive,
// byte for byte beside icat and with its entry's time; what the browser
// tells of files that cannot come back, and that nothing of them is
// written; orphans in their own folder; the viewer on a deleted file.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "browser_driver.h"
#include "entry_times.h"
#include "fixtures/disk_builder.h"
#include "host_commands.h"
#include "run_program.h"
#include "screen_reader.h"
#include "sleuth_kit.h"
#include "unerase_volumes.h"

namespace {

namespace stdfs = std::filesystem;
using browser_e2e::goToSector;
using browser_e2e::HexRow;
using browser_e2e::hexRows;
using browser_e2e::openC;
using browser_e2e::selectedRow;
using browser_e2e::viewerHeader;
using browser_e2e::volumeStart;
using testing_support::commandOutput;
using testing_support::down;
using testing_support::hostModified;
using testing_support::readFile;
using testing_support::Screen;
using testing_support::unereaseFilesTime;
using testing_support::unereaseOrphansTime;

std::string filesDisk() {
    static std::string path = fixtures::buildDisk(testing_support::unereaseFilesDisk);
    return path;
}
std::string orphansDisk() {
    static std::string path = fixtures::buildDisk(testing_support::unereaseOrphansDisk);
    return path;
}

// The sorted rows of the files disk's root and of /KEEP, and of the
// orphans disk's root: dot rows, folders, files, each by 8.3 name, the
// orphan folder last. Every test checks the name under the
// cursor before it trusts a row.
enum FilesRoot {
    rootKeep, rootMixed, rootTaken, rootTree, rootFrag, rootHoley, rootHuge, rootLive,
    rootPacked, rootPart, rootPlain, rootSmall, rootSparse2, rootSplit, rootThird, rootWhole
};
enum KeepRow { keepRoot, keepUp, keepChain, keepClean, keepSub, keepGone1, keepLive };
enum OrphansRoot { orphansNew, orphansNewFile, orphansFolder };

std::string onRoot(int row) { return std::string(openC) + down(row); }
std::string inKeep(int row) { return onRoot(rootKeep) + "{Enter}" + down(row); }

// The 8.3 name of list row `i` as the DOS view shows it ("." for the root
// row); whether the row carries the deleted mark.
std::string rowName(const Screen& s, int i) {
    auto trimmed = [](std::string text) {
        while (!text.empty() && text.back() == ' ') text.pop_back();
        return text;
    };
    std::string base = trimmed(s.cells(4 + i, 30, 8)), extension = trimmed(s.cells(4 + i, 39, 3));
    return extension.empty() ? base : base + "." + extension;
}
bool rowDeleted(const Screen& s, int i) { return s.cells(4 + i, 29, 1) == "▓"; }
std::string selectedName(const Screen& s) { return selectedRow(s) < 0 ? "" : rowName(s, selectedRow(s)); }

// The Date and Time cells of list row `i`: "DD.MM.YYYY HH:MM".
std::string rowTime(const Screen& s, int i) { return s.cells(4 + i, 61, 10) + " " + s.cells(4 + i, 72, 5); }

// The row named `name` among the list rows; -1 when none is.
int rowNamed(const Screen& s, const std::string& name) {
    for (int i = 0; i < 18; ++i)
        if (rowName(s, i) == name) return i;
    return -1;
}

// What the browser's top line says after "Recoverable: "; "" without it.
std::string figureShown(const Screen& s) {
    std::string top = s.cells(1, 28, 50);
    size_t at = top.find("Recoverable: ");
    if (at == std::string::npos) return "";
    std::string figure = top.substr(at + 13);
    while (!figure.empty() && figure.back() == ' ') figure.pop_back();
    return figure;
}


// Where `text` starts on the screen, as {row, column}; {-1, -1} when absent.
std::pair<int, int> placeOf(const Screen& s, const std::string& text) {
    size_t glyphs = 0;
    for (size_t k = 0; k < text.size(); ++k) glyphs += (uint8_t(text[k]) & 0xC0) != 0x80;
    for (int row = 0; row < 25; ++row)
        for (int column = 0; column + int(glyphs) <= 80; ++column)
            if (s.cells(row, column, int(glyphs)) == text) return {row, column};
    return {-1, -1};
}

// The Sleuth Kit's records by path (fls -r -p), deleted and orphaned
// entries included; an index entry left over in a folder's slack names no
// record and is passed over.
std::map<std::string, unsigned> recordsOf(const std::string& image) {
    std::map<std::string, unsigned> records;
    for (const testing_support::FlsEntry& e : testing_support::flsTree(image, volumeStart))
        if (e.record != 0) records[e.name] = e.record;
    return records;
}

// The figure The Sleuth Kit gives a deleted file: the share of the clusters
// istat lists for its data (holes, which istat lists as 0, left out) that
// blkls finds free, rounded down; "resident" when the data has none.
std::string sleuthKitFigure(const std::string& image, unsigned record) {
    std::vector<bool> allocated = testing_support::clusterAllocation(image, volumeStart);
    uint64_t clusters = 0, freeClusters = 0;
    for (uint64_t c : testing_support::dataClusters(image, record, volumeStart)) {
        if (c == 0) continue;
        ++clusters;
        freeClusters += c < allocated.size() && !allocated[c];
    }
    if (clusters == 0) return "resident";
    return std::to_string(freeClusters * 100 / clusters) + "%";
}

std::string istat(const std::string& image, unsigned record) {
    return commandOutput("istat -f ntfs -o " + std::to_string(volumeStart) + " '" + image + "' " +
                         std::to_string(record) + " 2>/dev/null");
}

// What a run of the program must leave on the host drive: every file and
// folder, nothing else.
struct Expected {
    std::string path;  // below the drive, '/' separated
    unsigned record;   // a file's, for icat; 0 for a folder
    std::string time;  // the row's "DD.MM.YYYY HH:MM"; "" for a folder that has no row
};

class Unerase : public ::testing::Test {
protected:
    void SetUp() override {
        if (!testing_support::toolExists("icat") || !testing_support::toolExists("blkls"))
            GTEST_SKIP() << "The Sleuth Kit is not installed";
        // Half an hour off UTC, for the program and for the test alike: a
        // time given to the host as UTC, or cut to whole hours, shows.
        if (const char* zone = std::getenv("TZ")) savedZone = zone;
        setenv("TZ", "IST-5:30", 1);
        tzset();
        work = testing_support::freshWorkDir("unerase");
        drive = work + "/w";
        start = work + "/a";
        stdfs::create_directories(drive);
        stdfs::create_directories(start);
        stdfs::create_directories(work + "/outside");
        testing_support::writeFile(work + "/outside/SECRET.TXT", "outside");
    }
    void TearDown() override {
        if (work.empty()) return;
        if (savedZone) setenv("TZ", savedZone->c_str(), 1);
        else unsetenv("TZ");
        tzset();
        EXPECT_EQ(readFile(work + "/outside/SECRET.TXT"), "outside");
        EXPECT_TRUE(stdfs::is_empty(start)) << "written in the folder the program starts in";
        for (const auto& entry : stdfs::directory_iterator(work)) {
            std::string leaf = entry.path().filename().string();
            EXPECT_TRUE(leaf == "w" || leaf == "a" || leaf == "outside" || leaf == "screen.txt")
                << "written outside the drive: " << leaf;
        }
        for (const auto& [image, sum] : checksums) EXPECT_EQ(checksum(image), sum) << image << " changed";
    }

    static std::string checksum(const std::string& image) { return commandOutput("sha256sum '" + image + "'"); }

    // A run on an empty drive W:, started in a folder of its own; the
    // screen it left. The image must come out of it as it went in.
    Screen run(const std::string& image, const std::string& keys) {
        if (!checksums.count(image)) checksums[image] = checksum(image);
        stdfs::remove_all(drive);
        stdfs::create_directories(drive);
        struct stat before {};
        stat(image.c_str(), &before);
        std::string screenFile = work + "/screen.txt";
        auto result = testing_support::runProgram(
            "quarrik", {"--disk", "80h=" + image, "--drive", "W=" + drive, "--keys", keys, "--screen", screenFile}, "",
            start);
        EXPECT_EQ(result.exitCode, 3) << keys << "\n" << result.err;
        struct stat after {};
        stat(image.c_str(), &after);
        EXPECT_TRUE(after.st_size == before.st_size && after.st_mtim.tv_sec == before.st_mtim.tv_sec &&
                    after.st_mtim.tv_nsec == before.st_mtim.tv_nsec)
            << "the image was written to by " << keys;
        return testing_support::readScreen(screenFile);
    }

    std::string host(const std::string& relative) const { return drive + "/" + relative; }

    // Every path below the drive, '/' separated.
    std::set<std::string> driveContents() const {
        std::set<std::string> paths;
        for (const auto& entry : stdfs::recursive_directory_iterator(drive))
            paths.insert(stdfs::relative(entry.path(), drive).generic_string());
        return paths;
    }

    // The drive holds these and nothing else: each file with icat's bytes,
    // each with its row's time.
    void expectDrive(const std::string& image, const std::vector<Expected>& expected) const {
        std::set<std::string> paths;
        for (const Expected& e : expected) paths.insert(e.path);
        EXPECT_EQ(driveContents(), paths);
        for (const Expected& e : expected) {
            SCOPED_TRACE(e.path);
            if (e.record) {
                ASSERT_TRUE(stdfs::is_regular_file(host(e.path)));
                std::string data = readFile(host(e.path));
                EXPECT_TRUE(data == testing_support::icat(image, e.record, volumeStart))
                    << "differs from icat (" << data.size() << " bytes)";
            } else {
                EXPECT_TRUE(stdfs::is_directory(host(e.path)));
            }
            if (!e.time.empty()) {
                EXPECT_EQ(hostModified(host(e.path)), e.time);
            }
        }
    }

    // The time of the row named `name` in the listing `keys` leads to.
    std::string timeOfRow(const std::string& image, const std::string& keys, const std::string& name) {
        Screen s = run(image, keys);
        int row = rowNamed(s, name);
        if (row < 0) {
            ADD_FAILURE() << "no row " << name << "\n" << s.all();
            return "";
        }
        return rowTime(s, row);
    }

    std::string work, drive, start;
    std::optional<std::string> savedZone;
    std::map<std::string, std::string> checksums;
};

}  // namespace

// Each kind of data a deleted file can hold, given back alone: the row says
// all of it is left, and the copy is what icat reads (decompressed for the
// compressed file), with the row's time.
TEST_F(Unerase, EveryKindOfIntactDeletedFileComesBackAsIcatReadsIt) {
    const std::string disk = filesDisk();
    const std::map<std::string, unsigned> records = recordsOf(disk);
    struct Case {
        const char* path;
        std::string keys;
        const char* key;
        const char* figure;
    } cases[] = {
        {"PLAIN.BIN", onRoot(rootPlain), "{Ctrl+U}", "100%"},
        {"PLAIN.BIN", onRoot(rootPlain), "{Ctrl+C}", "100%"},  // the same on a deleted row
        {"SMALL.TXT", onRoot(rootSmall), "{Ctrl+U}", "resident"},
        {"HOLEY.BIN", onRoot(rootHoley), "{Ctrl+U}", "100%"},
        {"FRAG.BIN", onRoot(rootFrag), "{Ctrl+U}", "100%"},
        {"PACKED.TXT", onRoot(rootPacked), "{Ctrl+U}", "100%"},
        {"HUGE.TXT", onRoot(rootHuge), "{Ctrl+U}", "100%"},
        {"KEEP/GONE1.BIN", inKeep(keepGone1), "{Ctrl+U}", "100%"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.path) + " " + c.key);
        ASSERT_TRUE(records.count(c.path));
        const unsigned record = records.at(c.path);
        const std::string name = stdfs::path(c.path).filename().string();
        Screen listed = run(disk, c.keys);
        ASSERT_EQ(selectedName(listed), name) << listed.all();
        EXPECT_TRUE(rowDeleted(listed, selectedRow(listed)));
        EXPECT_EQ(sleuthKitFigure(disk, record), c.figure) << "the fixture let another file take its clusters";
        EXPECT_EQ(figureShown(listed), c.figure);
        const std::string time = rowTime(listed, selectedRow(listed));
        EXPECT_EQ(time, unereaseFilesTime) << "NTFS times are shown as stored";

        Screen done = run(disk, c.keys + c.key + "{Enter}");
        EXPECT_FALSE(shows(done, "Error")) << done.all();
        EXPECT_FALSE(shows(done, "overwritten")) << done.all();
        expectDrive(disk, {{name, record, time}});
    }
    // The cases hold the data they stand for, as The Sleuth Kit reads it.
    EXPECT_NE(istat(disk, records.at("FRAG.BIN")).find("Type: $ATTRIBUTE_LIST"), std::string::npos);
    EXPECT_NE(istat(disk, records.at("HOLEY.BIN")).find("Non-Resident, Sparse"), std::string::npos);
    EXPECT_NE(istat(disk, records.at("PACKED.TXT")).find("Non-Resident, Compressed"), std::string::npos);
    const std::string huge = istat(disk, records.at("HUGE.TXT"));
    EXPECT_NE(huge.find("Non-Resident, Compressed"), std::string::npos);
    EXPECT_NE(huge.find("Type: $ATTRIBUTE_LIST"), std::string::npos);
    EXPECT_NE(istat(disk, records.at("SMALL.TXT")).find("Name: N/A   Resident   size: 16"), std::string::npos);
}

// Deleted files whose clusters other files took, all of them or some: the
// row gives The Sleuth Kit's share, and Enter, Ctrl+U and Ctrl+C each give
// the damaged-file box and write nothing, also once the box is closed.
TEST_F(Unerase, OverwrittenFilesShowWhatIsLeftAndAreNeverWritten) {
    const std::string disk = filesDisk();
    const std::map<std::string, unsigned> records = recordsOf(disk);
    // Only a deleted file has a figure: not a live file, not a deleted folder.
    for (int row : {rootLive, rootTree}) EXPECT_EQ(figureShown(run(disk, onRoot(row))), "") << row;
    struct Case {
        const char* path;
        int row;
        const char* figure;
        const char* taker;
    } cases[] = {
        {"WHOLE.BIN", rootWhole, "0%", "TAKEN/T1.BIN"},   {"PART.BIN", rootPart, "37%", "TAKEN/T2.BIN"},
        {"THIRD.BIN", rootThird, "66%", "TAKEN/T3.BIN"},  {"SPLIT.BIN", rootSplit, "60%", "TAKEN/T4.BIN"},
        {"SPARSE2.BIN", rootSparse2, "50%", "TAKEN/T5.BIN"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const unsigned record = records.at(c.path);
        Screen listed = run(disk, onRoot(c.row));
        ASSERT_EQ(selectedName(listed), c.path) << listed.all();
        EXPECT_EQ(sleuthKitFigure(disk, record), c.figure);
        EXPECT_EQ(figureShown(listed), sleuthKitFigure(disk, record));
        // Taken by the file the fixture wrote over it, not merely marked.
        std::vector<uint64_t> clusters = testing_support::dataClusters(disk, record, volumeStart);
        auto first = std::find_if(clusters.begin(), clusters.end(), [](uint64_t cluster) { return cluster != 0; });
        ASSERT_NE(first, clusters.end());
        std::vector<unsigned> owners = testing_support::clusterOwners(disk, *first, volumeStart);
        EXPECT_NE(std::find(owners.begin(), owners.end(), records.at(c.taker)), owners.end());

        for (const char* key : {"{Enter}", "{Ctrl+U}", "{Ctrl+C}"}) {
            SCOPED_TRACE(key);
            Screen box = run(disk, onRoot(c.row) + key);
            auto [row, column] = placeOf(box, "File has been overwritten or damaged.");
            ASSERT_GE(row, 0) << box.all();
            EXPECT_EQ(box.attribute(row, column), "4F") << "red";
            EXPECT_EQ(box.cells(row + 1, column, 27), "Recovering is not possible.");
            EXPECT_FALSE(shows(box, "SAVE IN DOS REAL MODE"));
            EXPECT_TRUE(driveContents().empty());
            // Any key closes it: Enter, which would confirm a dialog.
            Screen closed = run(disk, onRoot(c.row) + key + "{Enter}");
            EXPECT_FALSE(shows(closed, "File has been overwritten")) << closed.all();
            EXPECT_FALSE(shows(closed, "SAVE IN DOS REAL MODE")) << closed.all();
            EXPECT_EQ(selectedName(closed), c.path);
            EXPECT_TRUE(driveContents().empty());
        }
    }
}

// A deleted folder with a deleted subfolder, Ctrl+U on its row: the whole
// tree comes back, every file as icat reads it, every entry with its row's
// time.
TEST_F(Unerase, DeletedFolderTreeComesBackWhole) {
    const std::string disk = filesDisk();
    const std::map<std::string, unsigned> records = recordsOf(disk);
    const std::string tree = onRoot(rootTree);
    Screen listed = run(disk, tree);
    ASSERT_EQ(selectedName(listed), "TREE");
    EXPECT_TRUE(rowDeleted(listed, selectedRow(listed)));
    const std::string treeTime = rowTime(listed, selectedRow(listed));
    const std::string innerTime = timeOfRow(disk, tree + "{Enter}", "INNER");

    Screen done = run(disk, tree + "{Ctrl+U}{Enter}");
    EXPECT_TRUE(shows(done, "Copied/restored 4 of 4.")) << done.all();
    Screen after = run(disk, tree + "{Ctrl+U}{Enter}{Enter}");
    EXPECT_FALSE(shows(after, "Not restored")) << after.all();
    EXPECT_EQ(selectedName(after), "TREE");
    expectDrive(disk, {
                          {"TREE", 0, treeTime},
                          {"TREE/A.TXT", records.at("TREE/A.TXT"), unereaseFilesTime},
                          {"TREE/B.BIN", records.at("TREE/B.BIN"), unereaseFilesTime},
                          {"TREE/INNER", 0, innerTime},
                          {"TREE/INNER/C.TXT", records.at("TREE/INNER/C.TXT"), unereaseFilesTime},
                          {"TREE/INNER/D.BIN", records.at("TREE/INNER/D.BIN"), unereaseFilesTime},
                      });
}

// Ctrl+U on a live folder gives back the deleted files below it, each in
// its folder: the live folders on the way are made for them, two levels
// deep too, the live files are not copied, and the live branch with
// nothing deleted in it is not made.
TEST_F(Unerase, DeletedEntriesBelowALiveFolderComeBackInTheirFolders) {
    const std::string disk = filesDisk();
    const std::map<std::string, unsigned> records = recordsOf(disk);
    Screen root = run(disk, onRoot(rootKeep));
    ASSERT_EQ(selectedName(root), "KEEP");
    EXPECT_FALSE(rowDeleted(root, selectedRow(root)));
    const std::string keepTime = rowTime(root, selectedRow(root));
    Screen keep = run(disk, inKeep(0));
    const std::vector<std::pair<int, const char*>> keepRows = {{keepChain, "CHAIN"}, {keepClean, "CLEAN"},
                                                               {keepSub, "SUB"},     {keepGone1, "GONE1.BIN"},
                                                               {keepLive, "LIVE.TXT"}};
    for (const auto& [row, name] : keepRows) EXPECT_EQ(rowName(keep, row), name) << keep.all();
    const std::string subTime = rowTime(keep, keepSub), chainTime = rowTime(keep, keepChain);
    const std::string midTime = timeOfRow(disk, inKeep(keepChain) + "{Enter}", "MID");

    Screen done = run(disk, onRoot(rootKeep) + "{Ctrl+U}{Enter}");
    EXPECT_TRUE(shows(done, "Copied/restored 4 of 4.")) << done.all();
    expectDrive(disk, {
                          {"KEEP", 0, keepTime},
                          {"KEEP/GONE1.BIN", records.at("KEEP/GONE1.BIN"), unereaseFilesTime},
                          {"KEEP/SUB", 0, subTime},
                          {"KEEP/SUB/GONE2.TXT", records.at("KEEP/SUB/GONE2.TXT"), unereaseFilesTime},
                          {"KEEP/SUB/GONE3.TXT", records.at("KEEP/SUB/GONE3.TXT"), unereaseFilesTime},
                          {"KEEP/CHAIN", 0, chainTime},
                          {"KEEP/CHAIN/MID", 0, midTime},
                          {"KEEP/CHAIN/MID/GONE4.BIN", records.at("KEEP/CHAIN/MID/GONE4.BIN"), unereaseFilesTime},
                      });
}

// Inside a folder unerase a file written over asks whether to go on; Yes
// goes on, the summary leaves it out, and the list of what was not
// restored names it with The Sleuth Kit's share, until Esc or Enter.
TEST_F(Unerase, FolderUneraseWithAnOverwrittenFile) {
    const std::string disk = filesDisk();
    const std::map<std::string, unsigned> records = recordsOf(disk);
    const std::string mixed = onRoot(rootMixed);
    Screen listed = run(disk, mixed);
    ASSERT_EQ(selectedName(listed), "MIXED");
    const std::string mixedTime = rowTime(listed, selectedRow(listed));
    const std::string hitFigure = sleuthKitFigure(disk, records.at("MIXED/HIT.BIN"));
    EXPECT_EQ(hitFigure, "37%");

    Screen asked = run(disk, mixed + "{Ctrl+U}{Enter}");
    auto [row, column] = placeOf(asked, "File has been overwritten or damaged.");
    ASSERT_GE(row, 0) << asked.all();
    EXPECT_EQ(asked.attribute(row, column), "4F");
    EXPECT_EQ(asked.cells(row + 1, column, 27), "Recovering is not possible.");
    EXPECT_TRUE(shows(asked, "Continue process ? [Y/N]"));
    EXPECT_EQ(placeOf(asked, " W:\\MIXED\\HIT.BIN ").first, row - 2) << "the box's title";

    Screen summary = run(disk, mixed + "{Ctrl+U}{Enter}y");
    EXPECT_TRUE(shows(summary, "Copied/restored 2 of 3.")) << summary.all();

    Screen pane = run(disk, mixed + "{Ctrl+U}{Enter}y{Enter}");
    EXPECT_TRUE(shows(pane, " Not restored ")) << pane.all();
    EXPECT_TRUE(shows(pane, " 1 entry could not be written:")) << pane.all();
    auto [line, at] = placeOf(pane, "Overwritten, " + hitFigure + " free");
    ASSERT_GE(line, 0) << pane.all();
    EXPECT_EQ(pane.cells(line, at + 23, 16), "W:\\MIXED\\HIT.BIN") << pane.all();

    for (const char* close : {"{Esc}", "{Enter}"}) {
        SCOPED_TRACE(close);
        Screen closed = run(disk, mixed + "{Ctrl+U}{Enter}y{Enter}" + close);
        EXPECT_FALSE(shows(closed, "Not restored")) << closed.all();
        EXPECT_EQ(selectedName(closed), "MIXED");
        expectDrive(disk, {
                              {"MIXED", 0, mixedTime},
                              {"MIXED/OK1.TXT", records.at("MIXED/OK1.TXT"), unereaseFilesTime},
                              {"MIXED/OK2.TXT", records.at("MIXED/OK2.TXT"), unereaseFilesTime},
                          });
    }
}

// The viewer on a deleted file whose clusters are free: its first sector,
// the next through PgDn, a far one of the fragmented file through Go To
// Sector, each with the volume sector it lies in; the resident file from
// its record.
TEST_F(Unerase, ViewerShowsTheDeletedFilesBytes) {
    const std::string disk = filesDisk();
    const std::map<std::string, unsigned> records = recordsOf(disk);
    // The hex rows the pane shows from the top of file sector `sector`.
    auto expectSector = [](const Screen& s, const std::string& data, uint32_t sector) {
        std::vector<HexRow> rows = hexRows(s);
        ASSERT_FALSE(rows.empty()) << s.all();
        uint32_t offset = sector * 512;
        for (const HexRow& row : rows) {
            EXPECT_EQ(row.offset, offset);
            EXPECT_TRUE(row.bytes == data.substr(offset, 16)) << "row " << std::hex << row.offset;
            offset += 16;
        }
    };
    auto logical = [](uint32_t sector, uint64_t volumeSector) {
        return " Sector: " + std::to_string(sector) + "     Logical number: " + std::to_string(volumeSector);
    };
    const unsigned plain = records.at("PLAIN.BIN"), frag = records.at("FRAG.BIN");
    const std::string plainData = testing_support::icat(disk, plain, volumeStart);
    const std::string fragData = testing_support::icat(disk, frag, volumeStart);
    std::vector<uint64_t> plainClusters = testing_support::dataClusters(disk, plain, volumeStart);
    std::vector<uint64_t> fragClusters = testing_support::dataClusters(disk, frag, volumeStart);
    // Clusters of 4 KiB: eight sectors each.
    ASSERT_EQ(plainClusters.size(), 50u);
    ASSERT_EQ(fragClusters.size(), 300u);

    Screen first = run(disk, onRoot(rootPlain) + "{Enter}");
    EXPECT_EQ(viewerHeader(first), logical(0, plainClusters[0] * 8)) << first.all();
    expectSector(first, plainData, 0);
    Screen next = run(disk, onRoot(rootPlain) + "{Enter}{PgDn}");
    EXPECT_EQ(viewerHeader(next), logical(1, plainClusters[0] * 8 + 1));
    expectSector(next, plainData, 1);
    // In the 201st of its 300 fragments, reached through the attribute list.
    const uint32_t far = 200 * 8 + 5;
    Screen farSector = run(disk, onRoot(rootFrag) + "{Enter}" + goToSector(far));
    EXPECT_EQ(viewerHeader(farSector), logical(far, fragClusters[200] * 8 + 5)) << farSector.all();
    expectSector(farSector, fragData, far);

    Screen resident = run(disk, onRoot(rootSmall) + "{Enter}");
    EXPECT_EQ(viewerHeader(resident), " Resident data from $MFT") << resident.all();
    expectSector(resident, testing_support::icat(disk, records.at("SMALL.TXT"), volumeStart), 0);
    EXPECT_TRUE(driveContents().empty());
}

// Deleted entries whose folder's record a new folder or a new file took:
// not in the new folder, but in the orphan folder after the root's rows,
// as The Sleuth Kit's $OrphanFiles holds them; Ctrl+U there gives them all
// back into ORPHANS, a deleted folder among them with what it held.
TEST_F(Unerase, OrphansComeBackFromTheirOwnFolder) {
    const std::string disk = orphansDisk();
    const std::map<std::string, unsigned> records = recordsOf(disk);
    std::set<std::string> orphanNames;
    for (const testing_support::FlsEntry& e : testing_support::flsOrphans(disk, volumeStart)) orphanNames.insert(e.name);
    EXPECT_EQ(orphanNames, (std::set<std::string>{"DEEP", "LOST1.TXT", "LOST2.TXT", "LOST4.BIN"}));

    Screen root = run(disk, openC);
    EXPECT_EQ(rowName(root, orphansNew), "NEW");
    EXPECT_EQ(rowName(root, orphansNewFile), "NEWFILE.TXT");
    EXPECT_EQ(rowName(root, orphansFolder), "<ORPHAN>") << root.all();
    EXPECT_EQ(rowName(root, orphansFolder + 1), "") << "the orphan folder is the last row";
    Screen fresh = run(disk, onRoot(orphansNew) + "{Enter}");
    EXPECT_EQ(rowName(fresh, 2), "FRESH.TXT") << fresh.all();
    EXPECT_EQ(rowName(fresh, 3), "") << "the new folder holds only its own file";

    const std::string orphans = onRoot(orphansFolder);
    Screen listed = run(disk, orphans + "{Enter}");
    EXPECT_EQ(rowName(listed, 0), ".");
    std::set<std::string> shown;
    for (int i = 1; !rowName(listed, i).empty(); ++i) {
        shown.insert(rowName(listed, i));
        EXPECT_TRUE(rowDeleted(listed, i)) << rowName(listed, i);
    }
    EXPECT_EQ(shown, orphanNames) << listed.all();
    const int deep = rowNamed(listed, "DEEP"), lost1 = rowNamed(listed, "LOST1.TXT");
    ASSERT_GE(deep, 0);
    ASSERT_GE(lost1, 0);
    const std::string deepTime = rowTime(listed, deep);
    EXPECT_EQ(rowTime(listed, lost1), unereaseOrphansTime);
    Screen lost = run(disk, orphans + "{Enter}" + down(lost1));
    EXPECT_EQ(figureShown(lost), sleuthKitFigure(disk, records.at("$OrphanFiles/LOST1.TXT")));
    EXPECT_EQ(figureShown(lost), "100%");
    Screen inDeep = run(disk, orphans + "{Enter}" + down(deep) + "{Enter}");
    EXPECT_GE(rowNamed(inDeep, "LOST3.BIN"), 0) << inDeep.all();

    Screen done = run(disk, orphans + "{Ctrl+U}{Enter}");
    EXPECT_TRUE(shows(done, "Copied/restored 4 of 4.")) << done.all();
    // ORPHANS stands for no entry of the volume: it has no time to keep.
    expectDrive(disk, {
                          {"ORPHANS", 0, ""},
                          {"ORPHANS/LOST1.TXT", records.at("$OrphanFiles/LOST1.TXT"), unereaseOrphansTime},
                          {"ORPHANS/LOST2.TXT", records.at("$OrphanFiles/LOST2.TXT"), unereaseOrphansTime},
                          {"ORPHANS/LOST4.BIN", records.at("$OrphanFiles/LOST4.BIN"), unereaseOrphansTime},
                          {"ORPHANS/DEEP", 0, deepTime},
                          {"ORPHANS/DEEP/LOST3.BIN", records.at("$OrphanFiles/DEEP/LOST3.BIN"), unereaseOrphansTime},
                      });
}
