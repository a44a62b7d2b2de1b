// Accented names wherever Quarrik is started: from the build folder, which
// holds Unicode.dat, from an empty folder, and from one whose Unicode.dat
// is no table, the browser shows the same rows and a copy makes the same
// host file.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "browser_driver.h"
#include "fixtures/disk_builder.h"
#include "run_program.h"
#include "screen_reader.h"

namespace {

namespace stdfs = std::filesystem;
using testing_support::Screen;

// Blüte.jpg has the DOS name BLTE~1.JPG that Windows makes; Café.txt has
// no DOS name, so the 8.3 name the browser makes of it keeps the É.
const char accentedDisk[] = R"(disk 32M name=accented-names
primary start=2048 fs=ntfs label=NAMES
  file "/Café.txt" text="cafe\r\n"
  names windows
  file "/Blüte.jpg" size=100 text=random
)";

struct Session {
    std::vector<std::string> dosRows, longRows;
    std::vector<std::string> copied;  // host names in the copy's drive
};

// The root in both views, and Café.txt (the second row) copied to G:.
Session runFrom(const std::string& start, const std::string& disk, const std::string& work) {
    Session run;
    std::string copies = work + "/copies";
    stdfs::create_directories(copies);
    auto once = [&](const std::string& keys) {
        std::string screen = work + "/screen.txt";
        auto result = testing_support::runProgram(
            "quarrik", {"--disk", "80h=" + disk, "--drive", "G=" + copies, "--keys", keys, "--screen", screen}, "",
            start);
        EXPECT_EQ(result.exitCode, 3) << result.err;
        return testing_support::readScreen(screen);
    };
    run.dosRows = browser_e2e::listRows(once(browser_e2e::openC));
    run.longRows = browser_e2e::listRows(once(std::string(browser_e2e::openC) + "{Tab}"));
    Screen copied = once(std::string(browser_e2e::openC) + "{Down}{Ctrl+C}{Enter}");
    EXPECT_FALSE(shows(copied, "Error")) << copied.all();
    for (const auto& entry : stdfs::directory_iterator(copies)) run.copied.push_back(entry.path().filename().string());
    return run;
}

bool contains(const std::vector<std::string>& rows, const std::string& text) {
    for (const std::string& row : rows)
        if (row.find(text) != std::string::npos) return true;
    return false;
}

TEST(UnicodeTableE2e, AccentedNamesAsFromTheBuildFolderWhereverItStarts) {
    std::string disk = fixtures::buildDisk(accentedDisk);
    std::string table = testing_support::readFile(std::string(QUARRIK_BINARY_DIR) + "/Unicode.dat");
    ASSERT_EQ(table.size(), 65536u);

    Session fromBuild = runFrom(QUARRIK_BINARY_DIR, disk, testing_support::freshWorkDir("build_folder"));
    // Without the table ü would be ⁿ (FCh) and é would be Θ (E9h).
    EXPECT_TRUE(contains(fromBuild.longRows, "Blüte.jpg")) << fromBuild.longRows[0];
    EXPECT_TRUE(contains(fromBuild.longRows, "Café.txt")) << fromBuild.longRows[1];
    EXPECT_TRUE(contains(fromBuild.dosRows, "CAFÉ")) << fromBuild.dosRows[1];
    ASSERT_EQ(fromBuild.copied.size(), 1u);
    // The copy's host name keeps the accent: as the code page 437 byte, in
    // UTF-8, or as the long name.
    const std::string& name = fromBuild.copied[0];
    EXPECT_TRUE(name.find('\x90') != std::string::npos || name.find("É") != std::string::npos ||
                name.find("é") != std::string::npos)
        << name;

    struct Case {
        const char* what;
        std::string unicodeDat;  // "-": none
    } cases[] = {
        {"empty", "-"},
        {"short_table", table.substr(0, 0x100)},
        {"empty_table", ""},
    };
    for (const Case& c : cases) {
        std::string work = testing_support::freshWorkDir(c.what);
        std::string start = work + "/start";
        stdfs::create_directories(start);
        if (c.unicodeDat != "-") testing_support::writeFile(start + "/Unicode.dat", c.unicodeDat);
        Session elsewhere = runFrom(start, disk, work);
        EXPECT_EQ(elsewhere.dosRows, fromBuild.dosRows) << c.what;
        EXPECT_EQ(elsewhere.longRows, fromBuild.longRows) << c.what;
        EXPECT_EQ(elsewhere.copied, fromBuild.copied) << c.what;
        if (c.unicodeDat == "-") {
            EXPECT_TRUE(stdfs::is_empty(start)) << "written in the start folder";
        } else {
            EXPECT_EQ(testing_support::readFile(start + "/Unicode.dat"), c.unicodeDat) << c.what;
        }
    }
    EXPECT_EQ(testing_support::readFile(std::string(QUARRIK_BINARY_DIR) + "/Unicode.dat"), table);
}

}  // namespace
