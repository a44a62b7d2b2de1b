// The toolkit demo driven through --keys and read back through --screen,
// the way tools and the end-to-end tests drive Quarrik.
#include <gtest/gtest.h>


#include "support/run_program.h"
#include "support/screen_reader.h"

using testing_support::freshWorkDir;
using testing_support::readFile;
using testing_support::readScreen;
using testing_support::runProgram;
using testing_support::Screen;
using testing_support::writeFile;

namespace {

// The demo's background: letters running on from cell to cell.
std::string pattern(int row, int column, int count) {
    std::string text;
    for (int i = 0; i < count; ++i) text += char('a' + (row * 80 + column + i) % 26);
    return text;
}

}  // namespace

TEST(ToolkitScript, ListPagesAndTheScreenFileShowsIt) {
    std::string dir = freshWorkDir("toolkit_list");
    auto run = runProgram("toolkit_demo", {"--keys", "{PgDn}{PgDn}{Up}", "--screen", dir + "/screen",
                                           "list", "40", "23"});
    EXPECT_EQ(run.exitCode, 3);  // the script ran out while the list waited
    EXPECT_NE(run.err.find("key script is used up"), std::string::npos) << run.err;
    EXPECT_EQ(run.out, "selected 20 top 0\r\nselected 39 top 19\r\nselected 38 top 19\r\n");
    Screen screen = readScreen(dir + "/screen");
    EXPECT_EQ(screen.cells(0, 27, 25), "╔═══════ Drives ════════╗");
    EXPECT_EQ(screen.cells(1, 27, 25), "║Item 19                ║");
    EXPECT_EQ(screen.cells(20, 27, 25), "║Item 38                ║");
    EXPECT_EQ(screen.cells(22, 26, 2), pattern(22, 26, 1) + "╚");
    // The list waits again: the bar is in its waiting colour on Item 38.
    EXPECT_EQ(screen.attribute(20, 28), "F1");
    EXPECT_EQ(screen.attribute(19, 28), "1F");
    EXPECT_EQ(screen.attributes[0].size(), 160u);
}

TEST(ToolkitScript, ScriptFromAFileAndKeysTypedWhileBusy) {
    std::string dir = freshWorkDir("toolkit_busy");
    writeFile(dir + "/keys", "x\n{!Esc}\ny\n");
    auto run = runProgram("toolkit_demo", {"--keys", "@" + dir + "/keys", "busy"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    // x waits for the first key; Esc is seen by the second piece of work.
    EXPECT_EQ(run.out, "key 0078\r\nbusy 001B\r\nkey 0079\r\n");
}

TEST(ToolkitScript, WindowsGiveTheScreenBack) {
    std::string dir = freshWorkDir("toolkit_window");
    auto underneath = runProgram("toolkit_demo", {"--keys", "", "--screen", dir + "/none", "keyhelp"});
    EXPECT_EQ(underneath.exitCode, 3);  // an empty script is allowed
    auto inner = runProgram("toolkit_demo", {"--keys", "a", "--screen", dir + "/inner", "window"});
    auto closed = runProgram("toolkit_demo", {"--keys", "ab", "--screen", dir + "/closed", "window"});
    EXPECT_EQ(inner.exitCode, 3);
    EXPECT_EQ(closed.exitCode, 3);
    Screen withInner = readScreen(dir + "/inner");
    Screen afterClose = readScreen(dir + "/closed");
    EXPECT_EQ(withInner.cells(3, 0, 23),
              pattern(3, 0, 2) + std::string(6, ' ') + " Plain " + std::string(7, ' ') + pattern(3, 22, 1));
    EXPECT_EQ(withInner.attribute(3, 2), "4F");
    // Closing the plain window brings back the pattern under it, and the
    // framed window it was not over.
    EXPECT_EQ(afterClose.cells(3, 0, 27), pattern(3, 0, 27));
    EXPECT_EQ(afterClose.attribute(3, 2), "37");
    EXPECT_EQ(afterClose.cells(1, 27, 8), "║inside ");
    EXPECT_EQ(afterClose.text[1], withInner.text[1]);
}

TEST(ToolkitScript, KeyHelpMarkersAndDialogResults) {
    std::string dir = freshWorkDir("toolkit_dialogs");
    auto help = runProgram("toolkit_demo", {"--keys", "", "--screen", dir + "/help", "keyhelp"});
    Screen screen = readScreen(dir + "/help");
    EXPECT_EQ(screen.cells(24, 0, 16), "╡ F1-Help ╞    " + pattern(24, 15, 1));
    EXPECT_EQ(screen.attributes[24].substr(0, 30), "1F1F1E1E1F1F1F1F1F1F1F1F1F1F1F");

    struct Case { std::vector<std::string> args; const char* out; };
    const Case cases[] = {
        {{"--keys", "{Enter}y", "ask", "Overwrite ?"}, "2\r\n"},
        {{"--keys", "{Esc}", "ask", "Overwrite ?"}, "0\r\n"},
        {{"--keys", "{Enter}", "message", "Cannot read the sector"}, "closed\r\n"},
        {{"--keys", "{Del}25{Enter}", "number", "7"}, "25\r\n"},
        {{"--keys", "9{Esc}", "number", "7"}, "7\r\n"},
        {{"--keys", "{End}.TXT{Enter}", "filename", "notes"}, "[notes.TXT]\r\n"},
        {{"--keys", "{Del}{Enter}{Esc}", "filename", "A"}, "[]\r\n"},
    };
    for (const Case& c : cases) {
        auto run = runProgram("toolkit_demo", c.args);
        EXPECT_EQ(run.exitCode, 0) << c.args[1] << run.err;
        EXPECT_EQ(run.out, c.out) << c.args[1];
    }
}

TEST(ToolkitScript, HelpOnF1) {
    std::string dir = freshWorkDir("toolkit_help");
    auto shown = runProgram("toolkit_demo",
                            {"--keys", "{F1}{Enter}{F1}", "--screen", dir + "/help", "help", "1", "1"});
    EXPECT_EQ(shown.exitCode, 3);
    EXPECT_EQ(shown.out, "");
    Screen screen = readScreen(dir + "/help");
    EXPECT_NE(screen.text[1].find(" LOGICAL DRIVE INFORMATION "), std::string::npos);
    EXPECT_EQ(screen.attribute(6, 10), "70");

    auto closed = runProgram("toolkit_demo", {"--keys", "{F1}{Esc}{F1}q", "help", "1", "-1"});
    EXPECT_EQ(closed.exitCode, 0);
    // Context -1 shows nothing, so Esc goes to the loop.
    EXPECT_EQ(closed.out, "3B00\r\n001B\r\n3B00\r\n");
}

TEST(ToolkitScript, ClearErrorsInsteadOfAHang) {
    auto unknown = runProgram("toolkit_demo", {"--keys", "{Enter}{Sapce}", "list", "3", "10"});
    EXPECT_EQ(unknown.exitCode, 2);
    EXPECT_NE(unknown.err.find("unknown key {Sapce}"), std::string::npos) << unknown.err;
    EXPECT_EQ(unknown.out, "");

    auto noTerminal = runProgram("toolkit_demo", {"list", "3", "10"});
    EXPECT_NE(noTerminal.exitCode, 0);
    EXPECT_NE(noTerminal.exitCode, -1);
    EXPECT_NE(noTerminal.err.find("not a terminal"), std::string::npos) << noTerminal.err;

    // Setting up the screen without reading keys needs no terminal.
    auto usage = runProgram("toolkit_demo", {});
    EXPECT_EQ(usage.exitCode, 1);
    EXPECT_EQ(usage.err, "");
    EXPECT_EQ(usage.out, "usage: toolkit_demo PIECE [ARGUMENTS]\r\n");
}
