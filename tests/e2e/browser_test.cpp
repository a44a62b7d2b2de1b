// The folder browser driven with key scripts on a built volume; its rows
// compared with what the NTFS core makes of the same listings.
#include <gtest/gtest.h>

#include "browser_driver.h"
#include "fixtures/disk_builder.h"
#include "fixtures/image_cache.h"
#include "test_data.h"

namespace {

using namespace browser_e2e;
using testing_support::down;
using testing_support::Screen;

// The counts are chosen against a page of 256 items and a window of 18 rows, the two dot rows
// included: 300 files make 302 items (two pages), 254 make exactly 256, 255 make 257, and 40 make
// 42 for scrolling. A name added to the root or to /DOCS shifts the row enums below.
const char browserDisk[] = R"(disk 48M name=browser
primary start=2048 fs=ntfs label=BROWSE
    names windows
    time 2003-03-05 09:07
    dir /DOCS
    file /DOCS/README.TXT text="hello\r\n"
    file "/DOCS/Long report name.txt" size=1000
    file /DOCS/GONE.TXT size=700
    delete /DOCS/GONE.TXT
    file /DOCS/OLDNOTE.TXT size=900
    delete /DOCS/OLDNOTE.TXT
    file /DOCS/REUSED.TXT size=300 reuse=/DOCS/OLDNOTE.TXT
    file /DOCS/EMPTY.TXT size=0
    names posix
    file "/DOCS/posix only name.txt" size=10
    names windows
    dir /DOCS/SUB
    file /DOCS/SUB/INNER.TXT size=5
    dir /OLD
    file /OLD/LOST.TXT size=100
    delete /OLD/LOST.TXT
    delete /OLD
    dir /BIG
    bulk /BIG count=300 per-folder=300
    dir /EXACT
    bulk /EXACT count=254 per-folder=254
    dir /OVER
    bulk /OVER count=255 per-folder=255
    dir /SCROLL
    bulk /SCROLL count=40 per-folder=40
)";

// Rows of the sorted root and of /DOCS.
enum RootRow { rootBig, rootDocs, rootExact, rootOld, rootOver, rootScroll };
enum DocsRow { docsRoot, docsUp, docsSub, docsEmpty, docsGone, docsLong, docsPosix, docsReadme, docsReused };

// A freshly opened folder has its cursor on row 0, so a row's enum value is also the number of
// Down presses that reach it. Keys appended to this script count from << ROOT >> in /DOCS.
const std::string openDocs = std::string(openC) + down(rootDocs) + "{Enter}";
// The single bulk folder D0000 of a root folder.
std::string openBulk(int rootRow) { return std::string(openC) + down(rootRow) + "{Enter}" + down(2) + "{Enter}"; }

// Tests share nothing but the disk image. Every screen comes from a new run of the program that
// replays its whole key script from the start, so a case can't inherit a cursor, view or page from
// another.
class Browser : public ::testing::Test {
protected:
    // The function-local static builds the disk at the first call and hands the same path to later
    // ones.
    static std::string image() {
        static std::string path = fixtures::buildDisk(browserDisk);
        return path;
    }
    // The number comes from the Sleuth Kit, so the folder handed to coreRows doesn't depend on the
    // browser having found the right one.
    static uint32_t record(const std::string& path) { return recordOf(image(), path); }
    // The rows the browser shows from `top`, next to the core's.
    static void expectRows(const Screen& s, const std::vector<std::string>& core, size_t top, bool dosView) {
        std::vector<std::string> shown = listRows(s);
        for (size_t i = 0; i < shown.size(); ++i) {
            // Rows past the end of the listing must be blank but keep their column borders, five
            // columns in the DOS view and two in the long-name view. With the nine items of /DOCS
            // and top 0, rows 9 to 17 are expected blank.
            std::string expected = top + i < core.size() ? core[top + i]
                                   : dosView ? "║              │          │      │          │      ║"
                                             : "║                                      │           ║";
            EXPECT_EQ(shown[i], expected) << "row " << i;
        }
    }
};

// The window is 52 cells wide from screen column 27, so one cells() call takes a whole line with
// both borders. The bottom line depends on the row under the cursor as well as on the view: BIG is
// a folder and gives ENTER-Scan, README.TXT is a file and gives ENTER-Preview.
TEST_F(Browser, FramesTitlesAndKeyHelpOfBothViews) {
    Screen dos = run(image(), openC);
    EXPECT_EQ(dos.cells(1, 27, 52), "║ C:\\                                              ║");
    EXPECT_EQ(dos.cells(2, 27, 52), "╟──────────────┬──────────┬──────┬──────────┬──────╢");
    EXPECT_EQ(dos.cells(3, 27, 52), "║     Name     │   Size   │Attrib│   Date   │ Time ║");
    EXPECT_EQ(dos.cells(22, 27, 52), "╚═══╡ Tab-Long names  ENTER-Scan  Ctrl+C-Copy ╞════╝");
    // Attributes are the two hex digits of a text-mode colour, background first: 1E is yellow on
    // blue. Column 29 is the C of the path.
    EXPECT_EQ(dos.attribute(1, 29), "1E");
    EXPECT_EQ(dos.attribute(3, 33), "1E");
    EXPECT_EQ(dos.attribute(22, 33), "1E") << "the key names";
    // A folder that fits one page leaves the indicator's 11 cells blank.
    EXPECT_EQ(pageIndicator(dos), std::string(11, ' '));
    Screen wide = run(image(), openDocs + down(docsReadme) + "{Tab}");
    EXPECT_EQ(wide.cells(2, 27, 52), "╟──────────────────────────────────────┬───────────╢");
    EXPECT_EQ(wide.cells(3, 27, 52), "║            Long file name            │    Size   ║");
    EXPECT_EQ(wide.cells(22, 27, 52), "╚══╡ Tab-DOS names  ENTER-Preview  Ctrl+C-Copy ╞═══╝");
}

TEST_F(Browser, RowsAreTheCoresInBothViews) {
    // The root has no dot rows; /DOCS holds a deleted file, a record that a
    // new file took over from a deleted one, a name without a DOS name and
    // an empty file.
    struct Case { const char* what; std::string keys; uint32_t folder; bool deleted; const char* path; } cases[] = {
        {"root", openC, 0, false, "C:\\"},
        {"DOCS", openDocs, record("/DOCS"), false, "C:\\DOCS\\"},
        {"SUB", openDocs + down(docsSub) + "{Enter}", record("/DOCS/SUB"), false, "C:\\DOCS\\SUB\\"},
        {"deleted OLD", std::string(openC) + down(rootOld) + "{Enter}", record("/OLD"), true, "C:\\OLD\\"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (bool dosView : {true, false}) {
            // The browser opens in the DOS view, so one Tab is enough to reach the long names.
            Screen s = run(image(), c.keys + (dosView ? "" : "{Tab}"));
            expectRows(s, coreRows(image(), c.folder, dosView, c.deleted), 0, dosView);
            EXPECT_EQ(browserPath(s), c.path);
            EXPECT_EQ(selectedRow(s), 0);
        }
    }
    Screen root = run(image(), openC);
    for (const std::string& row : listRows(root)) {
        EXPECT_EQ(row.find("<< ROOT >>"), std::string::npos);
        EXPECT_EQ(row.find("<<  UP  >>"), std::string::npos);
    }
    Screen docs = run(image(), openDocs + "{Tab}");
    // rfind with position 0 can match at index 0 alone, which makes this a "starts with" test.
    EXPECT_EQ(listRows(docs)[docsLong].rfind("║  Long report name.txt ", 0), 0u);
    EXPECT_EQ(listRows(docs)[docsPosix].rfind("║  posix only name.txt ", 0), 0u);
    // The mark fills the second of the two blanks that a live row has before its name.
    EXPECT_EQ(listRows(docs)[docsGone].rfind("║ ▓GONE.TXT ", 0), 0u) << "the deleted mark";
    // A deleted folder whose name still lies in its folder goes up to it.
    Screen old = run(image(), std::string(openC) + down(rootOld) + "{Enter}");
    EXPECT_NE(listRows(old)[0].find("<< ROOT >>"), std::string::npos);
    EXPECT_NE(listRows(old)[1].find("<<  UP  >>"), std::string::npos) << listRows(old)[1];
    EXPECT_NE(listRows(old)[2].find("▓LOST"), std::string::npos);
    Screen up = run(image(), std::string(openC) + down(rootOld) + "{Enter}{Down}{Enter}");
    EXPECT_EQ(browserPath(up), "C:\\");
    // Going up from the deleted folder must list the root exactly as opening the drive does.
    EXPECT_EQ(listRows(up), listRows(run(image(), openC)));
}

TEST_F(Browser, DotRowsCutThePath) {
    const std::string sub = openDocs + down(docsSub) + "{Enter}";
    // firstRowOfRoot is a yes/no flag: 1 expects the root's first row, BIG, and 0 expects a dot
    // row, as in /DOCS. The "up twice" script works because going up puts the cursor back on row
    // 0, so a single Down reaches << UP >> again.
    struct Case { std::string keys; const char* path; int firstRowOfRoot; } cases[] = {
        {sub + "{Enter}", "C:\\", 1},                       // << ROOT >>
        {sub + "{Down}{Enter}", "C:\\DOCS\\", 0},          // <<  UP  >>
        {sub + "{Down}{Enter}{Down}{Enter}", "C:\\", 1},   // up twice
        {openDocs + "{Down}{Enter}", "C:\\", 1},
    };
    for (const Case& c : cases) {
        Screen s = run(image(), c.keys);
        EXPECT_EQ(browserPath(s), c.path) << c.keys;
        EXPECT_EQ(selectedRow(s), 0) << c.keys;
        std::vector<std::string> rows = listRows(s);
        if (c.firstRowOfRoot) EXPECT_NE(rows[0].find("BIG"), std::string::npos) << c.keys;
        else EXPECT_NE(rows[0].find("<< ROOT >>"), std::string::npos) << c.keys;
    }
}

TEST_F(Browser, TabKeepsCursorAndPage) {
    Screen s = run(image(), openDocs + down(docsReadme) + "{Tab}");
    EXPECT_EQ(selectedRow(s), docsReadme);
    // List row 0 is screen row 4. The highlight runs from column 28 to 77, and the frame at column
    // 78 keeps its own colour.
    EXPECT_EQ(s.attribute(4 + docsReadme, 28), "F1");
    EXPECT_EQ(s.attribute(4 + docsReadme, 77), "F1");
    EXPECT_EQ(s.attribute(4 + docsReadme, 78), "1F");
    // The x answers the "press any key" kind of warning that opening a folder of more than 256
    // items brings up; without it the next key would be spent on the box.
    Screen paged = run(image(), openBulk(rootBig) + "x{Ctrl+PgDn}" + down(3) + "{Tab}");
    EXPECT_EQ(pageIndicator(paged), " Page:   1 ");
    EXPECT_EQ(selectedRow(paged), 3);
    expectRows(paged, coreRows(image(), record("/BIG/D0000"), false, false, 1), 0, false);
}

TEST_F(Browser, PagesOfABigFolder) {
    uint32_t big = record("/BIG/D0000");
    // The script stops right after Enter, so the warning is still on the screen.
    Screen warning = run(image(), openBulk(rootBig));
    EXPECT_NE(warning.cells(7, 11, 58).find(" Warning "), std::string::npos) << warning.all();
    EXPECT_EQ(warning.cells(9, 16, 45), "   Folder contains more than 256 items.  Read");
    EXPECT_EQ(warning.cells(10, 16, 42), "      the only first 256 ones. For reading");
    EXPECT_EQ(warning.cells(11, 16, 48), "prev/next block use  [Ctrl]+[PageUp]/[PageDown].");

    Screen page0 = run(image(), openBulk(rootBig) + "x");
    EXPECT_EQ(pageIndicator(page0), " Page:   0 ");
    EXPECT_EQ(page0.attribute(1, 67), "1E");
    expectRows(page0, coreRows(image(), big, true, false, 0), 0, true);

    // Of the 302 items page 0 holds 256 (indices 0 to 255) and page 1 the other 46 (0 to 45).
    // Paging past either end must leave the page as it is.
    struct Case { std::string keys; const char* page; uint32_t shownPage; int lastIndex; } cases[] = {
        {"{Ctrl+PgDn}{End}", " Page:   1 ", 1, 45},
        {"{Ctrl+PgDn}{End}{Ctrl+PgDn}", " Page:   1 ", 1, 45},  // the last page: nothing more
        {"{Ctrl+PgDn}{Ctrl+PgDn}{Ctrl+PgUp}{End}", " Page:   0 ", 0, 255},
        {"{Ctrl+PgUp}{End}", " Page:   0 ", 0, 255},  // page 0: nothing before it
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        Screen s = run(image(), openBulk(rootBig) + "x" + c.keys);
        EXPECT_EQ(pageIndicator(s), c.page);
        std::vector<std::string> core = coreRows(image(), big, true, false, uint16_t(c.shownPage));
        // This has to stop the case on failure, because core.size() - 18 below would wrap around
        // for a shorter listing.
        ASSERT_EQ(int(core.size()), c.lastIndex + 1);
        EXPECT_EQ(selectedRow(s), 17);
        // End puts the last item on the bottom row, 17. On page 1 the top row is therefore item 46
        // - 18 = 28, on page 0 item 238.
        expectRows(s, core, core.size() - 18, true);
        EXPECT_EQ(s.all().find("Folder contains more"), std::string::npos) << "the warning comes once";
    }
    Screen backAtTop = run(image(), openBulk(rootBig) + "x{Ctrl+PgDn}{End}{Ctrl+PgUp}");
    EXPECT_EQ(selectedRow(backAtTop), 0) << "a page change selects its first row";

    // 254 files and the two dot rows fill one page exactly; one more file
    // does not fit.
    Screen exact = run(image(), openBulk(rootExact));
    EXPECT_EQ(pageIndicator(exact), std::string(11, ' '));
    EXPECT_EQ(exact.all().find("Folder contains more"), std::string::npos);
    Screen over = run(image(), openBulk(rootOver));
    EXPECT_NE(over.all().find("Folder contains more"), std::string::npos);
    // Another folder starts with its own paging: up from a paged one, and
    // into it again, which warns again.
    Screen other = run(image(), openBulk(rootBig) + "x{Ctrl+PgDn}{Ctrl+PgUp}{Down}{Enter}");
    // The script returns to page 0 first, where the cursor lands on << ROOT >> and one Down
    // reaches << UP >>.
    EXPECT_EQ(pageIndicator(other), std::string(11, ' '));
    EXPECT_EQ(browserPath(other), "C:\\BIG\\");
    Screen again = run(image(), openBulk(rootBig) + "x{Ctrl+PgDn}{Ctrl+PgUp}{Down}{Enter}" + down(2) + "{Enter}");
    EXPECT_NE(again.all().find("Folder contains more"), std::string::npos);
}

TEST_F(Browser, CursorMovesAndScrolls) {
    // 42 items: the dot rows and 40 files.
    std::vector<std::string> core = coreRows(image(), record("/SCROLL/D0000"), true);
    ASSERT_EQ(core.size(), 42u);
    // With 42 items and 18 rows the top can't go beyond 24. A page key moves the cursor by 17 and
    // the window scrolls just enough to show it: from 0 to 17 (top 0), to 34 (top 17), then to the
    // last item, 41 (top 24). Moving back inside the window doesn't scroll, so 18 Downs and an Up
    // leave top 1.
    struct Case { std::string keys; int cursor; int top; } cases[] = {
        {down(17), 17, 0},         {down(18), 18, 1},      {down(18) + "{Up}", 17, 1},
        {"{Up}", 0, 0},            {"{PgDn}", 17, 0},      {"{PgDn}{PgDn}", 34, 17},
        {"{PgDn}{PgDn}{PgDn}", 41, 24}, {"{End}", 41, 24}, {"{End}{Down}", 41, 24},
        {"{End}{PgUp}", 24, 24},   {"{End}{PgUp}{PgUp}{PgUp}", 0, 0}, {"{End}{Home}", 0, 0},
        {down(5) + "{PgUp}", 0, 0}, {down(24) + "{PgDn}", 41, 24},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        Screen s = run(image(), openBulk(rootScroll) + c.keys);
        // selectedRow counts from the top of the window, not from the start of the listing.
        EXPECT_EQ(selectedRow(s), c.cursor - c.top);
        expectRows(s, core, size_t(c.top), true);
    }
    // Fewer than 18 items: PgDn goes to the last.
    Screen docs = run(image(), openDocs + "{PgDn}");
    EXPECT_EQ(selectedRow(docs), docsReused);
}

// GONE.TXT's cluster went to a file made after it was deleted: its top
// line says none of it is left, and preview, Ctrl+C and Ctrl+U give the
// damaged-file box instead of its successor's bytes. The key-help line
// names Ctrl+U on deleted rows; a live row keeps its line and its path.
TEST_F(Browser, DeletedRowsSayWhatIsLeftOfThem) {
    Screen gone = run(image(), openDocs + down(docsGone));
    EXPECT_EQ(gone.cells(1, 27, 52), "║ C:\\DOCS\\                         Recoverable: 0% ║");
    // Column 63 lies inside the word Recoverable.
    EXPECT_EQ(gone.attribute(1, 63), "1E");
    EXPECT_EQ(gone.cells(22, 27, 52), "╚╡ Tab-Long names  ENTER-Preview  Ctrl+U-Unerase ╞═╝");
    for (const char* key : {"{Enter}", "{Ctrl+C}", "{Ctrl+U}"}) {
        SCOPED_TRACE(key);
        Screen s = run(image(), openDocs + down(docsGone) + key);
        EXPECT_EQ(s.cells(9, 20, 37), "File has been overwritten or damaged.") << s.all();
        EXPECT_EQ(s.cells(10, 20, 27), "Recovering is not possible.");
        EXPECT_EQ(s.attribute(9, 20), "4F");
        // One more key closes the box, and the screen must then match the one before it, cursor
        // row included.
        Screen after = run(image(), openDocs + down(docsGone) + key + "x");
        EXPECT_EQ(after.all(), gone.all()) << "the browser goes on";
    }
    Screen live = run(image(), openDocs + down(docsReadme));
    EXPECT_EQ(live.cells(1, 27, 52), "║ C:\\DOCS\\                                         ║");
    EXPECT_EQ(live.cells(22, 27, 52), "╚══╡ Tab-Long names  ENTER-Preview  Ctrl+C-Copy ╞══╝");
    // OLD is a deleted folder, so its line combines Scan with Unerase.
    Screen folder = run(image(), std::string(openC) + down(rootOld));
    EXPECT_EQ(folder.cells(22, 27, 52), "╚══╡ Tab-Long names  ENTER-Scan  Ctrl+U-Unerase ╞══╝");
    EXPECT_EQ(folder.cells(1, 27, 52), "║ C:\\                                              ║") << "no figure for a folder";
}

TEST_F(Browser, FilePreviewOpensTheViewer) {
    Screen empty = run(image(), openDocs + down(docsEmpty) + "{Enter}");
    EXPECT_EQ(empty.all(), run(image(), openDocs + down(docsEmpty)).all()) << "an empty file opens nothing";
    Screen readme = run(image(), openDocs + down(docsReadme) + "{Enter}");
    EXPECT_NE(readme.cells(0, 0, 80).find(" README.TXT "), std::string::npos) << readme.all();
    // The file has 7 of the row's 16 bytes. The nine missing ones leave 27 blank cells in the hex
    // part, three a byte, and nine in the character column, where CR and LF show as dots.
    EXPECT_EQ(readme.cells(3, 1, 78), "0000-0000   68 65 6C 6C 6F 0D 0A" + std::string(1 + 27 + 2, ' ') + "hello.." +
                                          std::string(9, ' '));
    // The preview is opened from the DOS view, yet the title must carry the long name.
    Screen wide = run(image(), openDocs + down(docsLong) + "{Enter}");
    EXPECT_NE(wide.cells(0, 0, 80).find(" Long report name.txt "), std::string::npos) << "the long name is the title";
}

TEST_F(Browser, HelpAndEscBackToTheMainScreen) {
    Screen help = run(image(), std::string(openC) + "{F1}");
    EXPECT_NE(help.cells(1, 0, 80).find(" LOGICAL DRIVE "), std::string::npos) << help.all();
    EXPECT_EQ(run(image(), std::string(openC) + "{F1}{Esc}").all(), run(image(), openC).all());
    Screen before = run(image(), "{Down}{Down}");
    // Esc leaves the browser in one step from a subfolder too; it doesn't go up a folder. The tree
    // must come back with its cursor still on C:.
    for (std::string keys : {std::string(openC) + "{Esc}", openDocs + down(docsSub) + "{Enter}{Esc}"}) {
        Screen back = run(image(), keys);
        EXPECT_EQ(back.text, before.text) << keys;
        EXPECT_EQ(back.attributes, before.attributes) << keys;
    }
}

}  // namespace

#include "fixtures/large_mft_disk.h"

namespace {

using namespace browser_e2e;
using testing_support::Screen;

TEST(BrowserOnALargeVolume, EscCutsAListingShortAndItsRowsShow) {
    std::string image = fixtures::buildLargeMftDisk();
    // The root is listed whole. In /BULK the listing's progress reads and
    // drops 50,000 keys typed while it works, then Esc stops it about
    // halfway through the 100,000 records: the folders found until then
    // show.
    std::string cut = std::string(openC) + "{Enter}" + repeat("{!Up}", 50000) + "{!Esc}";
    std::vector<std::string> whole = coreRows(image, recordOf(image, "/BULK"), true);
    // The two dot rows and 100 folders.
    ASSERT_EQ(whole.size(), 102u);
    Screen s = run(image, cut + "{End}");
    EXPECT_EQ(browserPath(s), "C:\\BULK\\");
    EXPECT_EQ(s.all().find("Scanning folder"), std::string::npos) << "the Wait window is closed";
    std::vector<std::string> rows = listRows(s);
    // Row 17 means at least 18 items were found before Esc, so the rows compared below are filled.
    ASSERT_EQ(selectedRow(s), 17);
    // Looks up the bottom row, the last folder found, in the full listing to learn how far the
    // scan got.
    size_t last = 0;
    while (last < whole.size() && whole[last] != rows[17]) ++last;
    ASSERT_LT(last, whole.size()) << rows[17];
    // The bounds are wide because the exact stopping point isn't fixed. They show that the listing
    // was neither stopped at its start nor run to its end.
    EXPECT_GT(last, 20u);
    EXPECT_LT(last, 90u);
    // The rows must be an unbroken stretch of the full listing: with last at 51 they are its items
    // 34 to 51.
    for (size_t i = 0; i < 18; ++i) EXPECT_EQ(rows[i], whole[last - 17 + i]) << i;
    // The browser goes on: up to the root, listed whole.
    Screen root = run(image, cut + "{Down}{Enter}");
    EXPECT_EQ(browserPath(root), "C:\\");
    EXPECT_EQ(listRows(root)[0], coreRows(image, 0, true)[0]);
}

}  // namespace

namespace {

using namespace browser_e2e;
using testing_support::Screen;

// A disk Windows 10 wrote (no DOS names, its volume at sector 128): the
// root in both views is what the NTFS core lists.
TEST(BrowserOnAWindowsDisk, RootRowsAreTheCores) {
    std::string xz = testing_support::testDataPath("ntfs-samples/ntfs-lastaccess.raw.xz");
    // Stands before the unpacking, which needs the sample file.
    SKIP_WITHOUT_TEST_DATA();
    std::string image = fixtures::unpackXz(xz);
    // An empty script leaves the drive tree as the program first shows it. The row of C: is
    // searched for there, since openC is made for the layout of the built disks.
    Screen tree = run(image, "");
    int row = 0;
    while (row < 20 && tree.cells(1 + row, 2, 23).find("Logical C:") == std::string::npos) ++row;
    ASSERT_LT(row, 20) << tree.all();
    std::string open = repeat("{Down}", row) + "{Enter}";
    for (bool dosView : {true, false}) {
        Screen s = run(image, open + (dosView ? "" : "{Tab}"));
        // The last argument replaces the default volumeStart of 2048, which doesn't hold for this
        // disk.
        std::vector<std::string> core = coreRows(image, 0, dosView, false, 0, 128);
        ASSERT_FALSE(core.empty());
        std::vector<std::string> shown = listRows(s);
        // Stops at the shorter of the two lists, so a root of fewer than 18 items is compared
        // without its blank rows.
        for (size_t i = 0; i < shown.size() && i < core.size(); ++i) EXPECT_EQ(shown[i], core[i]) << i;
        EXPECT_EQ(browserPath(s), "C:\\");
    }
}

}  // namespace
