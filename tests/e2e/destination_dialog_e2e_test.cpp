// The destination dialog as a person meets it: Ctrl+C in the browser of
// the real program, the keys of the dialog, and where the copy lands on
// the host folders served as DOS drives.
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
using testing_support::Screen;
using testing_support::writeFile;

// The root holds DOCS (sorted first) and NOTE.TXT.
const char dialogDisk[] = R"(disk 32M name=dialog-e2e
primary start=2048 fs=ntfs label=DIALOG
  names windows
  dir /DOCS
  file /DOCS/A.TXT size=3000
  file /NOTE.TXT size=1200
)";

const std::string onDocs = "{Down}{Down}{Enter}{Ctrl+C}";
const std::string onNote = "{Down}{Down}{Enter}{Down}{Ctrl+C}";

// Screen places of the dialog's controls (the window's frame corner is at
// column 4, row 2).
constexpr int okRow = 18, okColumn = 55, cancelColumn = 65;
constexpr int newFolderRow = 14, newFolderColumn = 61;
constexpr int firstDriveRow = 5, driveColumn = 50;
constexpr int firstFolderRow = 5, folderColumn = 61;
constexpr int nameRow = 16, nameColumn = 61;
constexpr int resultRow = 18, resultColumn = 15;

class DestinationDialogE2e : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        work = testing_support::freshWorkDir(std::string("dialog_e2e_") + info->name());
        drive = work + "/d";
        stdfs::create_directories(drive);
        disk = fixtures::buildDisk(dialogDisk);
    }

    Screen run(const std::string& keys, std::vector<std::string> extra = {}) {
        std::string screenFile = work + "/screen.txt";
        std::vector<std::string> args = {"--disk", "80h=" + disk, "--drive", "D=" + drive + driveOptions,
                                         "--keys", keys, "--screen", screenFile};
        args.insert(args.end(), extra.begin(), extra.end());
        auto result = testing_support::runProgram("quarrik", args);
        EXPECT_EQ(result.exitCode, 3) << result.err;
        return testing_support::readScreen(screenFile);
    }

    std::string host(const std::string& relative) const { return drive + "/" + relative; }
    // ",short" for a drive without long names.
    std::string driveOptions;

    std::string work, drive, disk;
};

// Which control carries the focus, as its marks show it.
std::string focusOf(const Screen& s) {
    bool ok = s.attribute(okRow, okColumn) == "9F";
    if (s.attribute(okRow, cancelColumn) == "9F") return "Cancel";
    if (s.attribute(newFolderRow, newFolderColumn) == "9F") return "New folder";
    for (int r = 0; r < 8; ++r)
        if (s.attribute(firstFolderRow + r, folderColumn) == "F0") return "folders";
    for (int r = 0; r < 10; ++r)
        if (s.attribute(firstDriveRow + r, driveColumn) == "F0") return "drives";
    for (int c = 0; c < 12; ++c)
        if (s.attribute(nameRow, nameColumn + c) == "F0") return "file name";
    return ok ? "Ok" : "none";
}

}  // namespace

// Tab walks drive list, folder list, New folder, (file name,) Ok, Cancel
// and round again; Shift+Tab walks back.
TEST_F(DestinationDialogE2e, TabOrderOfBothModes) {
    struct Case {
        const char* what;
        std::string keys;
        std::vector<std::string> order;
    } cases[] = {
        {"folder", onDocs, {"drives", "folders", "New folder", "Ok", "Cancel", "drives"}},
        {"file", onNote, {"drives", "folders", "New folder", "file name", "Ok", "Cancel", "drives"}},
    };
    stdfs::create_directories(host("SUB"));  // the folder list has a row to mark
    for (const Case& c : cases) {
        std::string tabs;
        for (size_t i = 0; i < c.order.size(); ++i) {
            Screen s = run(c.keys + tabs);
            EXPECT_EQ(focusOf(s), c.order[i]) << c.what << " after " << i << " Tab";
            if (i > 0) {
                Screen back = run(c.keys + tabs + "{Shift+Tab}");
                EXPECT_EQ(focusOf(back), c.order[i - 1]) << c.what << " Shift+Tab after " << i << " Tab";
            }
            tabs += "{Tab}";
        }
    }
    EXPECT_TRUE(stdfs::is_empty(host("SUB")));
}

// Cancel and Esc start no copy; Ok copies to the chosen folder.
TEST_F(DestinationDialogE2e, CancelEscAndOk) {
    Screen shown = run(onNote);
    EXPECT_EQ(shown.cells(2, 4, 72).find("SAVE IN DOS REAL MODE") != std::string::npos, true) << shown.all();
    EXPECT_EQ(shown.cells(resultRow, resultColumn, 11), "D:\\NOTE.TXT");
    run(onNote + "{Esc}");
    run(onNote + "{Tab}{Tab}{Tab}{Tab}{Tab}{Enter}");
    EXPECT_TRUE(stdfs::is_empty(drive)) << "a cancelled dialog copied";
    Screen done = run(onNote + "{Tab}{Tab}{Tab}{Tab}{Enter}");
    EXPECT_EQ(done.cells(1, 29, 6), "C:\\   ") << "back in the browser";
    EXPECT_EQ(readFile(host("NOTE.TXT")).size(), 1200u);
}

// The folder list: a subfolder entered, its "." and "..", a new folder
// made and then used as the destination.
TEST_F(DestinationDialogE2e, FoldersDotsAndNewFolder) {
    stdfs::create_directories(host("SUB"));
    Screen inRoot = run(onNote + "{Tab}");
    EXPECT_EQ(inRoot.cells(firstFolderRow, folderColumn, 12), "SUB         ") << "a root lists no dot rows";
    Screen inSub = run(onNote + "{Tab}{Enter}");
    EXPECT_EQ(inSub.cells(resultRow, resultColumn, 15), "D:\\SUB\\NOTE.TXT");
    EXPECT_EQ(inSub.cells(firstFolderRow, folderColumn, 2), ". ");
    EXPECT_EQ(inSub.cells(firstFolderRow + 1, folderColumn, 2), "..");
    Screen up = run(onNote + "{Tab}{Enter}{Down}{Enter}");
    EXPECT_EQ(up.cells(resultRow, resultColumn, 11), "D:\\NOTE.TXT");
    Screen root = run(onNote + "{Tab}{Enter}{Enter}");
    EXPECT_EQ(root.cells(resultRow, resultColumn, 11), "D:\\NOTE.TXT");

    run(onNote + "{Tab}{Enter}{Tab}{Enter}NEWDIR{Enter}{Shift+Tab}{End}{Enter}{Tab}{Tab}{Tab}{Enter}");
    ASSERT_TRUE(stdfs::is_directory(host("SUB/NEWDIR")));
    EXPECT_EQ(readFile(host("SUB/NEWDIR/NOTE.TXT")).size(), 1200u);
}

// On a drive without long names the file-name field takes only an 8.3
// name: Enter on anything else leaves the dialog open and copies nothing.
TEST_F(DestinationDialogE2e, FileNameMustBeAnEightThreeName) {
    driveOptions = ",short";
    const std::string toName = onNote + "{Tab}{Tab}{Tab}";
    Screen refused = run(toName + "{End}XX{Enter}");
    EXPECT_EQ(refused.cells(nameRow, nameColumn, 12), "NOTE.TXTXX  ");
    EXPECT_TRUE(stdfs::is_empty(drive));
    run(toName + "{Home}{Del}{Del}{Del}{Del}KEPT{Enter}");
    EXPECT_EQ(readFile(host("KEPT.TXT")).size(), 1200u);
}

// Many DOS drives: the drive list scrolls past its tenth row, and the
// copy goes to the drive chosen.
TEST_F(DestinationDialogE2e, DriveListScrollsAndChoosesTheDrive) {
    std::vector<std::string> extra;
    for (char letter = 'E'; letter <= 'Q'; ++letter) {
        std::string dir = work + "/" + char(letter - 'A' + 'a');
        stdfs::create_directories(dir);
        extra.push_back("--drive");
        extra.push_back(std::string(1, letter) + "=" + dir);
    }
    // Without floppy drives A:, DOS's current drive, is not offered: the
    // first drive is selected.
    Screen start = run(onNote, extra);
    EXPECT_EQ(start.cells(firstDriveRow, driveColumn, 8), "Drive D:");
    EXPECT_EQ(start.attribute(firstDriveRow, driveColumn), "F0") << "D: is selected";
    std::string downs;
    for (int i = 0; i < 12; ++i) downs += "{Down}";
    Screen scrolled = run(onNote + downs, extra);
    EXPECT_EQ(scrolled.cells(firstDriveRow, driveColumn, 8), "Drive G:");
    EXPECT_EQ(scrolled.cells(firstDriveRow + 9, driveColumn, 8), "Drive P:");
    EXPECT_EQ(scrolled.attribute(firstDriveRow + 9, driveColumn), "F0");
    run(onNote + downs + "{Enter}", extra);
    EXPECT_EQ(readFile(work + "/p/NOTE.TXT").size(), 1200u);
}
