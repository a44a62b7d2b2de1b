// The search: the mask rules, the prompt and the result windows, run on a
// volume the fixture builder made, with keys fed to the BIOS.
#include "browser/search.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "disk/bios_disk.h"
#include "fixtures/disk_builder.h"
#include "fs/current_volume.h"
#include "fs/image_source.h"
#include "fs/ntfs_volume.h"
#include "pc/machine.h"
#include "search_disk.h"
#include "../ui/key_feeder.h"
#include "../ui/screen_access.h"

namespace {

// Base and extension are matched separately, and a name is split at its first point. A.TXT.BAK is
// thus base A with extension TXT.BAK, which fails against "*.TXT" but fits "*.TXT*".
TEST(MaskMatches, Cases) {
    struct Case { const char* name; const char* mask; bool matches; };
    const Case cases[] = {
        {"README.TXT", "readme.txt", true},  // case does not matter
        {"Readme.Txt", "readme.txt", true},
        {"DOC", "DOC", true},                // no point in the mask: any extension
        {"DOC.TXT", "DOC", true},
        {"doc.bak", "DOC", true},
        {"DOCS", "DOC", false},
        {"DOC", "DOC*", true},
        {"DOCS", "DOC*", true},
        {"DOCUMENT.TXT", "DOC*", true},
        {"anything.at.all", "*", true},
        {"anything.at.all", "*.*", true},
        {"README", "*.*", true},
        {"A.TXT", "*.TXT", true},
        {"A.TXT.BAK", "*.TXT", false},       // its extension is TXT.BAK
        {"README", "*.TXT", false},
        {"A.TXT", "*.TXT*", true},
        {"A.TXT.BAK", "*.TXT*", true},
        {"ABC", "A?C", true},
        {"AXC.DAT", "A?C", true},
        {"AC", "A?C", false},                // "?" is one character, never none
        {"ABCD", "A?C", false},
        {"DOC.TXT", "D*X.TXT", true},        // what follows "*" is ignored
        {"DOC.DAT", "D*X.TXT", false},
        {"ANY.TXT", ".TXT", true},           // no base in the mask: any base
        {"ANY.TXT.OLD", ".TXT", false},
        {"", "*", false},                    // an empty name never matches
        {"", "", false},
        {"whatever", "", true},              // an empty mask matches everything
        // Cases of our own.
        {".profile", "*", true},             // an empty base, matched by "*"
        {".profile", ".PROFILE", true},
        {"DOC.", "DOC.", true},              // a point with nothing after it
        {"A.T", "A.T?T", false},             // "?" past the name's end
        {"a.txt", "*.T?T", true},
        {"A", "?", true},
        {"AB", "?", false},
        {"AB", "?*", true},
        {"My file.txt", "my*.txt", true},    // blanks are ordinary characters
        {"My file.txt", "MYFILE.TXT", false},
        {"\x82T\x82.DOC", "?T?.DOC", true},  // one code page 437 character each
        {"\x82T\x82.DOC", "\x90T\x90.DOC", false},  // only ASCII letters change case
        {"A?C", "ABC", false},               // a "?" in the name stands for itself
        {"ABC", "ABCDEFGHI*", false},        // the mask's start longer than the name
        {"AB.C", "AB*.C*", true},
        {"AB", "A*.", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(maskMatches(String(c.name), String(c.mask)), c.matches) << c.name << " / " << c.mask;
}

// An 8.3 name is matched where the record keeps it (11 bytes, blank
// padded) as its row's text would be.
TEST(MaskMatches, ShortNamesAsTheirRowsShowThem) {
    const char* const names[] = {"README  TXT", "DOC        ", "AB      C  ", "FILE~1  TX ", "A\0B     DAT",
                                 "  LEAD  TXT", "X.Y     Z  "};
    const char* const masks[] = {"readme.txt", "DOC", "DOC.", "AB.C", "*.TX", "FILE~?.*", "A", "A.DAT", "*",
                                 "LEAD.TXT", "X", "X.Y", "?.Y*", ""};
    for (const char* name : names) {
        const uint8_t* bytes = reinterpret_cast<const uint8_t*>(name);
        for (const char* mask : masks) {
            EXPECT_EQ(SearchMask(String(mask)).matchesShortName(bytes), maskMatches(shortNameText(bytes), String(mask)))
                << std::string(name, 11) << " / " << mask;
        }
    }
}

// Raw key codes served from interrupt 16h: what the key script cannot
// type, such as DEL and the codes from 128 up.
class RawKeys {
public:
    // The handler that was in place is kept so the destructor can put it back. The hook captures
    // this object's address, so the object must stay where it is as long as the hook is installed.
    explicit RawKeys(std::vector<uint16_t> codes) : keys(codes.begin(), codes.end()) {
        previous = pc::hookInterrupt(0x16, [this](pc::Regs& regs) {
            if (regs.ah() == 0x00) {
                // Once the codes run out, each read gives Esc (scan code 01h, character 1Bh), so a
                // prompt that goes on reading closes instead of waiting for good.
                regs.ax = keys.empty() ? 0x011B : keys.front();
                if (!keys.empty()) keys.pop_front();
            } else if (regs.ah() == 0x01) {
                // A set zero flag means that no key is waiting, so the codes are handed out by
                // function 00h alone.
                regs.zero = true;
            }
        });
    }
    ~RawKeys() { pc::hookInterrupt(0x16, std::move(previous)); }
    std::deque<uint16_t> keys;
    pc::InterruptHandler previous;
};

TEST(SearchPrompt, TakesTheCharactersOfMasks) {
    // The code under test is in the low byte with a scan code of 0, and 0x1C0D is the Enter that
    // follows it. Zero is left out because the loop starts at 1.
    for (uint16_t code = 1; code < 256; ++code) {
        std::string typed;
        {
            // The inner block ends the hook before the result is checked, and the text is copied
            // out into a std::string that outlives it.
            RawKeys keys({code, 0x1C0D});
            typed = searchPrompt(String()).text();
        }
        // Accepted are the codes 33 to 126 without the listed punctuation, which leaves "*", "?"
        // and "." usable. A refused code adds nothing, so the result is empty; this also holds for
        // Esc and Enter themselves.
        bool refused = code < 33 || code > 126 || std::string("\"+,/:;<=>[\\]|").find(char(code)) != std::string::npos;
        EXPECT_EQ(typed, refused ? "" : std::string(1, char(code))) << "code " << code;
    }
}

TEST(SearchPrompt, WindowFieldAndAnswers) {
    // A patterned screen makes it visible if the prompt fails to restore even one cell when it
    // closes.
    fillPattern();
    Page before = currentPage();
    {
        // The cursor starts on the first character, so End is needed to put the "*" behind DOC.
        KeyFeeder keys("{End}*{Enter}");
        EXPECT_STREQ(searchPrompt(String("DOC")).text(), "DOC*");
        // The page at the first wait shows the prompt before any key has acted: the text is still
        // DOC and the cursor is on the D.
        const Page& first = keys.pagesAtWait().at(0);
        EXPECT_EQ(textAt(first, 9, 15, 50).substr(0, 1), "\xC9");
        EXPECT_NE(textAt(first, 9, 15, 50).find(" Search "), std::string::npos);
        // The window is 50 columns wide from column 15, so its right edge is at 15 + 50 - 1 = 64.
        EXPECT_EQ(charAt(first, 15, 64), 0xBC);
        EXPECT_EQ(textAt(first, 11, 22, 36), "Type file name or mask to search by:");
        EXPECT_EQ(attrAt(first, 11, 22), 0x3F);
        // Three letters and 33 blanks fill the 36 cells, columns 22 to 57; column 58 below already
        // has the window's colour.
        EXPECT_EQ(textAt(first, 13, 22, 36), "DOC" + std::string(33, ' '));
        EXPECT_EQ(attrAt(first, 13, 22), 0xF0) << "the cursor on the first cell";
        EXPECT_EQ(attrAt(first, 13, 23), 0x0F);
        EXPECT_EQ(attrAt(first, 13, 57), 0x0F);
        EXPECT_EQ(attrAt(first, 13, 58), 0x3F) << "36 cells";
    }
    EXPECT_EQ(currentPage(), before);
    struct Case { const char* keys; const char* result; };
    // Typed characters are inserted in front of "was", as the fourth case shows. In the last case
    // the three Dels empty the field, the first 35 of the 40 digits stay, and each later one
    // overwrites cell 36, so the final 9 remains.
    const Case cases[] = {
        {"{Enter}", "was"},                 // the initial text, taken as it stands
        {"{End}{Backspace}{Backspace}{Backspace}{Enter}", ""},  // empty, by Enter
        {"abc{Esc}", ""},
        {"A B/C\\D:E{Enter}", "ABCDEwas"},  // blank, slash, backslash and colon refused
        {"{Del}{Del}{Del}" "0123456789012345678901234567890123456789{Enter}",
         "01234567890123456789012345678901234" "9"},  // 36 at most: the last replaces the 36th
    };
    for (const Case& c : cases) {
        KeyFeeder keys(c.keys);
        EXPECT_STREQ(searchPrompt(String("was")).text(), c.result) << c.keys;
        // A script with keys left over would mean that the prompt closed before its Enter or Esc.
        EXPECT_EQ(keys.keysLeft(), 0u) << c.keys;
    }
}

// A folder beside REPORT with another README.TXT: a hit deeper in the walk.
const std::string searchDisk = testing_support::searchDisk(
    "search-results", "",
    "  dir /PROJECTS/ARCHIVES/YEAR2003/MARCH/AB\n"
    "  file /PROJECTS/ARCHIVES/YEAR2003/MARCH/AB/README.TXT size=8\n",
    "");

// What a result window shows.
struct Shown {
    // The fields are kept as screen text. Name, location and size lose their padding, while the
    // deleted field keeps its three cells, so "No" is expected with a leading blank.
    std::string name, location, size, deleted, date, time;
    bool operator==(const Shown&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Shown& s) {
    return out << s.name << "|" << s.location << "|" << s.size << "|" << s.deleted << "|" << s.date << "|" << s.time;
}

std::string trimmed(std::string text) {
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
}

bool isResultWindow(const Page& page) {
    // The title in the top border tells a result window from the prompt and the progress window,
    // which are drawn on the same row.
    return textAt(page, 9, 15, 50).find(" Search Results ") != std::string::npos;
}

Shown shownOn(const Page& page) {
    return {trimmed(textAt(page, 10, 27, 36)), trimmed(textAt(page, 12, 27, 36)), trimmed(textAt(page, 13, 27, 20)),
            textAt(page, 13, 60, 3), textAt(page, 14, 32, 10), textAt(page, 14, 58, 5)};
}

class Search : public ::testing::Test {
protected:
    void SetUp() override {
        // The image is built once and shared by the tests of this class, while source and volume
        // are made anew for each.
        static std::string image = fixtures::buildDisk(searchDisk);
        // The partition starts at sector 2048, so at 512 bytes a sector the volume begins at byte
        // 1,048,576 of the image.
        source = std::make_unique<fs_testing::FileSource>(image, 2048 * 512);
        volume = std::make_unique<NtfsVolume>(source.get(), nullptr);
        ASSERT_EQ(volume->isValid(), 1);
        currentVolume = volume.get();
        // The last mask is a global that the next prompt offers as its text. Left over from
        // another test, it would mix with the keys typed here.
        lastSearchMask = String();
    }
    // The global pointer is cleared before the fixture destroys the volume it points to.
    void TearDown() override { currentVolume = nullptr; }

    struct Outcome {
        uint8_t answer;
        uint32_t folder;
        std::string path;
        std::vector<Shown> windows;
        std::string last;  // the middle row of the last page waited on
    };
    Outcome search(const std::string& keys) {
        KeyFeeder feeder(keys);
        Outcome outcome{};
        outcome.folder = 12345;
        String path("untouched");
        uint32_t record = 0;
        uint8_t shortName[11];
        outcome.answer = runSearch(outcome.folder, path, record, shortName);
        outcome.path = path.text();
        for (const Page& page : feeder.pagesAtWait())
            if (isResultWindow(page)) outcome.windows.push_back(shownOn(page));
        if (!feeder.pagesAtWait().empty()) {
            outcome.last = textAt(feeder.pagesAtWait().back(), 12, 0, 80);
            for (char& c : outcome.last)
                if (c == 0) c = ' ';
        }
        EXPECT_EQ(feeder.keysLeft(), 0u) << keys;
        return outcome;
    }

    // The record of the entry `name` in the folder `folder`.
    uint32_t recordOf(uint32_t folder, const char* name) {
        // Listing the folder fills the volume's item array, replacing what it held. A name that
        // isn't found fails the test and gives 0.
        volume->listFolder(folder, 0);
        for (uint16_t i = 0; i < volume->itemCount; ++i)
            if (std::string(volume->itemDosName(i).text()) == name) return volume->items[i].record;
        ADD_FAILURE() << name;
        return 0;
    }

    // Members are destroyed in reverse order, so the volume goes before the source it reads from.
    // Keep them in this order.
    std::unique_ptr<fs_testing::FileSource> source;
    std::unique_ptr<NtfsVolume> volume;
};

// The times come from the "time" line of the disk script, shown as day, month and year.
const Shown inRoot{"README.TXT", "<<ROOT>>", "1234", " No", "09.03.2003", "07:05"};
const Shown inDocs{"readme.txt", "DOCS\\", "55", " No", "09.03.2003", "07:05"};
// PROJECTS\ARCHIVES\YEAR2003\MARCH\REPORT\ has 40 characters.
const Shown deep{"Readme.Txt", "...S\\ARCHIVES\\YEAR2003\\MARCH\\REPORT\\", "7", " No", "09.03.2003", "07:05"};
// PROJECTS\ARCHIVES\YEAR2003\MARCH\AB\ has 36 and is shown whole.
const Shown deepButShort{"README.TXT", "PROJECTS\\ARCHIVES\\YEAR2003\\MARCH\\AB\\", "8", " No", "09.03.2003", "07:05"};

TEST_F(Search, HitsInWalkOrderUntilTheWalkEnds) {
    fillPattern();
    Page before = currentPage();
    Outcome o = search("readme.txt{Enter}{Ctrl+F}x{Ctrl+F}{Ctrl+F}{Ctrl+F}{Enter}");
    EXPECT_NE(o.last.find("4 files found."), std::string::npos) << "the end says how many:\n" << o.last;
    EXPECT_EQ(o.answer, 0);
    EXPECT_EQ(o.folder, 0u) << "no hit chosen: the root and an empty path";
    EXPECT_EQ(o.path, "");
    EXPECT_EQ(o.windows, (std::vector<Shown>{inRoot, inDocs, inDocs, deep, deepButShort}))
        << "a key other than Ctrl+F, Enter and Esc is ignored";
    EXPECT_EQ(currentPage(), before);
    EXPECT_STREQ(lastSearchMask.text(), "readme.txt");
}

TEST_F(Search, FoldersDeletedEntriesAndDates) {
    Outcome o = search("report*{Enter}{Ctrl+F}{Ctrl+F}x");
    EXPECT_EQ(o.windows,
              (std::vector<Shown>{{"REPORT", "PROJECTS\\ARCHIVES\\YEAR2003\\MARCH\\", "<<FOLDER>>", " No", "09.03.2003", "07:05"},
                                  {"REPORTS.OLD", "<<ROOT>>", "<<FOLDER>>", " No", "31.12.2019", "23:59"}}));
    o = search("gone.*{Enter}{Ctrl+F}x");
    EXPECT_EQ(o.windows, (std::vector<Shown>{{"GONE.TXT", "DOCS\\", "10", "Yes", "09.03.2003", "07:05"}}));
    EXPECT_NE(o.last.find("1 file found."), std::string::npos) << o.last;
    o = search("nothing.here{Enter}x");
    EXPECT_TRUE(o.windows.empty());
    EXPECT_NE(o.last.find("No files found."), std::string::npos) << o.last;
}

TEST_F(Search, ResultWindowLayout) {
    KeyFeeder keys("readme.txt{Enter}{Esc}");
    uint32_t folder = 0;
    String path;
    uint32_t record = 0;
    uint8_t shortName[11];
    EXPECT_EQ(runSearch(folder, path, record, shortName), 0);
    const Page& page = keys.pagesAtWait().back();
    ASSERT_TRUE(isResultWindow(page));
    EXPECT_EQ(textAt(page, 10, 17, 6), "Found:");
    EXPECT_EQ(textAt(page, 11, 17, 46), std::string(46, '-'));
    EXPECT_EQ(textAt(page, 12, 17, 9), "Location:");
    EXPECT_EQ(textAt(page, 13, 17, 5), "Size:");
    EXPECT_EQ(textAt(page, 13, 51, 8), "Deleted:");
    EXPECT_EQ(textAt(page, 14, 17, 14), "Modified date:");
    EXPECT_EQ(textAt(page, 14, 43, 14), "Modified time:");
    EXPECT_EQ(attrAt(page, 10, 17), 0x3F);
    EXPECT_EQ(attrAt(page, 10, 27), 0x0F);
    EXPECT_EQ(attrAt(page, 10, 62), 0x0F) << "the name padded to 36";
    for (int row : {12, 13, 14}) EXPECT_EQ(attrAt(page, row, row == 14 ? 32 : 27), 0x3E) << row;
    EXPECT_EQ(attrAt(page, 13, 60), 0x3E);
    EXPECT_EQ(attrAt(page, 14, 58), 0x3E);
    EXPECT_EQ(textAt(page, 15, 24, 32), "\xB5 ENTER - go to  Ctrl+F - next \xC6");
    EXPECT_EQ(attrAt(page, 15, 26), 0x3E);
    EXPECT_EQ(attrAt(page, 15, 32), 0x3F);
    EXPECT_EQ(charAt(page, 15, 15), 0xC8);
    EXPECT_EQ(charAt(page, 15, 23), 0xCD);
}

TEST_F(Search, EnterGivesTheHitsFolder) {
    // Record 5 is the root folder of an NTFS volume.
    uint32_t docs = recordOf(5, "DOCS");
    Outcome o = search("readme.txt{Enter}{Ctrl+F}{Enter}");
    EXPECT_EQ(o.answer, 1);
    EXPECT_EQ(o.folder, docs);
    EXPECT_EQ(o.path, "DOCS\\");
    o = search("{Enter}{Enter}");  // the previous mask is offered
    EXPECT_EQ(o.answer, 1);
    // The root is reported as 0 and not by its record number 5, which is used above to list it.
    EXPECT_EQ(o.folder, 0u) << "a hit in the root";
    EXPECT_EQ(o.path, "");
    EXPECT_EQ(o.windows, std::vector<Shown>{inRoot});
}

TEST_F(Search, EscAndEmptyPromptsFindNothing) {
    struct Case { const char* keys; size_t windows; const char* maskAfter; };
    // The mask is remembered as soon as Enter accepts a text that isn't empty, even if the walk is
    // then broken off. "earlier" has seven letters, hence the seven Dels or Backspaces.
    const Case cases[] = {
        {"readme.txt{Esc}", 0, "earlier"},       // Esc in the prompt
        {"{End}{Backspace}{Backspace}{Backspace}{Backspace}{Backspace}{Backspace}{Backspace}{Enter}", 0,
         "earlier"},                             // Enter on an empty prompt
        {"{Del}{Del}{Del}{Del}{Del}{Del}{Del}readme.txt{Enter}{Esc}", 1, "readme.txt"},  // in a result window
        {"{Del}{Del}{Del}{Del}{Del}{Del}{Del}readme.txt{Enter}{!Esc}", 0, "readme.txt"},  // during the walk
    };
    for (const Case& c : cases) {
        lastSearchMask = String("earlier");
        fillPattern();
        Page before = currentPage();
        Outcome o = search(c.keys);
        EXPECT_EQ(o.answer, 0) << c.keys;
        EXPECT_EQ(o.windows.size(), c.windows) << c.keys;
        EXPECT_EQ(currentPage(), before) << c.keys;
        EXPECT_STREQ(lastSearchMask.text(), c.maskAfter) << c.keys;
    }
}

TEST_F(Search, ProgressWindowAndLine) {
    // The first busy key is read before the line is first drawn, the
    // second after record 12 drew it.
    KeyFeeder keys("nothing.here{Enter}{!Tab}{!Tab}{Enter}");
    uint32_t folder = 0;
    String path;
    uint32_t record = 0;
    uint8_t shortName[11];
    EXPECT_EQ(runSearch(folder, path, record, shortName), 0);
    // The last page is the word at the end; the one before it, the second
    // busy key's.
    ASSERT_GE(keys.pagesAtWait().size(), 2u);
    const Page& page = keys.pagesAtWait()[keys.pagesAtWait().size() - 2];
    EXPECT_NE(textAt(page, 9, 15, 50).find(" nothing.here "), std::string::npos) << "the mask is the title";
    EXPECT_EQ(textAt(page, 11, 20, 26), "Search is in progress ....");
    EXPECT_EQ(textAt(page, 13, 31, 29), "(Press [ESC] to stop process)");
    EXPECT_EQ(attrAt(page, 11, 20), 0x3F);
    uint32_t percent = 12 * 100 / volume->recordCount;
    size_t filled = percent * 2 / 5;
    ASSERT_GT(filled, 0u);
    EXPECT_EQ(textAt(page, 12, 20, 40), std::string(filled, '\xB2') + std::string(40 - filled, '\xB0'));
    EXPECT_EQ(attrAt(page, 12, 20), 0x1E);
    EXPECT_EQ(attrAt(page, 12, 59), 0x1E);
}

}  // namespace
