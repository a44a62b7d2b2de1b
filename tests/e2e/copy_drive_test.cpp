// A drive to copy to, as a person starting the real program meets it: a
// --drive on a letter the drive tree gives to a volume is refused before
// the program starts, and a copy with no DOS drive says so in its dialog,
// the run's end saying how to give one.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "fixtures/disk_builder.h"
#include "run_program.h"
#include "screen_reader.h"

namespace {

namespace stdfs = std::filesystem;
using testing_support::readFile;
using testing_support::runProgram;
using testing_support::Screen;

// The tree's letters: C: the NTFS primary of disk 80h, D: the primary of
// disk 81h, E: the logical drive of disk 80h (primaries of every disk come
// before logical drives). F: is the first free letter.
const char firstDisk[] = R"(disk 64M name=copy-drive-80
primary start=2048 size=16M fs=ntfs label=SYS
  file /NOTE.TXT size=1200
extended
logical size=16M fs=ntfs label=MORE
)";
const char secondDisk[] = R"(disk 32M name=copy-drive-81
primary start=2048 size=16M fs=fat16
)";

class CopyDrive : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        work = testing_support::freshWorkDir(std::string("copy_drive_") + info->name());
        disks = {"--disk", "80h=" + fixtures::buildDisk(firstDisk), "--disk", "81h=" + fixtures::buildDisk(secondDisk)};
    }

    std::string folder(const std::string& name) const {
        std::string path = work + "/" + name;
        stdfs::create_directories(path);
        return path;
    }

    testing_support::RunResult run(const std::vector<std::string>& extra, const std::string& keys) {
        std::vector<std::string> args = disks;
        args.insert(args.end(), extra.begin(), extra.end());
        args.insert(args.end(), {"--keys", keys, "--screen", work + "/screen.txt"});
        return runProgram("quarrik", args);
    }

    std::string work;
    std::vector<std::string> disks;
};

// NOTE.TXT, the first row of C:'s root, under Ctrl+C.
const std::string copyNote = "{Down}{Down}{Enter}{Ctrl+C}";

}  // namespace

TEST_F(CopyDrive, ALetterOfTheDriveTreeIsRefusedAtStartWithAFreeOne) {
    std::string c = folder("c"), d = folder("d"), f = folder("f");
    struct Case {
        std::vector<std::string> drives;
        std::vector<std::string> lines;  // what standard error says, line by line
    } cases[] = {
        {{"--drive", "C=" + c}, {"--drive C=" + c + ": C: is a volume on the drive tree; give the folder a free letter, such as F:"}},
        // A logical drive's letter, after the second disk's primary.
        {{"--drive", "E=" + c + ",size=1M"},
         {"--drive E=" + c + ",size=1M: E: is a volume on the drive tree; give the folder a free letter, such as F:"}},
        // Each refused drive gets a letter of its own; one already given is not free.
        {{"--drive", "F=" + f, "--drive", "E=notready", "--drive", "D=" + d},
         {"--drive D=" + d + ": D: is a volume on the drive tree; give the folder a free letter, such as G:",
          "--drive E=notready: E: is a volume on the drive tree; give the folder a free letter, such as H:"}},
    };
    for (const Case& cs : cases) {
        SCOPED_TRACE(cs.drives[1]);
        auto result = run(cs.drives, "{Esc}");
        EXPECT_EQ(result.exitCode, 2);
        EXPECT_EQ(result.out, "");
        std::string expected;
        for (const std::string& line : cs.lines) expected += "quarrik: " + line + "\n";
        EXPECT_EQ(result.err, expected);
    }
    EXPECT_TRUE(stdfs::is_empty(c) && stdfs::is_empty(d) && stdfs::is_empty(f));

    // A free letter: the copy goes there, and nothing is said.
    auto copied = run({"--drive", "F=" + f}, copyNote + "{Enter}{Esc}{Esc}");
    EXPECT_EQ(copied.exitCode, 0) << copied.err;
    EXPECT_EQ(copied.err, "");
    EXPECT_EQ(readFile(f + "/NOTE.TXT").size(), 1200u);
}

TEST_F(CopyDrive, ACopyWithNoDriveSaysSoAndTheRunEndsWithAHint) {
    const std::string hint = "quarrik: no DOS drive to copy to was given; start it with --drive F=DIR (a host folder)\n";
    // The dialog says it over its empty lists when it opens.
    auto opened = run({}, copyNote);
    EXPECT_EQ(opened.exitCode, 3);
    Screen told = testing_support::readScreen(work + "/screen.txt");
    EXPECT_TRUE(shows(told, "SAVE IN DOS REAL MODE")) << told.all();
    EXPECT_TRUE(shows(told, "║  No drive to save to. Press any key ...  ║")) << told.all();
    EXPECT_EQ(told.attribute(12, 25), "4F");
    EXPECT_EQ(told.cells(5, 50, 8), "        ") << "no drive is listed";
    EXPECT_NE(opened.err.find(hint), std::string::npos) << opened.err;

    struct Case {
        const char* what;
        std::vector<std::string> drives;
        std::string keys;
        bool hinted;
    } cases[] = {
        // Ok (Enter on the drive list) says it again; Esc leaves.
        {"a copy tried", {}, copyNote + "x{Enter}x{Esc}{Esc}{Esc}", true},
        {"no copy tried", {}, "{Down}{Down}{Enter}{Esc}{Esc}", false},
        {"a drive given", {"--drive", "F=" + folder("f")}, copyNote + "{Esc}{Esc}{Esc}", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto result = run(c.drives, c.keys);
        EXPECT_EQ(result.exitCode, 0) << result.err;
        EXPECT_EQ(result.err, c.hinted ? hint : "");
    }
}
