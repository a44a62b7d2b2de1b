// The long-file-name functions on host-folder drives: long names made,
// opened, found, renamed and removed, in DOS characters that the host
// spells in UTF-8 and in the machine's UTF-16 names; names DOS refuses;
// spellings that stand in for characters never leading to another entry;
// nothing outside the drive's folder reachable; drives without long names.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <filesystem>

#include "dos_calls.h"
#include "long_calls.h"
#include "pc/dos_errors.h"

using namespace dos_calls;
namespace lc = long_calls;

namespace {

using Names = std::vector<std::string>;

// Makes a string no folder name can equal, since DOS names may not hold '<' or '>', so one
// EXPECT_EQ can compare either a result or the error that came instead. lc::fileBytes and
// lc::findNames are compared with the same text, so its form must stay in step with theirs.
std::string errorText(uint16_t error) { return "<error " + std::to_string(error) + ">"; }

// Asks function 7147h for the folder. The drive counts from 1 for A:, so 3 is C: and 19 is S:, and
// 0 means the current drive. The buffer takes 259 characters and the NUL, and is read only when
// carry is clear, because nothing fills it beforehand.
std::string currentLongFolder(uint8_t drive, Answer* answer = nullptr) {
    char buffer[260];
    pc::Regs regs;
    regs.ax = 0x7147;
    regs.setDl(drive);
    regs.ptr = buffer;
    Answer a = int21(regs);
    if (answer) *answer = a;
    return a.carry ? errorText(a.ax) : std::string(buffer);
}

// The same question through the older function 47h, whose answer is built of 8.3 names. It fails
// when a folder on the way has no such name, which the tests below expect as errorPathNotFound.
std::string currentShortFolder(uint8_t drive) {
    char buffer[64];
    pc::Regs regs;
    regs.ax = 0x4700;
    regs.setDl(drive);
    regs.si = 0;
    regs.ptr = buffer;
    Answer a = int21(regs);
    return a.carry ? errorText(a.ax) : std::string(buffer);
}

// Adds nothing to DosDriveTest; it gives these tests a suite name of their own.
class DosLongNames : public DosDriveTest {};

// Follows one folder and one file through their whole life, checking each step twice: on the host,
// where names are UTF-8, and through the DOS calls, where é is the single byte 82h.
TEST_F(DosLongNames, LongNamesReachTheHostAsUtf8AndComeBackInDosCharacters) {
    // "Répertoire long\Le café du matin.txt", é being 82h in code page 437.
    ASSERT_FALSE(lc::makeFolder("C:\\R\x82pertoire long").carry);
    // This source is UTF-8, so the literal holds é as two bytes, and the check passes only if the
    // byte 82h was converted and not copied.
    EXPECT_TRUE(std::filesystem::is_directory(host("Répertoire long")));
    uint16_t taken = 0;
    Answer made = lc::openLong("C:\\R\x82pertoire long\\Le caf\x82 du matin.txt", lc::readWrite,
                               lc::createMissing, &taken);
    ASSERT_FALSE(made.carry) << made.ax;
    // 716Ch tells in CX what it did: 1 for opened, 2 for created, 3 for replaced.
    EXPECT_EQ(taken, 2);
    writeBytes(made.ax, "coffee");
    closeFile(made.ax);
    EXPECT_EQ(testing_support::readFile(host("Répertoire long/Le café du matin.txt")), "coffee");

    // Found in any case, É (90h) for é among them; the case given is kept.
    EXPECT_EQ(lc::fileBytes("c:\\R\x90PERTOIRE LONG\\LE CAF\x90 DU MATIN.TXT"), "coffee");
    // The pattern is in capitals and the file in small letters: matching ignores case, but the
    // name comes back as stored.
    EXPECT_EQ(lc::findNames("C:\\R\x82pertoire long\\*.TXT"), (Names{"Le caf\x82 du matin.txt"}));
    EXPECT_EQ(lc::findNames("C:\\r\x82pertoire*"), (Names{"R\x82pertoire long"}));

    // The literal is split after \x81 because b and e are hexadecimal digits too: written in one
    // piece, the escape would swallow them. 8Fh is Å in code page 437, hence NaÅve on the host.
    ASSERT_FALSE(lc::renameLong("C:\\R\x82pertoire long\\le caf\x82 du matin.txt",
                                "C:\\R\x82pertoire long\\Na\x8Fve \x81" "ber.txt").carry);
    EXPECT_EQ(testing_support::readFile(host("Répertoire long/NaÅve über.txt")), "coffee");
    // Another spelling of its own name.
    ASSERT_FALSE(lc::renameLong("C:\\R\x82pertoire long\\Na\x8Fve \x81" "ber.txt",
                                "C:\\R\x82pertoire long\\NA\x8FVE \x81" "BER.txt").carry);
    // The rename before this had a target that, compared without case, was the file itself. It
    // must not be refused as already existing, and the new capitals must be what is stored.
    EXPECT_EQ(lc::findNames("C:\\R\x82pertoire long\\*"), (Names{".", "..", "NA\x8FVE \x81" "BER.txt"}));

    EXPECT_EQ(lc::removeFolder("C:\\R\x82pertoire long").ax, pc::errorAccessDenied);  // not empty
    ASSERT_FALSE(lc::deleteFile("C:\\R\x82pertoire long\\na\x8Fve \x81" "ber.TXT").carry);
    ASSERT_FALSE(lc::removeFolder("C:\\R\x82pertoire long").carry);
    // An empty snapshot shows that the renames left no second copy behind.
    EXPECT_EQ(snapshot(root), "");
}

// Covers the older calls on the same drive: they too convert between code page 437 and UTF-8, but
// list only names that fit 8.3.
TEST_F(DosLongNames, EightThreeNamesWithCodePageLettersAreUtf8OnTheHost) {
    hostFile("CAFÉ.TXT", "host");
    hostFile("Le café du matin.txt", "long");
    hostFile("Привет.txt", "ru");
    // The 8.3 functions see the accented name as its DOS characters, and
    // neither a long name nor one code page 437 cannot spell.
    uint8_t area[64] = {};
    // Function 1Ah sets the area where 4Eh and 4Fh leave what they find; the name starts at byte
    // 30 of it.
    pc::Regs regs;
    regs.ax = 0x1A00;
    regs.ptr = area;
    int21(regs);
    ASSERT_FALSE(dos_calls::pathCall(0x4E00, "C:\\*.*").carry);
    EXPECT_STREQ(reinterpret_cast<char*>(area + 30), "CAF\x90.TXT");
    regs = {};
    regs.ax = 0x4F00;
    // The one entry already found has to be the last, which proves that the long and the Cyrillic
    // names were both passed over.
    EXPECT_TRUE(int21(regs).carry);

    Answer opened = openFile("C:\\caf\x90.txt");
    ASSERT_FALSE(opened.carry);
    EXPECT_EQ(readBytes(opened.ax, 10), "host");
    closeFile(opened.ax);
    Answer made = createFile("C:\\NA\x8FVE.TXT");
    ASSERT_FALSE(made.carry);
    closeFile(made.ax);
    EXPECT_TRUE(std::filesystem::exists(host("NAÅVE.TXT")));
    // 82h is the small é, and the host folder keeps it small: it is not turned into É, 90h.
    EXPECT_FALSE(makeFolder("C:\\\x82T\x82").carry);
    EXPECT_TRUE(std::filesystem::is_directory(host("éTé")));
}

// The name mode stays in force from one call to the next, so every path between nameMode(1) and
// nameMode(0) has to go through lc::utf16, and plain DOS strings may follow only after the switch
// back.
TEST_F(DosLongNames, Utf16NamesKeepEveryCharacterOnTheHost) {
    Answer mode = lc::nameMode(1);
    EXPECT_FALSE(mode.carry);
    EXPECT_EQ(mode.ax, 0);
    ASSERT_FALSE(lc::makeFolder(lc::utf16(u"C:\\Папка")).carry);
    ASSERT_EQ(lc::makeFile(lc::utf16(u"C:\\Папка\\日本語のファイル.txt"), "ja"), 0);
    ASSERT_EQ(lc::makeFile(lc::utf16(u"C:/папка/Σίσυφος.txt"), "el"), 0);  // the folder in small letters
    EXPECT_EQ(testing_support::readFile(host("Папка/日本語のファイル.txt")), "ja");
    EXPECT_EQ(testing_support::readFile(host("Папка/Σίσυφος.txt")), "el");
    // Capital Σ has two small forms, σ within a word and ς at its end. The comparison without case
    // must take both for Σ, or the last letter of this name would not match.
    EXPECT_EQ(lc::fileBytes(lc::utf16(u"C:\\ПАПКА\\ΣΊΣΥΦΟΣ.TXT")), "el");

    // What the calls give stays in DOS characters: '_' for what code page
    // 437 lacks (Σ and σ it has), and the flag that says so.
    EXPECT_EQ(lc::findNames(lc::utf16(u"C:\\папка\\*.txt")), (Names{"\xE4_\xE5_\xED__.txt *", "________.txt *"}));
    // In the listing above, Σ, σ and φ are E4h, E5h and EDh and the other four letters become '_',
    // while the eight Japanese characters give eight of them. The " *" is how lc::findNames shows
    // the conversion flag.
    ASSERT_FALSE(lc::changeFolder(lc::utf16(u"C:\\Папка")).carry);
    // One '_' for each of the five letters of Папка, though it takes ten bytes on the host.
    EXPECT_EQ(currentLongFolder(3), "_____");
    EXPECT_EQ(currentShortFolder(3), errorText(pc::errorPathNotFound));  // it has no 8.3 name
    EXPECT_EQ(lc::fileBytes(lc::utf16(u"日本語のファイル.txt")), "ja");  // relative to it

    // Back in DOS characters, the spelling with '_' opens nothing.
    EXPECT_FALSE(lc::nameMode(0).carry);
    EXPECT_EQ(lc::fileBytes("C:\\_____\\________.txt"), errorText(pc::errorPathNotFound));
    // The current folder is still Папка, so here just the file is missing. Above, the folder
    // itself could not be found, hence the different error.
    EXPECT_EQ(lc::fileBytes("________.txt"), errorText(pc::errorFileNotFound));
    EXPECT_EQ(lc::nameMode(2).ax, pc::errorInvalidFunction);
}

// Each name is tried in three ways: creating a file, opening one and making a folder. The snapshot
// after the loop then catches anything a refused call left on the host.
TEST_F(DosLongNames, NamesDosRefusesAreRefusedAndNothingIsMade) {
    hostFile("Kept.txt", "kept");
    const std::string before = snapshot(root);
    // One refused name with its expected errors. The create column serves for makeFolder as well.
    struct Case {
        bool utf16;
        std::u16string name;  // after "C:\"; DOS characters are the low bytes
        uint16_t create, open;  // the errors of 716Ch creating and only opening it
    };
    // Both are within 255 UTF-16 units but beyond 255 bytes once in UTF-8: 255 x 2 = 510 and 86 x
    // 3 = 258. The byte limit has to be checked apart from the unit limit.
    const std::u16string cyrillic255(255, u'Ж'), cjk86(86, u'語');
    // The errors follow a pattern. A bad last part is "file not found" when opening and "path not
    // found" when creating; a bad part before it is "path not found" for both. Device names are
    // denied whatever extension follows, and half a surrogate pair makes the whole path unusable,
    // so even opening answers "path not found".
    const Case cases[] = {
        {false, u"a\x01z.txt", pc::errorPathNotFound, pc::errorFileNotFound},
        {false, u"a*z", pc::errorPathNotFound, pc::errorFileNotFound},
        {false, u"a?z", pc::errorPathNotFound, pc::errorFileNotFound},
        {false, u"a\"z", pc::errorPathNotFound, pc::errorFileNotFound},
        {false, u"a<z>", pc::errorPathNotFound, pc::errorFileNotFound},
        {false, u"a|z", pc::errorPathNotFound, pc::errorFileNotFound},
        {false, u"a:z", pc::errorPathNotFound, pc::errorFileNotFound},
        {false, u"...", pc::errorPathNotFound, pc::errorFileNotFound},
        {false, u" . .", pc::errorPathNotFound, pc::errorFileNotFound},
        {false, std::u16string(256, u'n'), pc::errorPathNotFound, pc::errorFileNotFound},
        {false, u"a*z\\b.txt", pc::errorPathNotFound, pc::errorPathNotFound},
        {false, u"Kept.txt\\b.txt", pc::errorPathNotFound, pc::errorPathNotFound},
        {false, u"con", pc::errorAccessDenied, pc::errorAccessDenied},
        {false, u"Nul.txt", pc::errorAccessDenied, pc::errorAccessDenied},
        {false, u"lpt9.tar.gz", pc::errorAccessDenied, pc::errorAccessDenied},
        {false, u"COM1 .txt", pc::errorAccessDenied, pc::errorAccessDenied},
        {true, cyrillic255, pc::errorPathNotFound, pc::errorFileNotFound},  // 510 bytes of UTF-8
        {true, cjk86, pc::errorPathNotFound, pc::errorFileNotFound},        // 258 bytes
        {true, u"a\xD800z", pc::errorPathNotFound, pc::errorPathNotFound},  // half a pair
        {true, u"a\xDC00", pc::errorPathNotFound, pc::errorPathNotFound},
        {true, u"a\x7Cz", pc::errorPathNotFound, pc::errorFileNotFound},
        {true, u"AUX.日本", pc::errorAccessDenied, pc::errorAccessDenied},
    };
    for (const Case& c : cases) {
        std::string path;
        if (c.utf16) {
            path = lc::utf16(u"C:\\" + c.name);
        } else {
            path = "C:\\";
            // Keeps the low byte of each unit, so names in the rows without UTF-16 must stay below
            // 100h.
            for (char16_t unit : c.name) path += char(unit);
        }
        SCOPED_TRACE(testing::Message() << (c.utf16 ? "UTF-16 " : "") << c.name.size() << " units");
        // Has to match the way the path was built just above, or the calls would read its bytes in
        // the wrong form.
        lc::nameMode(c.utf16);
        EXPECT_EQ(lc::openLong(path, lc::readWrite, lc::createMissing).ax, c.create);
        EXPECT_EQ(lc::openLong(path, 0, lc::openExisting).ax, c.open);
        EXPECT_EQ(lc::makeFolder(path).ax, c.create);
        lc::nameMode(0);
    }
    EXPECT_EQ(snapshot(root), before);

    // At the limits: 255 units and 255 bytes.
    lc::nameMode(1);
    EXPECT_EQ(lc::makeFile(lc::utf16(u"C:\\" + std::u16string(255, u'n')), "n"), 0);
    // 85 x 3 = 255 bytes, exactly what fits; the 86 characters refused above are the next step up.
    EXPECT_EQ(lc::makeFile(lc::utf16(u"C:\\" + std::u16string(85, u'語')), "j"), 0);
    EXPECT_TRUE(std::filesystem::exists(host(std::string(255, 'n'))));
}

// Dots and spaces at the end are stripped before a name is used, both in making an entry and in
// looking one up, so all these spellings meet at the same host name.
TEST_F(DosLongNames, TrailingDotsAndSpacesAreDropped) {
    // The tail mixes dots and spaces, so stripping must go on until neither is left; removing one
    // run of each would not reach "Notes".
    ASSERT_EQ(lc::makeFile("C:\\Notes. . ", "n"), 0);
    EXPECT_TRUE(std::filesystem::exists(host("Notes")));
    EXPECT_EQ(lc::fileBytes("C:\\NOTES."), "n");
    ASSERT_FALSE(lc::makeFolder("C:\\Folder ").carry);
    EXPECT_FALSE(lc::changeFolder("C:\\folder...").carry);
    EXPECT_EQ(currentLongFolder(0), "folder");  // as given
}

// A listed name with '_' for what DOS cannot spell leads back to nothing,
// never to another entry: where one is really spelt so, the other is not
// listed. Names that end in a dot, hold a character long names may not,
// or are no UTF-8 are spelt so too; device names are not listed.
TEST_F(DosLongNames, SpellingsThatStandInLeadToNoOtherEntry) {
    // Six letters that code page 437 lacks, so this name would be listed as "______.txt". That
    // equals the next file's name apart from case, and so it stays out of the first listing.
    hostFile("Sub/Привет.txt", "ru");
    hostFile("Sub/______.TXT", "plain");
    // α is E0h in code page 437 while β and γ become '_', which gives \xE0__ in the listing.
    hostFile("Sub/αβγ.txt", "el");
    // On the host a backslash is an ordinary character of a name; as a DOS path the same text
    // would mean file b.txt in folder a.
    hostFile("Sub/a\\b.txt", "backslash");
    hostFile("Sub/a:b", "colon");
    hostFile("Sub/trail.", "dot");
    // A lone FFh is not valid UTF-8, and is shown as one '_'.
    hostFile("Sub/bad\xFF.txt", "bytes");
    hostFile("Sub/con.txt", "device");
    EXPECT_EQ(lc::findNames("C:\\SUB\\*"), (Names{".", "..", "______.TXT", "a_b *", "a_b.txt *", "bad_.txt *",
                                                   "trail_ *", "\xE0__.txt *"}));
    for (const char* spelled : {"C:\\SUB\\a_b", "C:\\SUB\\a_b.txt", "C:\\SUB\\bad_.txt", "C:\\SUB\\trail_",
                                "C:\\SUB\\\xE0__.txt"}) {
        EXPECT_EQ(lc::fileBytes(spelled), errorText(pc::errorFileNotFound)) << spelled;
    }
    EXPECT_EQ(lc::fileBytes("C:\\SUB\\______.txt"), "plain");
    // The dot is stripped from the path before the lookup, so the host's "trail." cannot be
    // reached by its own spelling.
    EXPECT_EQ(lc::fileBytes("C:\\SUB\\trail."), errorText(pc::errorFileNotFound));  // is "trail"
    // With the real "______.TXT" gone, the spelling of the Cyrillic name no longer clashes with an
    // entry, but it still must not open, rename or delete anything.
    std::filesystem::remove(host("Sub/______.TXT"));
    // Matched against the name itself, and listed now.
    EXPECT_EQ(lc::findNames("C:\\SUB\\_*"), (Names{errorText(pc::errorNoMoreFiles)}));
    // The order follows the host's names and not the spellings shown: '_' sorts before 'a', yet
    // the entry listed as "______.txt" comes last because its real name starts with П.
    EXPECT_EQ(lc::findNames("C:\\SUB\\*.txt"), (Names{"a_b.txt *", "bad_.txt *", "\xE0__.txt *", "______.txt *"}));
    EXPECT_EQ(lc::fileBytes("C:\\SUB\\______.txt"), errorText(pc::errorFileNotFound));
    EXPECT_EQ(lc::renameLong("C:\\SUB\\______.txt", "C:\\SUB\\x.txt").ax, pc::errorFileNotFound);
    EXPECT_EQ(lc::deleteFile("C:\\SUB\\______.txt").ax, pc::errorFileNotFound);
    EXPECT_TRUE(std::filesystem::exists(host("Sub/Привет.txt")));
}

// Tries to leave the drive's folder by ".." and by links, relative and absolute, with each kind of
// call. Both the outside folder and the drive must look the same afterwards.
TEST_F(DosLongNames, NothingOutsideTheDrivesFolderIsReached) {
    hostFile("Inside/File one.txt", "inside");
    hostLink("Link out", "../outside");
    hostLink("Link in", "Inside");
    hostLink("Leak.txt", "../outside/secret.txt");
    // A link as the last part of a path: creating through it would write made.txt into the outside
    // folder, so the create call must not follow it.
    hostLink("Made out.txt", "../outside/made.txt");
    hostLink("Absolute", outside);
    // Two steps up from Inside: the first reaches the drive's folder, the second its parent, where
    // "outside" lies. A check for ".." in the DOS path alone would miss this.
    hostLink("Inside/Up twice", "../..");
    // Taken once all the links exist, so that the comparison at the end sees changes by the DOS
    // calls alone.
    const std::string outsideBefore = snapshot(outside), rootBefore = snapshot(root);
    // One attempt: the call to make, the path to give it and the error it must answer. Paths are
    // written as UTF-16 in both modes and narrowed in the loop when the mode is DOS characters.
    struct Case {
        bool utf16;
        const char16_t* path;
        enum { open, create, folder, change, remove, del, find, rename, attributes } call;
        uint16_t error;
    };
    // A way out in the middle of a path is "path not found". As the last part, a link that leads
    // out counts as a missing file for opening, deleting and attributes, but creating a file or
    // folder over it is denied. "Link in" stays inside, yet removing it as a folder is denied too.
    const Case cases[] = {
        {false, u"C:\\..\\outside\\secret.txt", Case::open, pc::errorPathNotFound},
        {true, u"C:\\..\\outside\\secret.txt", Case::open, pc::errorPathNotFound},
        {true, u"C:\\Inside\\..\\..\\outside\\secret.txt", Case::open, pc::errorPathNotFound},
        {false, u"C:\\Link out\\secret.txt", Case::open, pc::errorPathNotFound},
        {true, u"C:\\Absolute\\secret.txt", Case::open, pc::errorPathNotFound},
        {false, u"C:\\Inside\\Up twice\\outside\\secret.txt", Case::open, pc::errorPathNotFound},
        {false, u"C:\\Leak.txt", Case::open, pc::errorFileNotFound},
        {false, u"C:\\Made out.txt", Case::create, pc::errorAccessDenied},
        {false, u"C:\\Link out\\new.txt", Case::create, pc::errorPathNotFound},
        {true, u"C:\\Link out\\New folder", Case::folder, pc::errorPathNotFound},
        {false, u"C:\\Made out.txt", Case::folder, pc::errorAccessDenied},
        {false, u"C:\\Link out", Case::change, pc::errorPathNotFound},
        {false, u"C:\\..", Case::change, pc::errorPathNotFound},
        {false, u"C:\\Link out", Case::remove, pc::errorPathNotFound},
        {false, u"C:\\Link in", Case::remove, pc::errorAccessDenied},
        {false, u"C:\\Link out\\secret.txt", Case::del, pc::errorPathNotFound},
        {false, u"C:\\Leak.txt", Case::del, pc::errorFileNotFound},
        {false, u"C:\\Link out\\*", Case::find, pc::errorPathNotFound},
        {true, u"C:\\..\\*", Case::find, pc::errorPathNotFound},
        {false, u"C:\\Leak.txt", Case::attributes, pc::errorFileNotFound},
        {false, u"C:\\Inside\\File one.txt", Case::rename, pc::errorPathNotFound},  // to ..\outside
    };
    for (const Case& c : cases) {
        std::string path;
        if (c.utf16) {
            path = lc::utf16(c.path);
        } else {
            for (const char16_t* p = c.path; *p; ++p) path += char(*p);
        }
        // The row number comes from the address of c within the table, which works because c is a
        // reference; a copy would have an address elsewhere.
        SCOPED_TRACE(testing::Message() << "case " << (&c - cases));
        lc::nameMode(c.utf16);
        Answer a{};
        switch (c.call) {
        case Case::open: a = lc::openLong(path, 0, lc::openExisting); break;
        // Both flags are given, so a call that followed the link would either create the target or
        // empty it, and the snapshot of the outside folder would show it.
        case Case::create: a = lc::openLong(path, lc::readWrite, lc::createMissing | lc::cutExisting); break;
        case Case::folder: a = lc::makeFolder(path); break;
        case Case::change: a = lc::changeFolder(path); break;
        case Case::remove: a = lc::removeFolder(path); break;
        case Case::del: a = lc::deleteFile(path); break;
        case Case::find: {
            lc::FindData data;
            uint16_t handle, conversion;
            a = lc::findFirst(path, data, handle, conversion);
            break;
        }
        // The target is a plain DOS string, so a rename row must have utf16 false; a row in UTF-16
        // would need its target converted too.
        case Case::rename: a = lc::renameLong(path, "C:\\..\\outside\\moved.txt"); break;
        case Case::attributes: a = lc::setAttributes(path, 0x01); break;
        }
        lc::nameMode(0);
        EXPECT_TRUE(a.carry);
        EXPECT_EQ(a.ax, c.error);
    }
    EXPECT_EQ(snapshot(outside), outsideBefore);
    EXPECT_EQ(snapshot(root), rootBefore);

    // Links that stay inside lead where they point; deleting one removes
    // the link.
    EXPECT_EQ(lc::fileBytes("C:\\Link in\\file ONE.txt"), "inside");
    // "Link out" and "Leak.txt" fit the pattern as well, but links that lead outside are not
    // listed.
    EXPECT_EQ(lc::findNames("C:\\L*"), (Names{"Link in"}));
}

// Walks one search record by record, checking the fields of the find data, then the end of the
// search, its handle, and the filters on attributes and pattern.
TEST_F(DosLongNames, FindDataRecord) {
    hostFile("Data/Big file.bin", "");
    // More than 32 bits of size, so both halves of the field are tested: the high one is 1 and the
    // low one 1073741831.
    std::filesystem::resize_file(host("Data/Big file.bin"), (5ull << 30) + 7);
    hostFile("Data/Read only.txt", "r");
    chmod(host("Data/Read only.txt").c_str(), 0444);
    hostFolder("Data/Inner folder");
    // 2001-02-03 04:05:06.5 UTC.
    const timespec when[2] = {{981173106, 500000000}, {981173106, 500000000}};
    ASSERT_EQ(utimensat(AT_FDCWD, host("Data/Big file.bin").c_str(), when, 0), 0);

    lc::FindData data;
    // Filled with a byte that is not zero, so that a field the call fails to write does not pass
    // for an empty one.
    std::memset(data.bytes, 0xEE, sizeof data.bytes);
    uint16_t handle = 0, conversion = 0;
    ASSERT_FALSE(lc::findFirst("C:\\DATA\\*", data, handle, conversion).carry);
    EXPECT_EQ(data.name(), ".");
    EXPECT_EQ(data.attributes(), 0x10u);
    ASSERT_FALSE(lc::findNext(handle, data, conversion).carry);
    EXPECT_EQ(data.name(), "..");
    ASSERT_FALSE(lc::findNext(handle, data, conversion).carry);
    EXPECT_EQ(data.name(), "Big file.bin");
    EXPECT_EQ(data.shortName(), "");
    EXPECT_EQ(data.attributes(), 0x20u);
    EXPECT_EQ(data.size(), (5ull << 30) + 7);
    // The time counts units of 100 nanoseconds from 1601, which is 11644473600 seconds before the
    // host's 1970; the half second adds 5000000 units.
    EXPECT_EQ(data.written(), (981173106ull + 11644473600ull) * 10000000ull + 5000000ull);
    EXPECT_EQ(data.le64(0x04), data.written());  // no creation time of its own
    EXPECT_EQ(conversion, 0);
    ASSERT_FALSE(lc::findNext(handle, data, conversion).carry);
    EXPECT_EQ(data.name(), "Inner folder");
    EXPECT_EQ(data.attributes(), 0x10u);
    ASSERT_FALSE(lc::findNext(handle, data, conversion, 1).carry);
    EXPECT_EQ(data.name(), "Read only.txt");
    // 20h, the archive bit of a file, with 01h for read-only, which comes from the host's mode
    // 0444.
    EXPECT_EQ(data.attributes(), 0x21u);
    // Date format 1: DOS time in the low word and date in the high word.
    struct stat st;
    ASSERT_EQ(stat(host("Data/Read only.txt").c_str(), &st), 0);
    struct tm local;
    localtime_r(&st.st_mtime, &local);
    // Packed from local time. Seconds are halved to fit five bits, tm_year counts from 1900 and
    // DOS from 1980, and tm_mon starts at 0. For example, 2001-02-03 04:05:06 gives 2A43h for the
    // date and 20A3h for the time.
    uint32_t dos = uint32_t((local.tm_hour << 11) | (local.tm_min << 5) | (local.tm_sec / 2)) |
                   (uint32_t(((local.tm_year - 80) << 9) | ((local.tm_mon + 1) << 5) | local.tm_mday) << 16);
    // Compares all eight bytes, so the upper four must be zero in this format.
    EXPECT_EQ(data.le64(0x14), dos);
    // The name starts at 2Ch and "Read only.txt" has 13 characters, so this is the byte just after
    // it.
    EXPECT_EQ(data.bytes[0x2C + 13], 0);  // the name ends
    EXPECT_EQ(lc::findNext(handle, data, conversion).ax, pc::errorNoMoreFiles);
    // A search that has run out keeps its handle and repeats its answer; it is findClose that
    // makes the handle invalid.
    EXPECT_EQ(lc::findNext(handle, data, conversion).ax, pc::errorNoMoreFiles);
    EXPECT_FALSE(lc::findClose(handle).carry);
    EXPECT_EQ(lc::findNext(handle, data, conversion).ax, pc::errorInvalidHandle);
    EXPECT_EQ(lc::findClose(handle).ax, pc::errorInvalidHandle);

    // CL: the attributes allowed (folders only when asked); CH: those
    // required. The pattern is matched against the whole long name.
    EXPECT_EQ(lc::findNames("C:\\DATA\\*", 0x0000), (Names{"Big file.bin", "Read only.txt"}));
    // 10h in both halves: folders are allowed and also required, so the files drop out.
    EXPECT_EQ(lc::findNames("C:\\DATA\\*", 0x1010), (Names{".", "..", "Inner folder"}));
    EXPECT_EQ(lc::findNames("C:\\DATA\\*", 0x0100), (Names{"Read only.txt"}));
    // "Inner folder" has no dot and still matches ".*", as if it ended in one. "Big file.bin" gets
    // no such extra dot, so "*.bin.*" below finds nothing.
    EXPECT_EQ(lc::findNames("C:\\DATA\\*E*.*"), (Names{"Big file.bin", "Inner folder", "Read only.txt"}));
    EXPECT_EQ(lc::findNames("C:\\DATA\\big?file.BIN"), (Names{"Big file.bin"}));
    EXPECT_EQ(lc::findNames("C:\\DATA\\*.bin.*"), (Names{errorText(pc::errorNoMoreFiles)}));
    EXPECT_EQ(lc::findNames("C:\\DATA\\"), (Names{errorText(pc::errorPathNotFound)}));
    EXPECT_EQ(lc::findNames("C:\\DATA\\a<b"), (Names{errorText(pc::errorFileNotFound)}));
    EXPECT_EQ(lc::findNames("C:\\MISSING\\*"), (Names{errorText(pc::errorPathNotFound)}));
}

// Read-only is kept in the host's write permissions, while archive and folder are derived from
// what the entry is. The test sets and clears attributes and compares them with the host's
// permissions.
TEST_F(DosLongNames, AttributesByPath) {
    hostFile("A file.txt", "a");
    hostFolder("A folder");
    // Permissions belong to the file and not to a name, so making one name read-only would change
    // the other as well; the call is refused while both exist.
    ASSERT_EQ(::link(host("A file.txt").c_str(), host("Second name.txt").c_str()), 0);
    uint16_t cx = 0;
    ASSERT_FALSE(lc::attributes("C:\\A FILE.TXT", cx).carry);
    EXPECT_EQ(cx, 0x20);
    ASSERT_FALSE(lc::attributes("C:\\a folder", cx).carry);
    EXPECT_EQ(cx, 0x10);
    ASSERT_FALSE(lc::attributes("C:\\", cx).carry);
    EXPECT_EQ(cx, 0x10);
    EXPECT_EQ(lc::setAttributes("C:\\A file.txt", 0x01).ax, pc::errorAccessDenied);  // bytes shared
    std::filesystem::remove(host("Second name.txt"));
    // 27h asks for archive, system, hidden and read-only. The call succeeds, but reading back
    // gives 21h: hidden and system are not kept.
    ASSERT_FALSE(lc::setAttributes("C:\\A file.txt", 0x27).carry);
    EXPECT_EQ(std::filesystem::status(host("A file.txt")).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::group_read |
                  std::filesystem::perms::others_read);
    ASSERT_FALSE(lc::attributes("C:\\A file.txt", cx).carry);
    EXPECT_EQ(cx, 0x21);
    EXPECT_EQ(lc::openLong("C:\\A file.txt", lc::readWrite, lc::openExisting).ax, pc::errorAccessDenied);
    ASSERT_FALSE(lc::setAttributes("C:\\A file.txt", 0x20).carry);
    ASSERT_FALSE(lc::attributes("C:\\A file.txt", cx).carry);
    EXPECT_EQ(cx, 0x20);
    EXPECT_EQ(lc::setAttributes("C:\\A file.txt", 0x10).ax, pc::errorAccessDenied);
    EXPECT_EQ(lc::setAttributes("C:\\", 0x00).ax, pc::errorAccessDenied);
    EXPECT_FALSE(lc::setAttributes("C:\\A folder", 0x01).carry);
    // The call is accepted for a folder, but its host permissions stay writable; without them
    // nothing could be created or removed inside.
    EXPECT_NE(std::filesystem::status(host("A folder")).permissions() & std::filesystem::perms::owner_write,
              std::filesystem::perms::none);
}

// The current folder is state that each later relative path depends on, so the order of the steps
// matters. It goes down two levels, back up, then to the root, and ends at the longest path 7147h
// can return.
TEST_F(DosLongNames, CurrentFoldersAndRemovingFolders) {
    ASSERT_FALSE(lc::makeFolder("C:\\Long folder").carry);
    ASSERT_FALSE(lc::makeFolder("C:\\Long folder\\Deeper one").carry);
    ASSERT_FALSE(lc::changeFolder("c:\\long FOLDER\\deeper one").carry);
    // As given, the way DOS 7 keeps it.
    EXPECT_EQ(currentLongFolder(0), "long FOLDER\\deeper one");
    EXPECT_EQ(currentLongFolder(3), "long FOLDER\\deeper one");
    ASSERT_EQ(lc::makeFile("Here.txt", "here"), 0);
    EXPECT_EQ(testing_support::readFile(host("Long folder/Deeper one/Here.txt")), "here");
    EXPECT_EQ(lc::fileBytes("..\\Deeper one\\here.txt"), "here");
    ASSERT_FALSE(lc::deleteFile("Here.txt").carry);
    EXPECT_EQ(lc::removeFolder("C:\\Long folder\\Deeper one").ax, pc::errorCurrentFolder);
    // "." names the current folder too, but is refused with another error than its full path.
    EXPECT_EQ(lc::removeFolder(".").ax, pc::errorAccessDenied);
    ASSERT_FALSE(lc::changeFolder("..").carry);
    EXPECT_EQ(currentLongFolder(0), "long FOLDER");
    ASSERT_FALSE(lc::removeFolder("Deeper one").carry);
    EXPECT_FALSE(std::filesystem::exists(host("Long folder/Deeper one")));
    EXPECT_EQ(lc::removeFolder("Deeper one").ax, pc::errorPathNotFound);

    // 3Bh and 47h go on with 8.3 names below a long one, and 47h says
    // when it cannot spell the way there.
    hostFolder("Long folder/SUB");
    EXPECT_FALSE(changeFolder("SUB").carry);
    EXPECT_EQ(currentLongFolder(0), "long FOLDER\\SUB");
    EXPECT_EQ(currentShortFolder(0), errorText(pc::errorPathNotFound));
    // The dot after "folder" is dropped in the middle of a path too, ".." then leads to the root,
    // and the last backslash is ignored.
    ASSERT_FALSE(lc::changeFolder("C:\\long folder.\\..\\").carry);
    EXPECT_EQ(currentShortFolder(0), "");
    // 7147h's buffer holds 259 characters and the NUL.
    ASSERT_FALSE(lc::makeFolder("C:\\" + std::string(200, 'd')).carry);
    ASSERT_FALSE(lc::changeFolder("C:\\" + std::string(200, 'd')).carry);
    ASSERT_FALSE(lc::makeFolder(std::string(59, 'e')).carry);
    ASSERT_FALSE(lc::makeFolder(std::string(58, 'e')).carry);
    // 200 + 1 + 59 = 260 characters would not fit the buffer, although the folder exists. The
    // refusal leaves the current folder as it was, so the next relative change to 58 letters
    // starts from the same place and gives 259.
    EXPECT_EQ(lc::changeFolder(std::string(59, 'e')).ax, pc::errorPathNotFound);
    ASSERT_FALSE(lc::changeFolder(std::string(58, 'e')).carry);
    EXPECT_EQ(currentLongFolder(0).size(), 259u);
}

// Function 71A0h takes the root's path, and a buffer with its size in CX for the file system's
// name, and answers in the same registers.
TEST_F(DosLongNames, VolumeInformation) {
    char system[16];
    // Filled with 'x' so that the string comparison fails if the call leaves out the NUL.
    std::memset(system, 'x', sizeof system);
    pc::Regs regs;
    regs.ax = 0x71A0;
    regs.cx = sizeof system;
    regs.ptr = const_cast<char*>("c:\\");
    regs.esPtr = system;
    ASSERT_FALSE(int21(regs).carry);
    // Bit 14 is long names, bit 1 that case is kept and bit 0 that searches heed case; the last
    // must be clear.
    EXPECT_EQ(regs.bx & 0x4003, 0x4002);  // long names, cases kept, searched in any case
    EXPECT_EQ(regs.cx, 255);
    EXPECT_EQ(regs.dx, 260);
    EXPECT_STREQ(system, "FAT32");
    // A drive without its backslash, a folder below the root, and a drive that is not mapped: each
    // is refused.
    for (const char* bad : {"C:", "C:\\SUB", "Q:\\"}) {
        pc::Regs again;
        again.ax = 0x71A0;
        again.ptr = const_cast<char*>(bad);
        again.esPtr = system;
        EXPECT_TRUE(int21(again).carry) << bad;
    }
}

// A drive given as ",short" is a drive of a DOS without long names: every
// long-name call on it answers 7100h, whatever the name mode, and the
// 8.3 functions work as on any drive.
TEST_F(DosLongNames, ShortDrivesAnswerAsADosWithoutLongNames) {
    std::filesystem::create_directories(work + "/s/Long folder");
    testing_support::writeFile(work + "/s/FILE.TXT", "short");
    mapDrive("S=" + work + "/s,short,size=1M");
    const std::string before = snapshot(work + "/s");
    for (bool utf16 : {false, true}) {
        lc::nameMode(utf16);
        // Gives the same path in the form the current mode expects; narrowing to one byte is
        // enough because these paths are plain ASCII.
        auto path = [&](const char16_t* text) {
            if (utf16) return lc::utf16(text);
            std::string bytes;
            for (const char16_t* p = text; *p; ++p) bytes += char(*p);
            return bytes;
        };
        lc::FindData data;
        uint16_t handle, conversion, cx;
        // The list is evaluated from first to last, so the calls run in this order. Several would
        // change the folder if they were carried out, which the snapshot below would show.
        const Answer answers[] = {
            lc::openLong(path(u"S:\\FILE.TXT"), 0, lc::openExisting),
            lc::openLong(path(u"S:\\New long name.txt"), lc::readWrite, lc::createMissing),
            lc::makeFolder(path(u"S:\\NEW")),
            lc::removeFolder(path(u"S:\\Long folder")),
            lc::changeFolder(path(u"S:\\Long folder")),
            lc::deleteFile(path(u"S:\\FILE.TXT")),
            lc::attributes(path(u"S:\\FILE.TXT"), cx),
            lc::findFirst(path(u"S:\\*"), data, handle, conversion),
            lc::renameLong(path(u"S:\\FILE.TXT"), path(u"S:\\Other name.txt")),
        };
        for (const Answer& a : answers) {
            EXPECT_TRUE(a.carry) << (&a - answers);
            EXPECT_EQ(a.ax, 0x7100) << (&a - answers);
        }
    }
    lc::nameMode(0);
    EXPECT_EQ(currentLongFolder(19), errorText(0x7100));
    pc::Regs regs;
    regs.ax = 0x71A0;
    regs.ptr = const_cast<char*>("S:\\");
    EXPECT_EQ(int21(regs).ax, 0x7100);
    EXPECT_EQ(snapshot(work + "/s"), before);

    Answer opened = openFile("S:\\FILE.TXT", 2);
    ASSERT_FALSE(opened.carry);
    int64_t offset = 0;
    // The refusal also holds for a call that takes a handle and no path. The handle stays usable,
    // and the read after it still starts at the first byte.
    EXPECT_EQ(lc::seekLong(opened.ax, 0, offset).ax, 0x7100);
    EXPECT_EQ(readBytes(opened.ax, 10), "short");
    closeFile(opened.ax);
    // The long-name drive beside it still has them.
    EXPECT_EQ(lc::makeFile("C:\\Long name.txt", "long"), 0);
}

}  // namespace
