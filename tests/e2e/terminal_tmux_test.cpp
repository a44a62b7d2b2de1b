// The real terminal front end under tmux: keys go in with send-keys and
// the screen comes back with capture-pane.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <thread>

#include "support/host_commands.h"
#include "support/run_program.h"

using testing_support::commandOutput;
using testing_support::freshWorkDir;
using testing_support::programPath;
using testing_support::readFile;
using testing_support::writeFile;

namespace {

bool tmuxInstalled() { return std::system("tmux -V >/dev/null 2>&1") == 0; }

std::string quoted(const std::string& text) {
    std::string out = "'";
    for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// A tmux server of the test's own, with one pane running the demo under a
// small script that records the process id, then how the terminal was left.
class TmuxPane {
public:
    // `terminal` is what the pane's TERM is: tmux's "screen" knows 8
    // colours, "tmux-256color" more than 16.
    TmuxPane(const std::string& name, const std::string& demoArgs, int width, int height,
             const std::string& terminal = "screen", const std::string& program = "toolkit_demo")
        : dir_(freshWorkDir(name)), socket_("quarrik-" + name + "-" + std::to_string(getpid())) {
        unsetenv("TMUX");  // a server of its own even when the tests run inside tmux
        writeFile(dir_ + "/tmux.conf", "set -g default-terminal " + terminal + "\n");
        writeFile(dir_ + "/run.sh",
                  "export LANG=C.UTF-8\n"
                  "sh -c 'echo $$ > \"$0\"; shift; exec \"$@\"' " + quoted(dir_ + "/pid") + " x " +
                      quoted(programPath(program)) + " " + demoArgs + "\n"
                  "echo \"exit $?\"\n"
                  "stty -a | tr ' ;' '\\n\\n' | grep -x -e icanon -e -icanon\n"
                  "echo END\n"
                  "sleep 600\n");
        tmux("new-session -d -s demo -x " + std::to_string(width) + " -y " + std::to_string(height) +
             " " + quoted("sh " + quoted(dir_ + "/run.sh")));
    }
    ~TmuxPane() { tmux("kill-server"); }

    std::string tmux(const std::string& arguments) {
        std::string command = "tmux -u -L " + socket_ + " -f " + quoted(dir_ + "/tmux.conf") + " " + arguments + " 2>&1";
        return commandOutput(command);
    }
    std::string capture() { return tmux("capture-pane -p -t demo"); }
    std::string captureWithColours() { return tmux("capture-pane -p -e -t demo"); }
    void keys(const std::string& names) { tmux("send-keys -t demo " + names); }

    // Waits, with a generous limit, until the pane shows what is asked.
    bool waitFor(const std::function<bool(const std::string&)>& shown) {
        for (int i = 0; i < 400; ++i) {
            if (shown(capture())) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        ADD_FAILURE() << "the pane never showed it; it shows:\n" << capture();
        return false;
    }
    bool waitForText(const std::string& text) {
        return waitFor([&](const std::string& screen) { return screen.find(text) != std::string::npos; });
    }
    const std::string& dir() const { return dir_; }
    // Where the pane's cursor is, "column,row", or "hidden".
    std::string cursor() {
        std::string shown = tmux("display-message -p -t demo '#{cursor_flag} #{cursor_x},#{cursor_y}'");
        if (!shown.empty() && shown.back() == '\n') shown.pop_back();
        return shown.rfind("0 ", 0) == 0 ? "hidden" : shown.substr(shown.find(' ') + 1);
    }
    // Waits until the screen shows `text` and the cursor is at `place`.
    bool waitForCursor(const std::string& text, const std::string& place) {
        bool there = waitFor([&](const std::string& screen) {
            return screen.find(text) != std::string::npos && cursor() == place;
        });
        if (!there) ADD_FAILURE() << "the cursor is at " << cursor() << ", not " << place;
        return there;
    }
    pid_t demoPid() { return pid_t(std::atoi(readFile(dir_ + "/pid").c_str())); }

private:
    std::string dir_;
    std::string socket_;
};

}  // namespace

TEST(TerminalTmux, ShowsThePageAndTurnsKeysIntoBiosKeys) {
    if (!tmuxInstalled()) GTEST_SKIP() << "tmux is not installed";
    TmuxPane pane("terminal_list", "list 40 23", 100, 30);
    ASSERT_TRUE(pane.waitForText("Drives"));
    std::string first = pane.capture();
    EXPECT_NE(first.find("╔═══════ Drives ════════╗"), std::string::npos) << first;
    EXPECT_NE(first.find("║Item  0"), std::string::npos) << first;
    EXPECT_EQ(first.find("Item 39"), std::string::npos);

    pane.keys("End");
    ASSERT_TRUE(pane.waitFor([](const std::string& screen) {
        return screen.find("║Item 39") != std::string::npos && screen.find("Item  0") == std::string::npos;
    }));
    pane.keys("C-c");  // a key here, not a signal
    pane.keys("Up");
    pane.keys("Escape");
    ASSERT_TRUE(pane.waitForText("END"));
    std::string after = pane.capture();
    // What the program printed was held back and written once the terminal
    // was given back; the terminal is in its own modes again.
    EXPECT_NE(after.find("selected 39 top 19\nselected 39 top 19\nselected 38 top 19\nexit 0\nicanon\n"),
              std::string::npos)
        << after;
    EXPECT_EQ(after.find("Drives"), std::string::npos) << after;
}

TEST(TerminalTmux, SpecialKeys) {
    if (!tmuxInstalled()) GTEST_SKIP() << "tmux is not installed";
    TmuxPane pane("terminal_keys", "help 0 0", 100, 30);
    ASSERT_TRUE(pane.waitForText("abcdef"));
    pane.keys("C-NPage C-PPage BTab F1 Home DC BSpace C-f C-g Tab Enter PPage NPage Left a Z q");
    ASSERT_TRUE(pane.waitForText("END"));
    EXPECT_NE(pane.capture().find("7600\n8400\n0F00\n3B00\n4700\n5300\n0008\n0006\n0007\n0009\n000D\n"
                                  "4900\n5100\n4B00\n0061\n005A\nexit 0\n"),
              std::string::npos)
        << pane.capture();
}

TEST(TerminalTmux, SmallTerminalGetsAMessageUntilItGrows) {
    if (!tmuxInstalled()) GTEST_SKIP() << "tmux is not installed";
    TmuxPane pane("terminal_small", "list 3 10", 60, 20);
    ASSERT_TRUE(pane.waitForText("needs a terminal of at least 80 x 25"));
    EXPECT_EQ(pane.capture().find("Drives"), std::string::npos);
    pane.tmux("resize-window -t demo -x 100 -y 30");
    ASSERT_TRUE(pane.waitForText("Drives"));
    EXPECT_EQ(pane.capture().find("needs a terminal"), std::string::npos);
    pane.keys("Escape");
    ASSERT_TRUE(pane.waitForText("END"));
}

TEST(TerminalTmux, TerminalIsRestoredWhenTheProgramIsKilled) {
    if (!tmuxInstalled()) GTEST_SKIP() << "tmux is not installed";
    TmuxPane pane("terminal_signal", "list 3 10", 100, 30);
    ASSERT_TRUE(pane.waitForText("Drives"));
    pid_t pid = pane.demoPid();
    ASSERT_GT(pid, 0);
    ASSERT_EQ(kill(pid, SIGTERM), 0);
    ASSERT_TRUE(pane.waitForText("END"));
    std::string after = pane.capture();
    EXPECT_NE(after.find("exit 143\nicanon\n"), std::string::npos) << after;
    EXPECT_EQ(after.find("Drives"), std::string::npos) << after;
}

TEST(TerminalTmux, TerminalIsRestoredWhenTheProgramCrashes) {
    if (!tmuxInstalled()) GTEST_SKIP() << "tmux is not installed";
    TmuxPane pane("terminal_crash", "crash", 100, 30);
    ASSERT_TRUE(pane.waitForText("abcdef"));
    pane.keys("x");
    ASSERT_TRUE(pane.waitForText("END"));
    std::string after = pane.capture();
    EXPECT_EQ(after.find("exit 0\n"), std::string::npos) << after;
    EXPECT_NE(after.find("\nicanon\n"), std::string::npos) << after;
    EXPECT_EQ(after.find("abcdef"), std::string::npos) << after;
}

TEST(TerminalTmux, SixteenColoursAndNoParkedCursor) {
    if (!tmuxInstalled()) GTEST_SKIP() << "tmux is not installed";
    TmuxPane pane("terminal_colours", "message Hello", 100, 30, "tmux-256color");
    ASSERT_TRUE(pane.waitForText("Press any key"));
    std::string screen = pane.captureWithColours();
    // Row 9 of the pattern is 97h: light grey on a bright blue background,
    // which only shows with blinking off; the box is 4Fh.
    EXPECT_NE(screen.find("\x1b[37m\x1b[104m"), std::string::npos) << screen;
    EXPECT_NE(screen.find("\x1b[97m\x1b[41m"), std::string::npos) << screen;
    EXPECT_EQ(pane.tmux("display-message -p -t demo '#{cursor_flag}'"), "0\n");
    pane.keys("Enter");
    ASSERT_TRUE(pane.waitForText("END"));
    EXPECT_NE(pane.capture().find("closed\nexit 0\n"), std::string::npos) << pane.capture();
}

TEST(TerminalTmux, ProgressShowsWhileTheProgramPollsAndEscStopsIt) {
    if (!tmuxInstalled()) GTEST_SKIP() << "tmux is not installed";
    TmuxPane pane("terminal_progress", "progress", 100, 30);
    ASSERT_TRUE(pane.waitForText("Working"));
    auto countShown = [&] {
        std::string screen = pane.capture();
        // The count is two rows under the title.
        size_t line = screen.find('\n', screen.find('\n', screen.find("Working")) + 1);
        size_t next = screen.find('\n', line + 1);
        std::string row = screen.substr(line + 1, next - line - 1);
        size_t digit = row.find_first_of("0123456789");
        return digit == std::string::npos ? -1L : std::atol(row.c_str() + digit);
    };
    long first = countShown();
    ASSERT_TRUE(pane.waitFor([&](const std::string&) { return countShown() > first; }));
    pane.keys("Escape");
    ASSERT_TRUE(pane.waitForText("END"));
    EXPECT_NE(pane.capture().find("stopped\nexit 0\n"), std::string::npos) << pane.capture();
}

TEST(TerminalTmux, LastScreenStaysAboveWhatFollows) {
    if (!tmuxInstalled()) GTEST_SKIP() << "tmux is not installed";
    TmuxPane pane("terminal_last", "keyhelp", 100, 30);
    ASSERT_TRUE(pane.waitForText("F1-Help"));
    pane.keys("x");
    ASSERT_TRUE(pane.waitForText("END"));
    // The cursor is parked below the screen: all 25 rows stay, then the
    // shell goes on under them.
    std::string after = pane.capture();
    size_t keyHelp = after.find("╡ F1-Help ╞");
    EXPECT_NE(keyHelp, std::string::npos) << after;
    EXPECT_LT(keyHelp, after.find("exit 0\n")) << after;
}

// Quarrik itself on the demo disk, started as the README's run command
// starts it: the drive tree shows in the terminal, and Esc leaves.
TEST(TerminalTmux, QuarrikShowsTheDemoDiskTree) {
    if (!tmuxInstalled()) GTEST_SKIP() << "tmux is not installed";
    std::string dir = freshWorkDir("terminal_demo_disk");
    auto made = testing_support::runProgram("make-demo-disk", {dir});
    ASSERT_EQ(made.exitCode, 0) << made.err;
    TmuxPane pane("terminal_quarrik", "--disk 80h=" + ::quoted(dir + "/demo-disk.img") + " --drive A=" + ::quoted(dir) +
                                          " --drive G=" + ::quoted(dir + "/copies"),
                  80, 25, "screen", "quarrik");
    ASSERT_TRUE(pane.waitForText("Logical F:"));
    std::string screen = pane.capture();
    for (const char* row : {"HDD 80h", "└─► Logical C:", "└─► Extended", "   └─► Logical E:", "Unallocated"})
        EXPECT_NE(screen.find(row), std::string::npos) << row << "\n" << screen;
    pane.keys("Down Down");
    ASSERT_TRUE(pane.waitForText("File system: NTFS"));
    pane.keys("Escape");
    ASSERT_TRUE(pane.waitForText("END"));
    EXPECT_NE(pane.capture().find("exit 0"), std::string::npos) << pane.capture();
}

// A person opens C: of the demo disk, enters a folder, views a file and
// leaves, all through the terminal.
TEST(TerminalTmux, QuarrikBrowsesTheDemoDiskAndViewsAFile) {
    if (!tmuxInstalled()) GTEST_SKIP() << "tmux is not installed";
    std::string dir = freshWorkDir("terminal_demo_browse");
    auto made = testing_support::runProgram("make-demo-disk", {dir});
    ASSERT_EQ(made.exitCode, 0) << made.err;
    TmuxPane pane("terminal_quarrik_browse", "--disk 80h=" + ::quoted(dir + "/demo-disk.img"), 80, 25, "screen",
                  "quarrik");
    ASSERT_TRUE(pane.waitForText("Logical F:"));
    pane.keys("Down Down Enter");
    ASSERT_TRUE(pane.waitForText("Tab-Long names"));
    ASSERT_TRUE(pane.waitForText("WINDOWS"));
    // The root: ARCHIVE, DOCUME~1, PROGRA~1, TEMP, WINDOWS, then the files.
    pane.keys("Down Down Down Down Enter");
    ASSERT_TRUE(pane.waitForText("C:\\WINDOWS\\"));
    ASSERT_TRUE(pane.waitForText("<< ROOT >>"));
    pane.keys("End Enter");
    ASSERT_TRUE(pane.waitForText(" WIN.INI "));
    ASSERT_TRUE(pane.waitForText("5B 77 69 6E 64 6F 77 73 5D"));
    pane.keys("Tab");
    ASSERT_TRUE(pane.waitForText("║[windows]"));
    pane.keys("Escape");
    ASSERT_TRUE(pane.waitFor([](const std::string& screen) {
        return screen.find("C:\\WINDOWS\\") != std::string::npos && screen.find("[windows]") == std::string::npos;
    }));
    pane.keys("Escape");
    ASSERT_TRUE(pane.waitFor([](const std::string& screen) {
        return screen.find("File system: NTFS") != std::string::npos && screen.find("Tab-Long") == std::string::npos;
    }));
    pane.keys("Escape");
    ASSERT_TRUE(pane.waitForText("END"));
    EXPECT_NE(pane.capture().find("exit 0"), std::string::npos) << pane.capture();
}

// A terminal sends Alt+key as Esc and the key's character in one write:
// tmux's M-x, and equally "Escape x" in one send-keys. Esc before anything
// that is not a printable character stays a key of its own.
TEST(TerminalTmux, EscFollowedAtOnceByACharacterIsThatAltKey) {
    if (!tmuxInstalled()) GTEST_SKIP() << "tmux is not installed";
    TmuxPane pane("terminal_alt", "help 0 0", 100, 30);
    ASSERT_TRUE(pane.waitForText("abcdef"));
    // M-[ has a code only the enhanced keyboard's function reports: nothing.
    pane.keys("M-x M-X Escape x M-1 M-0 M-- M-= M-! M-Space M-[ M-a Escape Escape Escape Enter Escape Up q");
    ASSERT_TRUE(pane.waitForText("END"));
    EXPECT_NE(pane.capture().find("2D00\n2D00\n2D00\n7800\n8100\n8200\n8300\n7800\n0020\n1E00\n"
                                  "001B\n001B\n001B\n000D\n001B\n4800\nexit 0\n"),
              std::string::npos)
        << pane.capture();
}

// A lone Esc arrives without a key after it, and a letter typed after the
// Esc was taken is a letter: the help window closes on the Esc alone, and
// Alt+X, which is no Esc, leaves it open.
TEST(TerminalTmux, LoneEscArrivesAtOnceAndTheNextLetterIsALetter) {
    if (!tmuxInstalled()) GTEST_SKIP() << "tmux is not installed";
    TmuxPane pane("terminal_lone_esc", "help 1 0", 100, 30);
    ASSERT_TRUE(pane.waitForText("abcdef"));
    pane.keys("F1");
    ASSERT_TRUE(pane.waitForText("HARD DISK DRIVE INFORMATION"));
    pane.keys("M-x");
    pane.keys("Escape");
    ASSERT_TRUE(pane.waitFor([](const std::string& screen) {
        return screen.find("HARD DISK DRIVE INFORMATION") == std::string::npos;
    }));
    pane.keys("x");
    pane.keys("q");
    ASSERT_TRUE(pane.waitForText("END"));
    EXPECT_NE(pane.capture().find("3B00\n0078\nexit 0\n"), std::string::npos) << pane.capture();
}

// Keys read while the program polls, as a listing does, are told apart the
// same way: Alt+X goes on, Esc stops.
TEST(TerminalTmux, AltKeyWhileThePollingProgramWorksIsNoEsc) {
    if (!tmuxInstalled()) GTEST_SKIP() << "tmux is not installed";
    TmuxPane pane("terminal_alt_busy", "progress", 100, 30);
    ASSERT_TRUE(pane.waitForText("Working"));
    pane.keys("M-x");
    pane.keys("Escape");
    ASSERT_TRUE(pane.waitForText("END"));
    EXPECT_NE(pane.capture().find("ignored 2D00\nstopped\nexit 0\n"), std::string::npos) << pane.capture();
}

// On Quarrik's main screen Esc ends the run; Alt+X is no Esc.
TEST(TerminalTmux, QuarrikMainScreenGoesOnAfterAltX) {
    if (!tmuxInstalled()) GTEST_SKIP() << "tmux is not installed";
    std::string dir = freshWorkDir("terminal_alt_demo_disk");
    auto made = testing_support::runProgram("make-demo-disk", {dir});
    ASSERT_EQ(made.exitCode, 0) << made.err;
    TmuxPane pane("terminal_alt_quarrik", "--disk 80h=" + ::quoted(dir + "/demo-disk.img") + " --drive A=" + ::quoted(dir),
                  80, 25, "screen", "quarrik");
    ASSERT_TRUE(pane.waitForText("Logical F:"));
    pane.keys("M-x Down Down");
    ASSERT_TRUE(pane.waitForText("File system: NTFS"));
    pane.keys("Escape");
    ASSERT_TRUE(pane.waitForText("END"));
    EXPECT_NE(pane.capture().find("exit 0"), std::string::npos) << pane.capture();
}

// Keys typed while the terminal is too small act on nothing anybody sees:
// they wait until it has grown, then act in the order they were typed. The
// resize to a size still too small shows the program took the Esc and
// kept running.
TEST(TerminalTmux, KeysTypedWhileTheTerminalIsTooSmallWaitUntilItGrows) {
    if (!tmuxInstalled()) GTEST_SKIP() << "tmux is not installed";
    TmuxPane pane("terminal_small_keys", "list 3 10", 60, 20);
    ASSERT_TRUE(pane.waitForText("has 60 x 20"));
    pane.keys("Down");
    pane.keys("Down");
    pane.keys("Escape");
    pane.tmux("resize-window -t demo -x 70 -y 22");
    ASSERT_TRUE(pane.waitForText("has 70 x 22. Please make it larger."));
    EXPECT_EQ(pane.capture().find("END"), std::string::npos) << pane.capture();
    EXPECT_EQ(pane.capture().find("larger.it"), std::string::npos) << "drawn over the message at the old size";
    pane.tmux("resize-window -t demo -x 100 -y 30");
    ASSERT_TRUE(pane.waitForText("END"));
    EXPECT_NE(pane.capture().find("selected 1 top 0\nselected 2 top 0\nexit 0\n"), std::string::npos)
        << pane.capture();
}

// The terminal's cursor is the BIOS cursor: hidden on the main screen and
// the browser, on the cell where typing goes in the search prompt and in
// the destination dialog's file name, hidden again when they close.
TEST(TerminalTmux, QuarrikShowsTheCursorWhereTypingGoes) {
    if (!tmuxInstalled()) GTEST_SKIP() << "tmux is not installed";
    std::string dir = freshWorkDir("terminal_cursor");
    auto made = testing_support::runProgram("make-demo-disk", {dir});
    ASSERT_EQ(made.exitCode, 0) << made.err;
    writeFile(dir + "/Unicode.dat", readFile(std::string(QUARRIK_BINARY_DIR) + "/Unicode.dat"));
    TmuxPane pane("terminal_cursor_pane", "--disk 80h=" + ::quoted(dir + "/demo-disk.img") + " --drive A=" + ::quoted(dir) +
                                         " --drive G=" + ::quoted(dir + "/copies"),
                  80, 25, "screen", "quarrik");
    ASSERT_TRUE(pane.waitForText("Logical F:"));
    pane.keys("Down Down");
    ASSERT_TRUE(pane.waitForCursor("File system: NTFS", "hidden"));

    // The search field is at row 13 from column 22.
    pane.keys("C-f");
    ASSERT_TRUE(pane.waitForCursor("Type file name or mask to search by:", "22,13"));
    pane.keys("a b");
    ASSERT_TRUE(pane.waitForCursor("║      ab ", "24,13"));
    pane.keys("Left");
    ASSERT_TRUE(pane.waitForCursor("║      ab ", "23,13"));
    pane.keys("Escape");
    ASSERT_TRUE(pane.waitFor([](const std::string& screen) { return screen.find("Type file name") == std::string::npos; }));
    EXPECT_EQ(pane.cursor(), "hidden");

    // The dialog's file name is at row 16 from column 61; the drive list,
    // where the dialog starts, takes no typing.
    pane.keys("Enter");
    ASSERT_TRUE(pane.waitForCursor("WINDOWS", "hidden"));
    // WIN.INI, the last row of C:\WINDOWS.
    pane.keys("Down Down Down Down Enter");
    ASSERT_TRUE(pane.waitForText("C:\\WINDOWS\\"));
    pane.keys("End C-c");
    ASSERT_TRUE(pane.waitForCursor("SAVE IN DOS REAL MODE", "hidden"));
    pane.keys("Tab Tab Tab");
    ASSERT_TRUE(pane.waitForCursor("SAVE IN DOS REAL MODE", "61,16"));
    pane.keys("Right Right");
    ASSERT_TRUE(pane.waitForCursor("SAVE IN DOS REAL MODE", "63,16"));
    pane.keys("Tab");
    ASSERT_TRUE(pane.waitForCursor("SAVE IN DOS REAL MODE", "hidden"));
    pane.keys("Escape");
    ASSERT_TRUE(pane.waitFor([](const std::string& screen) { return screen.find("SAVE IN DOS") == std::string::npos; }));
    EXPECT_EQ(pane.cursor(), "hidden");
    pane.keys("Escape");
    pane.keys("Escape");
    ASSERT_TRUE(pane.waitForText("END"));
    EXPECT_NE(pane.capture().find("exit 0"), std::string::npos) << pane.capture();
}
