// Ctrl+F on the main screen: the search prompt, the result windows in
// walk order, Enter into the browser at the hit's folder, and Esc back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "browser_driver.h"
#include "fixtures/disk_builder.h"
#include "fixtures/large_mft_disk.h"
#include "run_program.h"
#include "screen_reader.h"
#include "search_disk.h"
#include "test_data.h"

namespace {

using namespace browser_e2e;
using testing_support::Screen;

// A file that matches no readme mask, and a long name in the root.
const std::string searchDisk = testing_support::searchDisk(
    "search-e2e", "  file /DOCS/OTHER.DOC size=5\n", "",
    "  file /Quarterly_Report_Of_The_Northern_Region_2003.txt size=3\n");

const char mainC[] = "{Down}{Down}";

std::string image() {
    static std::string path = fixtures::buildDisk(searchDisk);
    return path;
}

std::string trimmed(std::string text) {
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
}

// What the result window shows, or all empty when none is open.
struct Result {
    std::string name, location, size, deleted, date, time;
    bool operator==(const Result&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Result& r) {
    return out << r.name << "|" << r.location << "|" << r.size << "|" << r.deleted << "|" << r.date << "|" << r.time;
}

Result resultOn(const Screen& s) {
    if (s.cells(9, 15, 50).find(" Search Results ") == std::string::npos) return {};
    return {trimmed(s.cells(10, 27, 36)), trimmed(s.cells(12, 27, 36)), trimmed(s.cells(13, 27, 20)),
            s.cells(13, 60, 3), s.cells(14, 32, 10), s.cells(14, 58, 5)};
}

TEST(SearchFromTheMainScreen, HitsInWalkOrder) {
    const std::string search = std::string(mainC) + "{Ctrl+F}readme.txt{Enter}";
    struct Case { std::string keys; Result shown; };
    const Case cases[] = {
        {search, {"README.TXT", "<<ROOT>>", "1234", " No", "09.03.2003", "07:05"}},
        {search + "{Ctrl+F}", {"readme.txt", "DOCS\\", "55", " No", "09.03.2003", "07:05"}},
        // PROJECTS\ARCHIVES\YEAR2003\MARCH\REPORT\ is 40 characters long.
        {search + "{Ctrl+F}{Ctrl+F}", {"Readme.Txt", "...S\\ARCHIVES\\YEAR2003\\MARCH\\REPORT\\", "7", " No", "09.03.2003", "07:05"}},
        {std::string(mainC) + "{Ctrl+F}*.old{Enter}", {"REPORTS.OLD", "<<ROOT>>", "<<FOLDER>>", " No", "31.12.2019", "23:59"}},
        {std::string(mainC) + "{Ctrl+F}G?NE{Enter}", {"GONE.TXT", "DOCS\\", "10", "Yes", "09.03.2003", "07:05"}},
        // A long name is matched whole, past the cells that show it (its
        // extension lies beyond them), and by its 8.3 name.
        {std::string(mainC) + "{Ctrl+F}Q*.TXT{Enter}", {"Quarterly_Report_Of_The_Northern_Reg", "<<ROOT>>", "3", " No", "31.12.2019", "23:59"}},
        {std::string(mainC) + "{Ctrl+F}QUARTE~1.TXT{Enter}", {"Quarterly_Report_Of_The_Northern_Reg", "<<ROOT>>", "3", " No", "31.12.2019", "23:59"}},
    };
    for (const Case& c : cases) {
        Screen s = run(image(), c.keys);
        EXPECT_EQ(resultOn(s), c.shown) << c.keys;
        EXPECT_EQ(s.cells(15, 24, 32), "╡ ENTER - go to  Ctrl+F - next ╞") << c.keys;
    }
    // After the last hit the walk ends saying how many it found; any key
    // then gives back the main screen as it was.
    Screen end = run(image(), search + "{Ctrl+F}{Ctrl+F}{Ctrl+F}");
    EXPECT_TRUE(shows(end, "3 files found.")) << end.all();
    EXPECT_EQ(run(image(), search + "{Ctrl+F}{Ctrl+F}{Ctrl+F}x").all(), run(image(), mainC).all());
}

TEST(SearchFromTheMainScreen, EscReturnsToTheMainScreen) {
    const std::string mainScreen = run(image(), mainC).all();
    for (std::string keys : {std::string(mainC) + "{Ctrl+F}readme{Esc}",                 // the prompt
                             std::string(mainC) + "{Ctrl+F}{Enter}",                       // an empty prompt
                             std::string(mainC) + "{Ctrl+F}readme.txt{Enter}{Esc}",        // a result window
                             std::string(mainC) + "{Ctrl+F}readme.txt{Enter}{Ctrl+F}{Esc}",
                             std::string(mainC) + "{Ctrl+F}readme.txt{Enter}{!Esc}"}) {    // the walk
        EXPECT_EQ(run(image(), keys).all(), mainScreen) << keys;
    }
}

TEST(SearchFromTheMainScreen, TheNextSearchOffersThePreviousMask) {
    Screen s = run(image(), std::string(mainC) + "{Ctrl+F}readme.txt{Enter}{Esc}{Ctrl+F}");
    EXPECT_EQ(s.cells(11, 22, 36), "Type file name or mask to search by:");
    EXPECT_EQ(s.cells(13, 22, 36), "readme.txt" + std::string(26, ' '));
    // Taken as it stands: the same first hit.
    Screen again = run(image(), std::string(mainC) + "{Ctrl+F}readme.txt{Enter}{Esc}{Ctrl+F}{Enter}{Ctrl+F}");
    EXPECT_EQ(resultOn(again).location, "DOCS\\");
    // A prompt left with Esc keeps the mask before it.
    Screen kept = run(image(), std::string(mainC) + "{Ctrl+F}readme.txt{Enter}{Esc}{Ctrl+F}{Home}x{Esc}{Ctrl+F}");
    EXPECT_EQ(kept.cells(13, 22, 10), "readme.txt");
}

TEST(SearchFromTheMainScreen, EnterOpensTheBrowserInTheHitsFolder) {
    Screen docs = run(image(), std::string(mainC) + "{Ctrl+F}readme.txt{Enter}{Ctrl+F}{Enter}");
    EXPECT_EQ(browserPath(docs), "C:\\DOCS\\");
    // The cursor stands on the file found.
    ASSERT_GE(selectedRow(docs), 0);
    EXPECT_NE(listRows(docs)[selectedRow(docs)].find("README"), std::string::npos) << docs.all();
    std::vector<std::string> rows = listRows(docs);
    std::vector<std::string> expected = coreRows(image(), recordOf(image(), "/DOCS"), true);
    ASSERT_LE(expected.size(), rows.size());
    for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(rows[i], expected[i]) << i;
    // The browser goes on from there; Esc leaves it for the main screen.
    EXPECT_EQ(run(image(), std::string(mainC) + "{Ctrl+F}readme.txt{Enter}{Ctrl+F}{Enter}{Esc}").all(),
              run(image(), mainC).all());

    Screen root = run(image(), std::string(mainC) + "{Ctrl+F}readme.txt{Enter}{Enter}");
    EXPECT_EQ(browserPath(root), "C:\\");
    EXPECT_EQ(listRows(root)[0], coreRows(image(), 0, true)[0]);
}

// A Windows 7 volume: its recycle bin is found and opened; what lies below
// $Extend is not found, though the volume holds it.
TEST(SearchOnAWindowsVolume, RecycleBinFoundExtendNot) {
    SKIP_WITHOUT_TEST_DATA();
    std::string volume = fixtures::unpackXz(testing_support::testDataPath("logfileparser/SampleTinyNtfsVolume-partition.dd.xz"));
    std::string disk = fixtures::wrapVolume(volume);
    const std::string mainScreen = run(disk, "{Down}").all();
    Screen s = run(disk, "{Down}{Ctrl+F}desktop.ini{Enter}");
    Result shown = resultOn(s);
    EXPECT_EQ(shown.name, "desktop.ini");
    EXPECT_EQ(shown.location, "$RECYCLE.BIN\\S-1-5-~1\\");
    EXPECT_EQ(shown.deleted, " No");
    Screen opened = run(disk, "{Down}{Ctrl+F}desktop.ini{Enter}{Enter}");
    EXPECT_EQ(browserPath(opened), "C:\\$RECYCLE.BIN\\S-1-5-~1\\");
    for (const char* mask : {"$Repair", "$Tops", "$T*"}) {
        Screen none = run(disk, std::string("{Down}{Ctrl+F}") + mask + "{Enter}");
        EXPECT_TRUE(shows(none, "No files found.")) << mask;
        EXPECT_EQ(run(disk, std::string("{Down}{Ctrl+F}") + mask + "{Enter}x").all(), mainScreen) << mask;
    }
}

// 100,000 files F000000.DAT... in /BULK/D0000, /BULK/D0001...
TEST(SearchOnALargeVolume, TheWholeWalkEndsAndEscStopsIt) {
    std::string large = fixtures::buildLargeMftDisk();
    const std::string mainScreen = run(large, mainC).all();
    // A mask that matches nothing: the walk ends saying so, then the main
    // screen is back.
    EXPECT_TRUE(shows(run(large, std::string(mainC) + "{Ctrl+F}nothing.xyz{Enter}"), "No files found."));
    EXPECT_EQ(run(large, std::string(mainC) + "{Ctrl+F}nothing.xyz{Enter}x").all(), mainScreen);
    // The last file is found at the end of the walk.
    Screen last = run(large, std::string(mainC) + "{Ctrl+F}F099999.DAT{Enter}");
    EXPECT_EQ(resultOn(last).location, "BULK\\D0099\\");
    // Its folder holds 1,000 files: past the warning of a folder too long
    // for one page the browser pages on to the one found, the cursor on it.
    Screen opened = run(large, std::string(mainC) + "{Ctrl+F}F099999.DAT{Enter}{Enter}x");
    EXPECT_EQ(browserPath(opened), "C:\\BULK\\D0099\\");
    ASSERT_GE(selectedRow(opened), 0) << opened.all();
    EXPECT_NE(listRows(opened)[selectedRow(opened)].find(" F099999  DAT"), std::string::npos) << opened.all();
    // Esc while the walk works stops it before the files at the end: at
    // once, and after about half of the second pass over the records
    // (each step reads and drops one key typed while it works).
    for (std::string busy : {std::string(), repeat("{!Tab}", 150000)}) {
        Screen s = run(large, std::string(mainC) + "{Ctrl+F}F09999?.DAT{Enter}" + busy + "{!Esc}");
        EXPECT_EQ(s.all(), mainScreen) << busy.size();
    }
}

}  // namespace
