// Copies made through the folder browser's Ctrl+C in the real program:
// the destination dialog confirmed on drive W:, a host folder, and what
// the copy asks, reports and leaves there.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "fixtures/disk_builder.h"
#include "host_commands.h"
#include "run_program.h"
#include "screen_reader.h"
#include "sleuth_kit.h"

namespace {

namespace stdfs = std::filesystem;
using testing_support::commandOutput;
using testing_support::FlsEntry;
using testing_support::flsFolder;
using testing_support::icat;
using testing_support::readFile;
using testing_support::Screen;
using testing_support::writeFile;

// The record of a root entry, as fls lists it.
unsigned rootRecord(const std::string& image, const std::string& name) {
    for (const FlsEntry& e : flsFolder(image, 5, 2048))
        if (e.name == name) return e.record;
    return 0;
}

// The root holds DOCS (sorted first) and BIG.BIN; DOCS holds three files,
// a subfolder SUB with one more, and a folder whose name DOS refuses.
const char copyDisk[] = R"(disk 64M name=copy-e2e
primary start=2048 fs=ntfs label=COPY
  names windows
  dir /DOCS
  file /DOCS/A.TXT size=3000
  file /DOCS/B.TXT size=5000 text=random
  dir /DOCS/SUB
  file /DOCS/SUB/C.TXT size=100
  file /DOCS/Z.TXT size=70000 text=random
  file /BIG.BIN size=8M text=random
)";

// DOCS holds A.TXT, a folder QQQ with one file, and Z.TXT after it. No
// tool makes a folder named like a DOS device; the test renames QQQ.
const char deviceDisk[] = R"(disk 64M name=copy-e2e-device
primary start=2048 fs=ntfs label=COPY
  names windows
  dir /DOCS
  file /DOCS/A.TXT size=3000
  dir /DOCS/QQQ
  file /DOCS/QQQ/INSIDE.TXT size=100
  file /DOCS/Z.TXT size=700
)";

// Every UTF-16 "QQQ" of the image becomes "AUX"; false when there is none.
bool renameToDevice(const std::string& path) {
    std::string bytes = readFile(path);
    const std::string from("Q\0Q\0Q\0", 6), to("A\0U\0X\0", 6);
    bool found = false;
    for (size_t at = bytes.find(from); at != std::string::npos; at = bytes.find(from, at + 6)) {
        bytes.replace(at, 6, to);
        found = true;
    }
    writeFile(path, bytes);
    return found;
}

// The drive tree's NTFS row is the third: the disk, the gap before the
// partition, the partition.
const std::string openVolume = "{Down}{Down}{Enter}";
const std::string onDocs = openVolume;
const std::string onBig = openVolume + "{Down}";
// Ctrl+C, then the dialog confirmed on its drive list: W:\ + the name.
const std::string copyHere = "{Ctrl+C}{Enter}";

class CopyThroughBrowser : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        work = testing_support::freshWorkDir(std::string("copy_e2e_") + info->name());
        drive = work + "/w";
        stdfs::create_directories(drive);
        stdfs::create_directories(work + "/outside");
        writeFile(work + "/outside/SECRET.TXT", "outside");
    }
    void TearDown() override {
        EXPECT_EQ(readFile(work + "/outside/SECRET.TXT"), "outside");
        for (const auto& entry : stdfs::directory_iterator(work)) {
            std::string leaf = entry.path().filename().string();
            EXPECT_TRUE(leaf == "w" || leaf == "outside" || leaf == "screen.txt" || leaf == "disk.img") << "written outside: " << leaf;
        }
    }

    Screen run(const std::string& image, const std::string& keys, const std::string& driveOptions = "") {
        std::string screenFile = work + "/screen.txt";
        std::vector<std::string> args = {"--disk", "80h=" + image, "--drive", "W=" + drive + driveOptions,
                                         "--keys", keys, "--screen", screenFile};
        auto result = testing_support::runProgram("quarrik", args);
        EXPECT_EQ(result.exitCode, 3) << result.err;
        return testing_support::readScreen(screenFile);
    }

    static std::string image(const char* description) { return fixtures::buildDisk(description); }
    std::string host(const std::string& relative) const { return drive + "/" + relative; }

    std::string work, drive;
};


}  // namespace

// A file copied alone gives icat's bytes; over an existing file the
// question comes, and only Yes replaces it.
TEST_F(CopyThroughBrowser, SingleFileAndItsOverwriteQuestion) {
    std::string disk = image(copyDisk);
    std::string before = commandOutput("sha256sum '" + disk + "'");
    Screen done = run(disk, onBig + copyHere);
    EXPECT_FALSE(shows(done, "Error")) << done.all();
    std::string big = readFile(host("BIG.BIN"));
    ASSERT_EQ(big.size(), 8u * 1024 * 1024);
    EXPECT_TRUE(big == icat(disk, rootRecord(disk, "BIG.BIN"), 2048)) << "differs from icat";

    struct Case {
        const char* answer;
        bool replaced;
    } cases[] = {{"y", true}, {"n", false}, {"{Esc}", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        writeFile(host("BIG.BIN"), "old bytes");
        Screen asked = run(disk, onBig + copyHere);
        EXPECT_TRUE(shows(asked, "File already exists. Replace? [Y/N]")) << asked.all();
        run(disk, onBig + copyHere + c.answer);
        EXPECT_EQ(readFile(host("BIG.BIN")).size(), c.replaced ? 8u * 1024 * 1024 : 9u);
    }
    EXPECT_EQ(commandOutput("sha256sum '" + disk + "'"), before) << "the image changed";
}

// A folder copy reproduces the tree and sums up; into an existing folder
// it asks first: Yes replaces, No keeps what is there, Esc copies nothing.
TEST_F(CopyThroughBrowser, FolderAndItsOverwriteQuestion) {
    std::string disk = image(copyDisk);
    Screen done = run(disk, onDocs + copyHere);
    EXPECT_TRUE(shows(done, "Copied/restored 4 of 4.")) << done.all();
    for (const char* name : {"DOCS/A.TXT", "DOCS/B.TXT", "DOCS/SUB/C.TXT", "DOCS/Z.TXT"})
        EXPECT_TRUE(stdfs::is_regular_file(host(name))) << name;

    struct Case {
        const char* answer;
        bool replaced;
        const char* summary;
    } cases[] = {{"y", true, "Copied/restored 4 of 4."}, {"n", false, "Copied/restored 1 of 4."},
                 {"{Esc}", false, nullptr}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        writeFile(host("DOCS/A.TXT"), "old bytes");
        stdfs::remove(host("DOCS/SUB/C.TXT"));
        Screen after = run(disk, onDocs + copyHere + c.answer);
        if (c.summary) {
            EXPECT_TRUE(shows(after, c.summary)) << after.all();
        } else {
            EXPECT_FALSE(shows(after, "Copied/restored")) << after.all();
        }
        EXPECT_EQ(readFile(host("DOCS/A.TXT")) == "old bytes", !c.replaced);
        EXPECT_EQ(stdfs::exists(host("DOCS/SUB/C.TXT")), c.summary != nullptr);
    }
}

// A drive that fills up: the message for a file alone, the question in a
// folder copy, both with the cause; no cut file stays, and the summary
// counts what was written whole.
TEST_F(CopyThroughBrowser, FullDrive) {
    std::string disk = image(copyDisk);
    Screen alone = run(disk, onBig + copyHere, ",size=1000000");
    EXPECT_TRUE(shows(alone, "Error writing file. Disk is full.")) << alone.all();
    EXPECT_FALSE(shows(alone, "Continue process ?"));
    EXPECT_FALSE(stdfs::exists(host("BIG.BIN")));

    Screen inFolder = run(disk, onDocs + copyHere, ",size=40000");
    EXPECT_TRUE(shows(inFolder, "Error writing file. Disk is full. Continue process ? [Y/N]")) << inFolder.all();
    stdfs::remove_all(host("DOCS"));
    Screen goesOn = run(disk, onDocs + copyHere + "y", ",size=40000");
    uint32_t whole = 0;
    for (const auto& entry : stdfs::recursive_directory_iterator(host("DOCS"))) {
        if (!entry.is_regular_file()) continue;
        std::string name = entry.path().filename().string();
        unsigned record = 0;
        for (const FlsEntry& e : testing_support::flsFolders(disk, 2048))
            for (const FlsEntry& f : flsFolder(disk, e.record, 2048))
                if (!f.folder && !f.deleted && f.name == name) record = f.record;
        EXPECT_EQ(readFile(entry.path().string()), icat(disk, record, 2048)) << name << " is cut";
        ++whole;
    }
    EXPECT_TRUE(shows(goesOn, "Copied/restored " + std::to_string(whole) + " of 4.")) << goesOn.all();
}

// A subfolder named like a DOS device cannot be made on a DOS of 8.3
// names: reported once, its file counted but not copied, and the next
// file goes into its parent. Where the drive keeps long names it comes
// back with a '_' before its name.
TEST_F(CopyThroughBrowser, SubfolderDosRefuses) {
    std::string disk = work + "/disk.img";
    stdfs::copy_file(image(deviceDisk), disk);
    ASSERT_TRUE(renameToDevice(disk));
    Screen error = run(disk, onDocs + copyHere, ",short");
    EXPECT_TRUE(shows(error, "Error creating folder.")) << error.all();
    stdfs::remove_all(host("DOCS"));
    Screen done = run(disk, onDocs + copyHere + "{Enter}", ",short");
    EXPECT_TRUE(shows(done, "Copied/restored 2 of 3.")) << done.all();
    EXPECT_TRUE(stdfs::is_regular_file(host("DOCS/Z.TXT")));
    EXPECT_TRUE(stdfs::is_regular_file(host("DOCS/A.TXT")));
    EXPECT_FALSE(stdfs::exists(host("DOCS/INSIDE.TXT")));
    stdfs::remove_all(host("DOCS"));
    Screen kept = run(disk, onDocs + copyHere);
    EXPECT_TRUE(shows(kept, "Copied/restored 3 of 3.")) << kept.all();
    EXPECT_TRUE(stdfs::is_regular_file(host("DOCS/_AUX/INSIDE.TXT")));
}

// Esc typed while a large file is copied stops it and removes what was
// written of it; a copy over an old file leaves the old file as it was.
// The browser goes on.
TEST_F(CopyThroughBrowser, EscDuringALargeFile) {
    std::string disk = image(copyDisk);
    Screen s = run(disk, onBig + copyHere + "{!Esc}");
    EXPECT_FALSE(shows(s, "Error")) << s.all();
    EXPECT_FALSE(stdfs::exists(host("BIG.BIN")));
    writeFile(host("BIG.BIN"), "old bytes");
    run(disk, onBig + copyHere + "y{!Esc}");
    EXPECT_EQ(readFile(host("BIG.BIN")), "old bytes");
    EXPECT_EQ(std::distance(stdfs::directory_iterator(drive), stdfs::directory_iterator()), 1) << "nothing else";
}

// Files of 4 GiB and more (sparse, as no test could write them) show their
// whole sizes in the rows and the search. A drive with long names takes
// them whole, as sparse as they came; no file of a DOS without long names
// can hold them, so there a copy is refused before anything is written,
// and a folder copy does not count them as copied.
TEST_F(CopyThroughBrowser, FilesOfFourGigabytesAndMoreAreWholeAndRefused) {
    std::string disk = image(R"(disk 6G name=copy-e2e-large
primary start=2048 fs=ntfs
  names windows
  file /FIVE.BIN size=5368709120 sparse
  file /FOUR.BIN size=4294967296 sparse
  file /FOURPLUS.BIN size=4294968296 sparse
  file /SMALL.TXT size=1000
)");
    Screen rows = run(disk, openVolume);
    const char* sizes[] = {"5368709120", "4294967296", "4294968296", "      1000"};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(rows.cells(4 + i, 43, 10), sizes[i]) << i;
    Screen hit = run(disk, "{Down}{Down}{Ctrl+F}FOURPLUS*{Enter}");
    EXPECT_EQ(hit.cells(13, 27, 10), "4294968296") << hit.all();

    Screen whole = run(disk, "{Down}{Down}{Ctrl+C}{Enter}");
    EXPECT_TRUE(shows(whole, "Copied/restored 4 of 4.")) << whole.all();
    for (const char* name : {"FIVE.BIN", "FOUR.BIN", "FOURPLUS.BIN"}) {
        const std::string copy = host(std::string("DRIVE_C/") + name);
        ASSERT_TRUE(stdfs::exists(copy)) << name;
        // Byte for byte against icat's stream, which a digest of each would
        // only stand for, at twice the reading.
        int status = -1;
        commandOutput("icat -f ntfs -o 2048 '" + disk + "' " + std::to_string(rootRecord(disk, name)) + " | cmp -s - '" +
                          copy + "'",
                      &status);
        EXPECT_EQ(status, 0) << name << " differs from icat";
        struct stat st {};
        ASSERT_EQ(stat(copy.c_str(), &st), 0);
        EXPECT_LT(uint64_t(st.st_blocks) * 512, 1u << 20) << name << " is not sparse";
    }
    stdfs::remove_all(host("DRIVE_C"));

    Screen alone = run(disk, openVolume + copyHere, ",short");
    EXPECT_TRUE(shows(alone, "Error writing file.")) << alone.all();
    EXPECT_FALSE(stdfs::exists(host("FIVE.BIN"))) << "nothing written";
    Screen tree = run(disk, "{Down}{Down}{Ctrl+C}{Enter}yyy", ",short");
    EXPECT_TRUE(shows(tree, "Copied/restored 1 of 4.")) << tree.all();
    std::map<std::string, std::string> written;
    for (const auto& entry : stdfs::recursive_directory_iterator(host("DRIVE_C")))
        written[entry.path().filename().string()] = readFile(entry.path().string());
    ASSERT_EQ(written.size(), 1u);
    EXPECT_TRUE(written.count("SMALL.TXT"));
}
