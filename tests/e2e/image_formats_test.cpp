// The real program on disks given in every image format it reads: each
// conversion of a fixture disk or a Windows image (made by the formats'
// own tools, tests/fixtures/image_conversions.h) writes the -test dump the
// raw disk writes and gives the same tree copy; a partition image opens
// unwrapped as its wrapped disk does; a damaged image ends the run before
// it starts, with status 2.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "converted_images.h"
#include "fixtures/disk_builder.h"
#include "fixtures/image_conversions.h"
#include "run_program.h"
#include "screen_reader.h"
#include "test_data.h"
#include "tools/disk_machine.h"

namespace {

namespace stdfs = std::filesystem;
using testing_support::readFile;
using testing_support::runProgram;
using testing_support::Screen;

// The fixture disks: MBR with an NTFS logical drive behind an extended
// partition and a FAT32 primary; GPT with an NTFS partition.
const char mbrDisk[] = R"(disk 48M name=formats-mbr
primary start=2048 size=16M fs=fat32
extended
logical fs=ntfs label=LOGICAL
  names windows
  dir /DOCS
  file /DOCS/A.TXT size=3000
  file /DOCS/PACKED.TXT size=300000 compressed
  file /DOCS/RANDOM.BIN size=2M text=random
  file /SPARSE.BIN size=4M sparse
)";
const char gptDisk[] = R"(disk 40M name=formats-gpt table=gpt
primary start=2048 fs=ntfs label=GPT
  file /NOTE.TXT size=1200
  file /DATA.BIN size=3M text=random
)";

struct TestDisk {
    const char* name;
    const char* fixture;  // a description for buildDisk, or
    const char* xz;       // a Windows image of the shared test data, or
    const char* archive;  // the same in a .tgz, with its member
    const char* member;
};

const TestDisk testDisks[] = {
    {"fixture_mbr", mbrDisk},
    {"fixture_gpt", gptDisk},
    {"ntfs_ramslack", nullptr, "ntfs-samples/ntfs-ramslack.raw.xz"},
    {"ntfs_ptrn", nullptr, "ntfs-samples/ntfs-ptrn.raw.xz"},
    {"ntfs_lastaccess", nullptr, "ntfs-samples/ntfs-lastaccess.raw.xz"},
    {"ntfs_2m", nullptr, "ntfs-samples/ntfs-2m.raw.xz"},
    {"ntfs_64g", nullptr, nullptr, "ntfs-samples/ntfs.tgz", "ntfs.raw"},
    {"vss_2003", nullptr, nullptr, "dfir_ntfs/vss_2003.tgz", "vss_2003.raw"},
    {"vss_3_volstor", nullptr, nullptr, "dfir_ntfs/vss_3_volstor.tar.gz", "vss_3_volstor.raw"},
    {"ntfs_index", nullptr, "dfir_ntfs/ntfs_index.raw.xz"},
    {"file_4k", nullptr, "dfir_ntfs/file_4k.bin.xz"},
    {"mbr_win_512", nullptr, "dfir_ntfs/mbr-win-512.raw.xz"},
    {"ntfs3", nullptr, "dfir_ntfs/ntfs3.raw.xz"},
    {"ntfs3_attrlist", nullptr, "dfir_ntfs/ntfs3_attrlist.raw.xz"},
    {"ntfs_undel", nullptr, "dftt/7-ntfs-undel.dd.xz"},
    {"jpeg_search", nullptr, "dftt/8-jpeg-search.dd.xz"},
    {"ntfs_disk", nullptr, "dftt/10-ntfs-disk.dd.xz"},
    {"ext_part_test", nullptr, "dftt/ext-part-test-2.dd.xz"},
    {"tiny_ntfs_volume", nullptr, "logfileparser/SampleTinyNtfsVolume-partition.dd.xz"},
    {"testfs1", nullptr, "rust-ntfs/testfs1.xz"},
};

void PrintTo(const TestDisk& disk, std::ostream* out) { *out << disk.name; }

// The raw disk, "" when the shared test data is not there.
std::string rawDisk(const TestDisk& d) {
    if (d.fixture) return fixtures::buildDisk(d.fixture);
    if (!testing_support::testDataPresent()) return "";
    if (d.xz) return fixtures::unpackXz(testing_support::testDataPath(d.xz));
    return fixtures::unpackTarMember(testing_support::testDataPath(d.archive), d.member);
}

// The drive-tree row of the first NTFS volume, -1 when there is none.
int firstNtfsRow(const std::string& image) {
    std::string error;
    if (!machine::openDiskImage(image, error)) return -1;
    int row = -1;
    for (uint8_t i = 0; i < driveCount && row < 0; ++i)
        if (DriveTable[i].hasLetter && fsCode(DriveTable[i].type) == fsNtfs) row = i;
    machine::closeDisks();
    return row;
}

std::string downs(int n) {
    std::string keys;
    for (int i = 0; i < n; ++i) keys += "{Down}";
    return keys;
}

// Every file below `dir` by its path there, with its bytes.
std::map<std::string, std::string> treeOf(const std::string& dir) {
    std::map<std::string, std::string> tree;
    if (!stdfs::exists(dir)) return tree;
    for (const auto& e : stdfs::recursive_directory_iterator(dir))
        tree[stdfs::relative(e.path(), dir).string()] = e.is_regular_file() ? readFile(e.path().string()) : "/";
    return tree;
}

// What a run said on standard error, the image's path put as IMAGE.
std::string saidOf(std::string err, const std::string& image) {
    for (size_t at; (at = err.find(image)) != std::string::npos;) err.replace(at, image.size(), "IMAGE");
    return err;
}

// One run of the program on `image` in a fresh folder: what it left.
struct ProgramRun {
    int exitCode = -1;
    std::string err;
    std::string dump;                          // TEST_HDD.DAT, for -test
    std::map<std::string, std::string> tree;  // the copy, for keys
    Screen screen;
};

class ImageRuns {
public:
    explicit ImageRuns(const std::string& name) : work_(testing_support::freshWorkDir(name)) {}

    ProgramRun dump(const std::string& image) {
        std::string dir = fresh();
        auto result = runProgram("quarrik", {"--disk", "80h=" + image, "--drive", "A=" + dir, "-test"});
        ProgramRun run{result.exitCode, result.err};
        run.dump = readFile(dir + "/TEST_HDD.DAT");
        stdfs::remove_all(dir);
        return run;
    }
    // Keys typed on the main screen; a copy goes to drive Z:.
    ProgramRun keys(const std::string& image, const std::string& keys) {
        std::string dir = fresh();
        auto result = runProgram("quarrik", {"--disk", "80h=" + image, "--drive", "Z=" + dir, "--keys", keys,
                                             "--screen", dir + ".screen"});
        ProgramRun run{result.exitCode, result.err};
        run.tree = treeOf(dir);
        run.screen = testing_support::readScreen(dir + ".screen");
        // A copy of a volume Windows filled is kept only as long as the
        // comparison needs it.
        stdfs::remove_all(dir);
        return run;
    }

private:
    std::string fresh() {
        std::string dir = work_ + "/" + std::to_string(++runs_);
        stdfs::create_directories(dir);
        return dir;
    }
    std::string work_;
    int runs_ = 0;
};

// The whole volume copied from the drive tree, every question a copy
// may ask answered Yes.
std::string treeCopy(int row) { return downs(row) + "{Ctrl+C}{Enter}" + std::string(200, 'y'); }

class ConvertedDisk : public ::testing::TestWithParam<TestDisk> {};

TEST_P(ConvertedDisk, DumpsAndCopiesAsTheRawDisk) {
    const std::string raw = rawDisk(GetParam());
    if (raw.empty()) GTEST_SKIP() << testing_support::testDataMissing();
    ImageRuns runs(GetParam().name);
    const ProgramRun rawDump = runs.dump(raw);
    ASSERT_EQ(rawDump.exitCode, 0) << rawDump.err;
    ASSERT_FALSE(rawDump.dump.empty());
    const int row = firstNtfsRow(raw);
    ProgramRun rawCopy;
    if (row >= 0) {
        rawCopy = runs.keys(raw, treeCopy(row));
        ASSERT_EQ(rawCopy.exitCode, 3) << rawCopy.err;
    }
    int compared = 0;
    for (const std::string& conversion : fixtures::conversionsFor(raw)) {
        SCOPED_TRACE(conversion);
        std::string why = testing_support::conversionUnavailable(conversion);
        if (!why.empty()) {
            std::cout << "[ SKIPPED  ] " << why << "\n";
            continue;
        }
        const std::string image = fixtures::convertedImage(raw, conversion);
        const ProgramRun dump = runs.dump(image);
        EXPECT_EQ(dump.exitCode, 0) << dump.err;
        EXPECT_TRUE(dump.dump == rawDump.dump) << "the -test dump differs";
        EXPECT_EQ(saidOf(dump.err, image), saidOf(rawDump.err, raw));
        if (row >= 0) {
            const ProgramRun copy = runs.keys(image, treeCopy(row));
            EXPECT_EQ(copy.exitCode, 3) << copy.err;
            EXPECT_EQ(copy.tree.size(), rawCopy.tree.size());
            EXPECT_TRUE(copy.tree == rawCopy.tree) << "the tree copy differs";
        }
        ++compared;
    }
    if (compared == 0) GTEST_SKIP() << "no conversion could be made here";
}

INSTANTIATE_TEST_SUITE_P(Images, ConvertedDisk, ::testing::ValuesIn(testDisks),
                         [](const auto& param) { return std::string(param.param.name); });

// ---------------------------------------------------------------------
// Partition images.

// The bare volumes of the shared test data: each opens by itself as the
// disk wrapVolume makes of it does (at sector 63, hidden sectors 63).
const char* const bareVolumes[] = {
    "dfir_ntfs/file_4k.bin.xz",  "dftt/7-ntfs-undel.dd.xz",        "dftt/8-jpeg-search.dd.xz",
    "logfileparser/SampleTinyNtfsVolume-partition.dd.xz", "dfir_ntfs/ntfs3.raw.xz",
    "dfir_ntfs/ntfs3_attrlist.raw.xz", "rust-ntfs/testfs1.xz",
};

// The browser's window of the screen, right of the drive tree: the tree
// itself may differ (the wrapped disk is padded to whole cylinders).
std::vector<std::string> browserWindow(const Screen& s) {
    std::vector<std::string> rows;
    for (int r = 0; r < 23; ++r) rows.push_back(s.cells(r, 26, 54));
    return rows;
}

TEST(PartitionImages, OpenUnwrappedAsTheirWrappedDisksDo) {
    SKIP_WITHOUT_TEST_DATA();
    ImageRuns runs("partition_images");
    for (const char* xz : bareVolumes) {
        SCOPED_TRACE(xz);
        const std::string volume = fixtures::unpackXz(testing_support::testDataPath(xz));
        const std::string wrapped = fixtures::wrapVolume(volume);
        const int volumeRow = firstNtfsRow(volume), wrappedRow = firstNtfsRow(wrapped);
        ASSERT_GE(volumeRow, 1) << "the volume is a partition of its disk";
        ASSERT_GE(wrappedRow, 1);

        const ProgramRun listed = runs.keys(volume, downs(volumeRow) + "{Enter}");
        const ProgramRun wrappedListed = runs.keys(wrapped, downs(wrappedRow) + "{Enter}");
        EXPECT_EQ(browserWindow(listed.screen), browserWindow(wrappedListed.screen)) << listed.screen.all();
        // Said once, on a line that names the file.
        const std::string said = "quarrik: " + volume + ": a partition image (NTFS) with no partition table";
        EXPECT_EQ(listed.err.compare(0, said.size(), said), 0) << listed.err;
        EXPECT_EQ(listed.err.find("partition image", said.size()), std::string::npos) << listed.err;
        EXPECT_EQ(wrappedListed.err.find("partition image"), std::string::npos) << wrappedListed.err;

        const ProgramRun copied = runs.keys(volume, treeCopy(volumeRow));
        const ProgramRun wrappedCopied = runs.keys(wrapped, treeCopy(wrappedRow));
        EXPECT_EQ(copied.exitCode, 3) << copied.err;
        EXPECT_FALSE(copied.tree.empty());
        EXPECT_TRUE(copied.tree == wrappedCopied.tree) << "the tree copy differs";
    }
}

// A partition image cut short (as a copy that stopped on the way leaves
// it): the run says so on its one line, lists and copies what is left,
// and ends as a run ends, the missing sectors failing as a bad spot does.
TEST(PartitionImages, OneShorterThanItsBootSectorSaysFailsOnlyWhatIsMissing) {
    SKIP_WITHOUT_TEST_DATA();
    ImageRuns runs("short_partition_image");
    const std::string whole = fixtures::unpackXz(testing_support::testDataPath("dftt/8-jpeg-search.dd.xz"));
    const std::string cut = testing_support::freshWorkDir("short_partition_image_file") + "/cut.dd";
    stdfs::copy_file(whole, cut);
    stdfs::resize_file(cut, stdfs::file_size(cut) * 3 / 4);
    const int row = firstNtfsRow(cut);
    ASSERT_GE(row, 1);
    const ProgramRun copied = runs.keys(cut, treeCopy(row));
    EXPECT_EQ(copied.exitCode, 3) << copied.err;
    EXPECT_NE(copied.err.find("sectors before its boot sector says, and those read as unreadable"), std::string::npos)
        << copied.err;
    const ProgramRun dump = runs.dump(cut);
    EXPECT_EQ(dump.exitCode, 0) << dump.err;
    EXPECT_FALSE(dump.dump.empty());
}

// An image that cannot be read as what it says it is ends the run before
// the program starts: one line naming the file and what is wrong, status 2.
TEST(DamagedImage, EndsTheRunWithStatusTwo) {
    SKIP_WITHOUT_CONVERSION("vmdk-flat");
    const std::string image = fixtures::convertedImage(fixtures::buildDisk(gptDisk), "vmdk-flat");
    const std::string dir = testing_support::freshWorkDir("damaged_image");
    stdfs::copy_file(image, dir + "/disk.vmdk");
    auto result = runProgram("quarrik", {"--disk", "80h=" + dir + "/disk.vmdk", "--keys", "{Esc}"});
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_NE(result.err.find(dir + "/disk.vmdk: its extent disk-flat.vmdk is missing"), std::string::npos)
        << result.err;
    EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
}

}  // namespace
