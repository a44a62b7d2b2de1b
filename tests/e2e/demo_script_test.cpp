// scripts/demo as a newcomer meets it: the DOS drive it gives for copies
// is a letter of its own, not one the drive tree shows for a volume of the
// demo disk, and the README names that letter.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "screen_reader.h"
#include "support/run_program.h"

using testing_support::readFile;

TEST(DemoScript, CopiesGoToALetterNoRowOfTheTreeUses) {
    std::string script = readFile(std::string(QUARRIK_SOURCE_DIR) + "/scripts/demo");
    // "--drive X=build/demo/copies": the letter X.
    const size_t copies = script.find("=build/demo/copies");
    ASSERT_TRUE(copies != std::string::npos && copies >= 9 && script.compare(copies - 9, 8, "--drive ") == 0 &&
                script[copies - 1] >= 'A' && script[copies - 1] <= 'Z')
        << script;
    const std::string copyLetter(1, script[copies - 1]);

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
        // The first capital letter followed by a colon: a row's drive.
        const std::string cells = screen.cells(row, 0, 25);
        for (size_t k = 0; k + 1 < cells.size(); ++k) {
            if (cells[k] >= 'A' && cells[k] <= 'Z' && cells[k + 1] == ':') {
                treeLetters.insert(std::string(1, cells[k]));
                break;
            }
        }
    }
    EXPECT_EQ(treeLetters, (std::set<std::string>{"C", "D", "E", "F"})) << screen.all();
    EXPECT_EQ(treeLetters.count(copyLetter), 0u) << copyLetter << ": is on the tree\n" << screen.all();

    std::string readme = readFile(std::string(QUARRIK_SOURCE_DIR) + "/README.md");
    EXPECT_NE(readme.find("the DOS drive " + copyLetter + ":"), std::string::npos);
}
