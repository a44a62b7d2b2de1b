// The destination dialog on host folders served as DOS drives, driven by
// keys and read off the text page.
#include "copy/destination_dialog.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "pc/dos_calls.h"
#include "ui/key_feeder.h"
#include "ui/screen_access.h"
#include "copy/dos_file_layer.h"
#include "disk/dos_drive_mask.h"
#include "pc/code_page_437.h"
#include "pc/dos.h"
#include "pc/dos_drives.h"
#include "pc/machine.h"
#include "pc/video.h"
#include "shell/startup.h"

namespace {

namespace fs = std::filesystem;

// The dialog's window sits at screen column 4, row 2.
constexpr int windowX = 4;
constexpr int windowY = 2;

std::string windowText(const Page& page, int row, int column, int count) {
    return textAt(page, windowY + row, windowX + column, count);
}
uint8_t windowAttr(const Page& page, int row, int column) {
    return attrAt(page, windowY + row, windowX + column);
}
bool painted(const Page& page, int row, int column, int count, uint8_t colour) {
    for (int i = 0; i < count; ++i) {
        if (windowAttr(page, row, column + i) != colour) return false;
    }
    return true;
}

std::string cp437(const std::string& utf8) {
    std::string bytes;
    for (size_t at = 0; at < utf8.size();) {
        long point = pc::decodeUtf8(utf8, at);
        bytes += point < 0x80 ? char(point) : char(pc::cp437Byte(char32_t(point)));
    }
    return bytes;
}

std::string padded(const std::string& text, size_t width) {
    std::string shown = text.substr(0, width);
    shown.resize(width, ' ');
    return shown;
}

// The rows of the drive list (10 from row 3, column 46, 8 cells) and of
// the folder list (8 from row 3, column 57, 12 cells), trailing blanks cut.
std::vector<std::string> shownRows(const Page& page, int column, int cells, int rows) {
    std::vector<std::string> shown;
    for (int row = 3; row < 3 + rows; ++row) {
        std::string text = windowText(page, row, column, cells);
        text.erase(text.find_last_not_of(' ') + 1);
        shown.push_back(text);
    }
    return shown;
}
std::vector<std::string> drivesShown(const Page& page) { return shownRows(page, 46, 8, 10); }
std::vector<std::string> foldersShown(const Page& page) { return shownRows(page, 57, 12, 8); }

// The text of the list row painted as the cursor, "" when none is.
std::string markedRow(const Page& page, int column, int cells, int rows) {
    std::string marked;
    for (int row = 3; row < 3 + rows; ++row) {
        if (painted(page, row, column, cells, 0xF0)) marked = shownRows(page, column, cells, rows)[row - 3];
    }
    return marked;
}
std::string markedDrive(const Page& page) { return markedRow(page, 46, 8, 10); }
std::string markedFolder(const Page& page) { return markedRow(page, 57, 12, 8); }

std::string resultLine(const Page& page) {
    std::string text = windowText(page, 16, 11, 38);
    return text.erase(text.find_last_not_of(' ') + 1);
}

// Which controls carry a focus mark: "drives", "folders", "file name" for
// the cursor of a list or the field, "new folder", "ok", "cancel" for a
// button painted 9Fh; a button in neither of its two colours shows as "?".
std::string focusMarks(const Page& page) {
    std::string marks;
    auto add = [&](const char* mark) { marks += (marks.empty() ? "" : "+") + std::string(mark); };
    if (!markedDrive(page).empty()) add("drives");
    if (!markedFolder(page).empty()) add("folders");
    for (int column = 57; column < 69; ++column) {
        if (windowAttr(page, 14, column) == 0xF0) add("file name");
    }
    struct Button { const char* name; int row, column, cells; };
    const Button buttons[] = {{"new folder", 12, 57, 12}, {"ok", 16, 51, 8}, {"cancel", 16, 61, 8}};
    for (const Button& b : buttons) {
        if (painted(page, b.row, b.column, b.cells, 0x9F)) {
            add(b.name);
        } else if (!painted(page, b.row, b.column, b.cells, 0x17)) {
            add("?");
        }
    }
    return marks;
}

struct Outcome {
    std::string result;
    std::vector<Page> pages;  // as the dialog waited for each key
    std::vector<std::string> cursors;  // where the cursor showed then
};

// One key at a time, with the first row shown and the marked row after it.
struct ScrollStep {
    const char* key;
    const char* firstShown;
    const char* marked;
};

// C: is the current drive and the only one offered unless a test offers
// more; its root holds README.TXT and the folder SUB. It has no long
// names, as a plain DOS's drives have none.
class DestinationDialog : public dos_calls::DosDriveTest {
protected:
    void SetUp() override {
        DosDriveTest::SetUp();
        dos_calls::mapDrive("C=" + root + ",short");
        hostFile("README.TXT", "readme");
        hostFolder("SUB");
        dosDriveMask = 1u << 2;
    }
    void TearDown() override {
        dosDriveMask = 0;
        DosDriveTest::TearDown();
    }

    // Offers drive `letter`, served from a fresh folder <work>/<letter>.
    std::string offerDrive(char letter) {
        std::string folder = work + "/" + char(letter - 'A' + 'a');
        fs::create_directories(folder);
        dos_calls::mapDrive(std::string(1, letter) + "=" + folder);
        dosDriveMask |= 1u << (letter - 'A');
        return folder;
    }

    // Runs the dialog on the keys, which must all be used; closing it must
    // leave the page as it was.
    static Outcome run(const std::string& keys, const char* name, uint16_t mode, const char* longName = "") {
        fillPattern();
        Page before = currentPage();
        KeyFeeder feeder(keys);
        String result = chooseDestination(name, mode, longName);
        EXPECT_EQ(feeder.keysLeft(), 0u) << keys;
        EXPECT_TRUE(currentPage() == before) << keys << ": the page is not restored";
        return {result.text(), feeder.pagesAtWait(), feeder.cursorsAtWait()};
    }

    // The page shown after each step, all the steps typed in one run of
    // the destination folder dialog that Esc ends. A step of several keys
    // is shown after its last one.
    static std::vector<Page> pagesAfter(const std::vector<ScrollStep>& steps) {
        std::string keys;
        for (const ScrollStep& s : steps) keys += s.key;
        Outcome out = run(keys + "{Esc}", "OUT", destinationFolder);
        std::vector<Page> shown;
        size_t page = 0;
        for (const ScrollStep& s : steps) {
            std::vector<pc::ScriptedKey> parsed;
            std::string error;
            EXPECT_TRUE(pc::parseKeyScript(s.key, parsed, error)) << s.key;
            page += parsed.size();
            shown.push_back(out.pages.at(page));
        }
        return shown;
    }
};

// The fixed texts of window rows 2 to 17 from column 2, and the warning
// on the bottom frame line.
const char* const fixedRows[16] = {
    " ┌──────────────────────────────────────┐   Drives:    Folders:     ",
    " │      Save  operation   is  performed │                           ",
    " │ using standard  DOS  functions,  and │                           ",
    " │ you can  save  data  onto  the  only │                           ",
    " │ logical drives having FAT  or to the │                           ",
    " │ network drives.  That's  why  number │                           ",
    " │ and names of drives in  the  listbox │                           ",
    " │ can differ from previous window.     │                           ",
    " │      Use  'Tab'  and 'Shift+Tab'  to │                           ",
    " │ move   between   controls,   arrows, │                           ",
    " │ 'Home', 'End', 'Enter' and 'Esc' for │               New folder ▄",
    " │ path selection.                      │               ▀▀▀▀▀▀▀▀▀▀▀▀",
    " └──────────────────────────────────────┘   File name:              ",
    "                                                                    ",
    " Result:                                            Ok   ▄  Cancel ▄",
    "                                                  ▀▀▀▀▀▀▀▀  ▀▀▀▀▀▀▀▀",
};
const char warning[] = "╡ PLEASE DO NOT RECOVER FILE TO THE SAME DRIVE WHERE IT'S LOCATED! ╞";

TEST_F(DestinationDialog, FirstPageOfBothModes) {
    struct Case {
        uint16_t mode;
        const char* name;
        const char* result;
    };
    const Case cases[] = {
        {destinationFile, "README.TXT", "C:\\README.TXT"},
        {destinationFolder, "SAVED", "C:\\SAVED"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const bool fileMode = c.mode == destinationFile;
        const Page page = run("{Esc}", c.name, c.mode).pages.at(0);

        // Window rows 0 to 18 as text and colour, built from the fixed
        // parts with the controls laid over them.
        std::vector<std::string> text(19, std::string(72, '?'));
        std::vector<std::vector<uint8_t>> colour(19, std::vector<uint8_t>(72, 0x3F));
        auto lay = [&](int row, int column, const std::string& t, int attr) {
            for (size_t i = 0; i < t.size(); ++i) {
                text[row][column + i] = t[i];
                if (attr >= 0) colour[row][column + i] = uint8_t(attr);
            }
        };
        auto paint = [&](int row, int column, int count, uint8_t attr) {
            for (int i = 0; i < count; ++i) colour[row][column + i] = attr;
        };
        for (int row = 2; row < 18; ++row) lay(row, 2, cp437(fixedRows[row - 2]), -1);
        lay(18, 2, cp437(warning), -1);
        if (!fileMode) lay(14, 46, std::string(10, ' '), -1);
        paint(12, 69, 1, 0x37);
        paint(13, 58, 12, 0x37);
        paint(16, 59, 1, 0x37);
        paint(17, 52, 8, 0x37);
        paint(16, 69, 1, 0x37);
        paint(17, 62, 8, 0x37);
        lay(3, 46, "Drive C:", 0xF0);  // the drive list has the focus
        for (int row = 4; row < 13; ++row) lay(row, 46, std::string(8, ' '), 0x0F);
        lay(3, 57, padded("SUB", 12), 0x0F);
        for (int row = 4; row < 11; ++row) lay(row, 57, std::string(12, ' '), 0x0F);
        if (fileMode) lay(14, 57, padded(c.name, 12), 0x0F);
        paint(12, 57, 12, 0x17);
        paint(16, 51, 8, 0x9F);
        paint(16, 61, 8, 0x17);
        lay(16, 11, padded(c.result, 38), 0x0F);

        for (int row = 2; row < 19; ++row) {
            EXPECT_EQ(windowText(page, row, 2, 68), text[row].substr(2, 68)) << "row " << row;
            for (int column = 2; column < 70; ++column) {
                EXPECT_EQ(windowAttr(page, row, column), colour[row][column])
                    << "row " << row << ", column " << column;
            }
        }
        // Frame style 1 and the title.
        EXPECT_EQ(charAt(page, 2, 4), 0xC9);
        EXPECT_EQ(charAt(page, 20, 75), 0xBC);
        EXPECT_EQ(charAt(page, 10, 4), 0xBA);
        EXPECT_EQ(charAt(page, 10, 75), 0xBA);
        EXPECT_EQ(textAt(page, 2, 28, 23), " SAVE IN DOS REAL MODE ");
    }
}

TEST_F(DestinationDialog, TabAndShiftTabWalkTheControls) {
    struct Case {
        uint16_t mode;
        const char* key;
        std::vector<std::string> marks;  // at the start and after each key
    };
    const Case cases[] = {
        {destinationFolder, "{Tab}", {"drives+ok", "folders", "new folder", "ok", "cancel", "drives+ok"}},
        {destinationFile, "{Tab}",
         {"drives+ok", "folders", "new folder", "file name+ok", "ok", "cancel", "drives+ok"}},
        {destinationFolder, "{Shift+Tab}", {"drives+ok", "cancel", "ok", "new folder", "folders", "drives+ok"}},
        {destinationFile, "{Shift+Tab}",
         {"drives+ok", "cancel", "ok", "file name+ok", "new folder", "folders", "drives+ok"}},
    };
    for (const Case& c : cases) {
        std::string keys;
        for (size_t i = 1; i < c.marks.size(); ++i) keys += c.key;
        Outcome out = run(keys + "{Esc}", "X.DAT", c.mode);
        ASSERT_EQ(out.pages.size(), c.marks.size());
        for (size_t i = 0; i < c.marks.size(); ++i) {
            EXPECT_EQ(focusMarks(out.pages[i]), c.marks[i]) << keys << ", page " << i;
        }
    }
}

TEST_F(DestinationDialog, DriveListScrollsPastItsTenthRow) {
    // C: to P:, fourteen drives, each with a folder named after it.
    for (char letter = 'D'; letter <= 'P'; ++letter) offerDrive(letter);
    for (char letter = 'C'; letter <= 'P'; ++letter) {
        std::string folder = letter == 'C' ? root : work + "/" + char(letter - 'A' + 'a');
        fs::create_directories(folder + "/IN_" + letter);
    }
    const std::vector<ScrollStep> steps = {
        {"", "Drive C:", "Drive C:"},
        {"{Up}", "Drive C:", "Drive C:"},
        {"{Down}{Down}{Down}{Down}{Down}{Down}{Down}{Down}{Down}", "Drive C:", "Drive L:"},
        {"{Down}", "Drive D:", "Drive M:"},
        {"{End}", "Drive G:", "Drive P:"},
        {"{Down}", "Drive G:", "Drive P:"},
        {"{Up}{Up}{Up}{Up}{Up}{Up}{Up}{Up}{Up}", "Drive G:", "Drive G:"},
        {"{Up}", "Drive F:", "Drive F:"},
        {"{Home}", "Drive C:", "Drive C:"},
    };
    std::vector<Page> pages = pagesAfter(steps);
    for (size_t k = 0; k < steps.size(); ++k) {
        const ScrollStep& s = steps[k];
        const Page& shown = pages[k];
        EXPECT_EQ(drivesShown(shown).front(), s.firstShown) << "after " << s.key;
        ASSERT_EQ(markedDrive(shown), s.marked) << "after " << s.key;
        // Each drive shows its own folders and its own path.
        char letter = s.marked[6];
        EXPECT_EQ(foldersShown(shown).front(), std::string("IN_") + letter);
        EXPECT_EQ(resultLine(shown), std::string(1, letter) + ":\\OUT");
    }
}

TEST_F(DestinationDialog, FolderListScrollsPastItsEighthRow) {
    fs::remove(host("SUB"));
    for (int i = 1; i <= 12; ++i) {
        char name[8];
        std::snprintf(name, sizeof name, "F%02d", i);
        hostFolder(name);
    }
    const std::vector<ScrollStep> steps = {
        {"{Tab}", "F01", "F01"},
        {"{Up}", "F01", "F01"},
        {"{Down}{Down}{Down}{Down}{Down}{Down}{Down}", "F01", "F08"},
        {"{Down}", "F02", "F09"},
        {"{End}", "F05", "F12"},
        {"{Down}", "F05", "F12"},
        {"{Up}{Up}{Up}{Up}{Up}{Up}{Up}", "F05", "F05"},
        {"{Up}", "F04", "F04"},
        {"{Home}", "F01", "F01"},
    };
    std::vector<Page> pages = pagesAfter(steps);
    for (size_t k = 0; k < steps.size(); ++k) {
        EXPECT_EQ(foldersShown(pages[k]).front(), steps[k].firstShown) << "after " << steps[k].key;
        EXPECT_EQ(markedFolder(pages[k]), steps[k].marked) << "after " << steps[k].key;
    }
    // README.TXT is a file, not a folder.
    std::vector<std::string> last = foldersShown(pages.back());
    EXPECT_EQ(last, (std::vector<std::string>{"F01", "F02", "F03", "F04", "F05", "F06", "F07", "F08"}));
}

// A folder with more sub-folders than a byte counts: every one is offered.
TEST_F(DestinationDialog, HoldsEveryFolder) {
    fs::remove(host("SUB"));
    for (int i = 1; i <= 300; ++i) {
        char name[8];
        std::snprintf(name, sizeof name, "D%03d", i);
        hostFolder(name);
    }
    Outcome out = run("{Tab}{End}{Down}{Enter}{Shift+Tab}{Enter}", "OUT", destinationFolder);
    const Page& atEnd = out.pages.at(2);
    EXPECT_EQ(markedFolder(atEnd), "D300");
    EXPECT_EQ(foldersShown(atEnd).front(), "D293");
    EXPECT_EQ(markedFolder(out.pages.at(3)), "D300");
    EXPECT_EQ(out.result, "C:\\D300\\OUT");
}

// SUB holds INNER and a folder whose name has a byte above 7Fh; D: is
// offered too and its current folder is \IN.
class DestinationFolders : public DestinationDialog {
protected:
    void SetUp() override {
        DestinationDialog::SetUp();
        hostFolder("SUB/INNER");
        // "ÉTE" on the host, which DOS sees as 90h 'T' 'E'.
        hostFolder("SUB/\xC3\x89TE");
        std::string d = offerDrive('D');
        fs::create_directories(d + "/IN");
        ASSERT_FALSE(dos_calls::changeFolder("D:\\IN").carry);
    }
};

TEST_F(DestinationFolders, PointAndTwoPointsLeadUp) {
    struct Case {
        const char* keys;
        const char* result;
    };
    // In SUB the list is ".", "..", "INNER", "\x90TE"; Shift+Tab from the
    // folder list reaches the drive list, where Enter confirms.
    const Case cases[] = {
        {"{Enter}", "C:\\OUT"},
        {"{Tab}{Enter}{Shift+Tab}{Enter}", "C:\\SUB\\OUT"},
        {"{Tab}{Enter}{Down}{Down}{Enter}{Shift+Tab}{Enter}", "C:\\SUB\\INNER\\OUT"},
        {"{Tab}{Enter}{Down}{Down}{Enter}{Enter}{Shift+Tab}{Enter}", "C:\\OUT"},        // "." in INNER
        {"{Tab}{Enter}{Down}{Down}{Enter}{Down}{Enter}{Shift+Tab}{Enter}", "C:\\SUB\\OUT"},  // ".."
        {"{Tab}{Enter}{Down}{Enter}{Shift+Tab}{Enter}", "C:\\OUT"},                    // ".." in SUB
        {"{Tab}{Enter}{End}{Enter}{Shift+Tab}{Enter}", "C:\\SUB\\OUT"},  // not plain ASCII: stays
        {"{Down}{Enter}", "D:\\IN\\OUT"},                                // D:'s current folder
        {"{Down}{Tab}{Enter}{Shift+Tab}{Up}{Down}{Enter}", "D:\\IN\\OUT"},  // a drive change starts there again
    };
    for (const Case& c : cases) {
        EXPECT_EQ(run(c.keys, "OUT", destinationFolder).result, c.result) << c.keys;
    }

    Outcome out = run("{Tab}{Enter}{Down}{Down}{Enter}{Esc}", "OUT", destinationFolder);
    EXPECT_EQ(foldersShown(out.pages.at(0)), (std::vector<std::string>{"SUB", "", "", "", "", "", "", ""}));
    EXPECT_EQ(foldersShown(out.pages.at(2)),
              (std::vector<std::string>{".", "..", "INNER", "\x90TE", "", "", "", ""}));
    EXPECT_EQ(markedFolder(out.pages.at(2)), ".");
    EXPECT_EQ(resultLine(out.pages.at(2)), "C:\\SUB\\OUT");
    EXPECT_EQ(foldersShown(out.pages.at(5)).at(2), "");
    EXPECT_EQ(resultLine(out.pages.at(5)), "C:\\SUB\\INNER\\OUT");

    // None of it moved DOS's own current drive or folders.
    pc::Regs regs;
    regs.ax = 0x1900;
    pc::interrupt(0x21, regs);
    EXPECT_EQ(regs.al(), 2);
    EXPECT_STREQ(currentFolder(3).text(), "");
    EXPECT_STREQ(currentFolder(4).text(), "\\IN");
}

TEST_F(DestinationDialog, StartsOnTheCurrentDosDriveWhenItIsOffered) {
    offerDrive('D');
    fs::create_directories(work + "/e");
    dos_calls::mapDrive("E=" + work + "/e");  // served by DOS, but not offered
    struct Case {
        char current;
        const char* result;
    };
    const Case cases[] = {{'C', "C:\\OUT"}, {'D', "D:\\OUT"}, {'E', "C:\\OUT"}};
    for (const Case& c : cases) {
        dos_calls::selectDrive(c.current);
        EXPECT_EQ(run("{Enter}", "OUT", destinationFolder).result, c.result) << c.current;
    }
}

TEST_F(DestinationDialog, KeysEditConfirmAndCancel) {
    struct Case {
        uint16_t mode;
        const char* name;
        const char* keys;
        const char* result;
    };
    // Drive list, folder list, New folder: the field is three Tabs away.
    const std::string toField = "{Tab}{Tab}{Tab}";
    const Case cases[] = {
        {destinationFile, "X.DAT", "{Enter}", "C:\\X.DAT"},
        {destinationFile, "X.DAT", "{Esc}", ""},
        {destinationFile, "X.DAT", "{Shift+Tab}{Enter}", ""},                // Cancel
        {destinationFile, "X.DAT", "{Shift+Tab}{Shift+Tab}{Enter}", "C:\\X.DAT"},  // Ok
        {destinationFile, "X.DAT", "Z{Enter}", "C:\\X.DAT"},  // typing outside the field
        {destinationFolder, "OUT", "{Esc}", ""},
        {destinationFolder, "OUT", "{Tab}{Tab}{Tab}{Tab}{Enter}", ""},  // Cancel
        {destinationFolder, "OUT", "{Tab}{Tab}{Tab}X{Enter}", "C:\\OUT"},  // Ok; no field to type in
        // Editing keys.
        {destinationFile, "README.TXT", "+{Enter}", "C:\\README.TXT"},
        {destinationFile, "README.TXT", "+{Home}{Del}{Enter}", "C:\\EADME.TXT"},
        {destinationFile, "README.TXT", "+{End}{Backspace}{Backspace}{Backspace}{Backspace}{Enter}",
         "C:\\README"},
        {destinationFile, "README.TXT", "+{Right}{Right}{Backspace}x{Enter}", "C:\\RxADME.TXT"},
        {destinationFile, "A.B", "+{Left}{Backspace}{End}{Right}{Del}1{Enter}", "C:\\A.B1"},
        {destinationFile, "A.B", "+{Up}{Down}{PgDn}{Enter}", "C:\\A.B"},
        // Only the characters of DOS names go in; letters keep their case.
        {destinationFile, "", "+A *\"+,/:;<=>?[\\]|\xC3\xA9" "B{Enter}", "C:\\AB"},
        {destinationFile, "", "+!#$%&'(){Enter}", "C:\\!#$%&'()"},
        {destinationFile, "", "+-@^_`{{}~{Enter}", "C:\\-@^_`{}~"},
        {destinationFile, "", "+ReadMe.txt{Enter}", "C:\\ReadMe.txt"},
        // A full name: typing on the last cell replaces its character, at
        // the start it pushes the last one out.
        {destinationFile, "ABCDEFGH.TXT", "+{End}ZY{Enter}", "C:\\ABCDEFGH.TXY"},
        {destinationFile, "ABCDEFGH.TXT", "+{Home}Z{Enter}{Esc}", ""},
        {destinationFile, "ABCDEFGHIJKLMN", "+{Home}{Del}{Del}{Del}{Del}{Enter}", "C:\\EFGHIJKL"},
        // Only 8.3 names are confirmed, from the field, Ok or the drive list.
        {destinationFile, "", "+README.TXT{Enter}", "C:\\README.TXT"},
        {destinationFile, "", "+A.B{Enter}", "C:\\A.B"},
        {destinationFile, "", "+.TXT{Enter}", "C:\\.TXT"},
        {destinationFile, "", "+TOOLONGNAME{Enter}{Esc}", ""},
        {destinationFile, "", "+NAME.TEXT{Enter}{Esc}", ""},
        {destinationFile, "", "+A.B.C{Enter}{Esc}", ""},
        {destinationFile, "", "+{Enter}{Esc}", ""},
        {destinationFile, "NAME.TEXT", "{Enter}{Shift+Tab}{Shift+Tab}{Enter}{Esc}", ""},
    };
    for (const Case& c : cases) {
        std::string keys = c.keys;
        if (keys[0] == '+') keys = toField + keys.substr(1);
        EXPECT_EQ(run(keys, c.name, c.mode).result, c.result) << c.name << " " << keys;
    }
}

TEST_F(DestinationDialog, CursorStaysOnTheLastCellOfAFullName) {
    Outcome out = run("{Tab}{Tab}{Tab}{End}Z{Esc}", "ABCDEFGH.TXT", destinationFile);
    const Page& atEnd = out.pages.at(4);
    EXPECT_EQ(windowText(atEnd, 14, 57, 12), "ABCDEFGH.TXT");
    EXPECT_EQ(windowAttr(atEnd, 14, 68), 0xF0);
    const Page& typed = out.pages.at(5);
    EXPECT_EQ(windowText(typed, 14, 57, 12), "ABCDEFGH.TXZ");
    EXPECT_EQ(windowAttr(typed, 14, 68), 0xF0);
    EXPECT_EQ(windowAttr(typed, 14, 67), 0x0F);
    EXPECT_EQ(resultLine(typed), "C:\\ABCDEFGH.TXZ");
}

// A drive that keeps long names offers the long name in the field, which
// scrolls to keep the typing place in its 12 cells; a drive without them
// offers the 8.3 name, and an offer the user has not changed follows the
// drive chosen.
TEST_F(DestinationDialog, ADriveWithLongNamesOffersTheLongName) {
    offerDrive('D');
    const char* longName = "Quarterly report 2003.txt";
    const std::string toField = "{Tab}{Tab}{Tab}";
    struct Case {
        const char* keys;
        const char* result;
    } cases[] = {
        {"{Down}{Enter}", "D:\\Quarterly report 2003.txt"},
        {"{Enter}", "C:\\QUARTE~1.TXT"},
        {"{Down}{Up}{Down}{Enter}", "D:\\Quarterly report 2003.txt"},
        // Typed past the 12 cells, and a blank, which only long names take.
        {"{Down}{Tab}{Tab}{Tab}{End} (2){Enter}", "D:\\Quarterly report 2003.txt (2)"},
        {"{Down}{Tab}{Tab}{Tab}{Home}{Del}{Enter}", "D:\\uarterly report 2003.txt"},
        // What DOS 7 refuses in a long name is not taken.
        {"{Down}{Tab}{Tab}{Tab}{End}*?|{Enter}", "D:\\Quarterly report 2003.txt"},
        // Changed, the name stays when the drive changes, and an 8.3 drive
        // will not take it.
        {"{Down}{Tab}{Tab}{Tab}{End}x{Shift+Tab}{Shift+Tab}{Shift+Tab}{Up}{Enter}{Esc}", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(run(c.keys, "QUARTE~1.TXT", destinationFile, longName).result, c.result) << c.keys;

    Outcome out = run("{Down}" + toField + "{End}{Esc}", "QUARTE~1.TXT", destinationFile, longName);
    EXPECT_EQ(windowText(out.pages.at(1), 14, 57, 12), "Quarterly re");
    // At the end the cells show the name's last 11 characters and the
    // typing place after them.
    EXPECT_EQ(windowText(out.pages.at(5), 14, 57, 12), "rt 2003.txt ");
    EXPECT_EQ(windowAttr(out.pages.at(5), 14, 68), 0xF0);
}

TEST_F(DestinationDialog, NewFolderIsMadeAndListed) {
    // New folder is two Tabs away; the second SUB exists already; Esc in
    // the name prompt makes nothing.
    Outcome out = run("{Tab}{Tab}{Enter}NEWDIR{Enter}"
                      "{Enter}SUB{Enter} "
                      "{Enter}{Esc}"
                      "{Shift+Tab}{Enter}{Tab}{Enter}DEEP{Enter}"
                      "{Shift+Tab}{Shift+Tab}{Enter}",
                      "OUT", destinationFolder);
    EXPECT_EQ(out.result, "C:\\NEWDIR\\OUT");
    EXPECT_TRUE(fs::is_directory(host("NEWDIR")));
    EXPECT_TRUE(fs::is_directory(host("NEWDIR/DEEP")));

    const Page& prompt = out.pages.at(3);
    EXPECT_EQ(textAt(prompt, 8, 35, 9), "  Enter  ");
    EXPECT_EQ(textAt(prompt, 10, 22, 22), "Enter new folder name:");
    EXPECT_EQ(attrAt(prompt, 10, 22), 0x7F);

    const Page& made = out.pages.at(10);
    EXPECT_EQ(foldersShown(made).at(0), "NEWDIR");
    EXPECT_EQ(foldersShown(made).at(1), "SUB");
    EXPECT_EQ(focusMarks(made), "new folder");
    EXPECT_EQ(resultLine(made), "C:\\OUT");

    const Page& refused = out.pages.at(15);
    EXPECT_EQ(textAt(refused, 12, 20, 40), "Error creating folder. Press any key ...");
    EXPECT_EQ(attrAt(refused, 12, 20), 0x4F);
    EXPECT_EQ(focusMarks(out.pages.at(16)), "new folder");

    // Made inside the folder shown, which stays.
    const Page& deeper = out.pages.back();
    EXPECT_EQ(foldersShown(deeper), (std::vector<std::string>{".", "..", "DEEP", "", "", "", "", ""}));
    EXPECT_EQ(resultLine(deeper), "C:\\NEWDIR\\OUT");
}

TEST_F(DestinationDialog, DriveNotReadyListsNoFolders) {
    dos_calls::mapDrive("X=notready");
    dosDriveMask |= 1u << ('X' - 'A');
    hookCriticalError();
    int prompts = pc::criticalPromptsShown();
    // End on the empty folder list and Enter on it do nothing; the new
    // folder cannot be made.
    Outcome out = run("{End}{Tab}{End}{Down}{Enter}{Tab}{Enter}NEW{Enter} {Shift+Tab}{Shift+Tab}{Enter}",
                      "OUT", destinationFolder);
    restoreCriticalError();
    EXPECT_EQ(out.result, "X:\\OUT");
    EXPECT_EQ(pc::criticalPromptsShown(), prompts);
    const Page& onX = out.pages.at(1);
    EXPECT_EQ(markedDrive(onX), "Drive X:");
    EXPECT_EQ(foldersShown(onX), std::vector<std::string>(8, ""));
    EXPECT_EQ(resultLine(onX), "X:\\OUT");
    EXPECT_EQ(focusMarks(out.pages.at(4)), "");  // the folder list has the focus, and no cursor
    EXPECT_EQ(textAt(out.pages.at(11), 12, 20, 22), "Error creating folder.");
}

// With no drive DOS serves the dialog says so when it opens, and again
// for every Enter that would need a drive: on the drive list, on New
// folder. Nothing is confirmed or made.
TEST_F(DestinationDialog, WithoutDrivesItSaysSoAndNothingIsConfirmedOrMade) {
    pc::resetDosDrives();
    dosDriveMask = 0;
    Outcome out = run("x{Enter}x{Tab}{Tab}{Enter}x{Esc}", "OUT", destinationFolder);
    EXPECT_EQ(out.result, "");
    const char told[] = "No drive to save to. Press any key ...";
    for (size_t page : {0, 2, 6}) EXPECT_EQ(textAt(out.pages.at(page), 12, 21, 38), told) << page;
    for (size_t page : {1, 3, 4, 5, 7})
        EXPECT_EQ(textAt(out.pages.at(page), 12, 21, 38).find("No drive"), std::string::npos) << page;
    EXPECT_EQ(attrAt(out.pages.at(0), 12, 21), 0x4F);
    EXPECT_EQ(drivesShown(out.pages.at(1)), std::vector<std::string>(10, ""));
    EXPECT_EQ(foldersShown(out.pages.at(1)), std::vector<std::string>(8, ""));
    EXPECT_EQ(dosDriveMask, 0u) << "DOS was asked again and had none";
    EXPECT_TRUE(fs::is_empty(root + "/SUB"));
}

// The cursor shows in the file-name field alone, on the cell typing goes
// to, in the New folder prompt while it is open, and nowhere else; the
// dialog leaves it as it found it.
TEST_F(DestinationDialog, TheCursorShowsWhereTypingGoes) {
    pc::Regs park;
    park.ax = 0x0200;
    park.dx = 0x1A00;  // row 26: below the screen
    pc::interrupt(0x10, park);
    Outcome out = run("{Tab}{Tab}{Enter}{Esc}{Tab}{End}{Left}{Tab}{Esc}", "README.TXT", destinationFile);
    // The name field starts at screen row 16, column 61; the prompt's at
    // row 10, column 46.
    EXPECT_EQ(out.cursors, (std::vector<std::string>{"hidden", "hidden", "hidden", "10,46", "hidden", "16,61",
                                                     "16,71", "16,70", "hidden"}));
    EXPECT_EQ(pc::videoState().cursorRow, 26);
    EXPECT_FALSE(pc::cursorVisible(pc::videoState()));
}

}  // namespace
