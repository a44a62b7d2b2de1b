// scripts/demo as a newcomer meets it: the DOS drive it gives for copies
// is a letter of its own, not one the drive tree shows for a volume of the
// demo disk, and the README names that letter.
#include <gtest/gtest.h>

#include <regex>
#include <set>

#include "screen_reader.h"
#include "support/run_program.h"

using testing_support::readFile;

TEST(DemoScript, CopiesGoToALetterNoRowOfTheTreeUses) {
    std::string script = readFile(std::string(QUARRIK_SOURCE_DIR) + "/scripts/demo");
    std::smatch found;
    ASSERT_TRUE(std::regex_search(script, found, std::regex("--drive ([A-Z])=build/demo/copies"))) << script;
    const std::string copyLetter = found[1];

    std::string dir = testing_support::freshWorkDir("demo_script_letters");
    auto made = testing_support::runProgram("make-demo-disk", {dir});
    ASSERT_EQ(made.exitCode, 0) << made.err;
    auto run = testing_support::runProgram(
        "quarrik", {"--disk", "80h=" + dir + "/demo-disk.img", "--drive", "A=" + dir, "--drive",
                    copyLetter + "=" + dir + "/copies", "--keys", "", "--screen", dir + "/screen.txt"});
    ASSERT_EQ(run.exitCode, 3) << run.err;
    testing_support::Screen screen = testing_support::readScreen(dir + "/screen.txt");
    std::set<std::string> treeLetters;
    for (int row = 1; row < 23; ++row) {
        std::string cells = screen.cells(row, 0, 25);
        if (std::regex_search(cells, found, std::regex("([A-Z]):"))) treeLetters.insert(found[1]);
    }
    EXPECT_EQ(treeLetters, (std::set<std::string>{"C", "D", "E", "F"})) << screen.all();
    EXPECT_EQ(treeLetters.count(copyLetter), 0u) << copyLetter << ": is on the tree\n" << screen.all();

    std::string readme = readFile(std::string(QUARRIK_SOURCE_DIR) + "/README.md");
    EXPECT_NE(readme.find("the DOS drive " + copyLetter + ":"), std::string::npos);
}
