// DOS paths on the host: names as FAT takes them, and nothing outside the
// mapped folder reachable by any path.
#include <gtest/gtest.h>

#include "dos_calls.h"
#include "pc/dos_errors.h"

using namespace dos_calls;

namespace {

std::string contentOf(const Answer& opened) {
    if (opened.carry) return "<error " + std::to_string(opened.ax) + ">";
    std::string bytes = readBytes(opened.ax, 100);
    closeFile(opened.ax);
    return bytes;
}

class DosPaths : public DosDriveTest {
protected:
    void SetUp() override {
        DosDriveTest::SetUp();
        hostFile("readme.txt", "readme");
        hostFile("Mixed.Txt", "mixed");
        hostFile("Sub/inner.txt", "inner");
        hostFile("LongFileName.txt", "long");
        hostLink("OUT", "../outside");
        hostLink("ABS", outside);
        hostLink("UPUP", "Sub/../../outside");
        hostLink("LEAK.TXT", "../outside/secret.txt");
        hostLink("NEWLINK.TXT", "../outside/created.txt");
        hostLink("LOOP", "LOOP");
        hostLink("IN.TXT", "Sub/inner.txt");
        hostLink("INDIR", "Sub");
        hostLink("Sub/BACK", "..");
    }
};

TEST_F(DosPaths, RefusesEverythingThatLeavesOrDosRefuses) {
    enum Call { openCall, createCall, folderCall, removeCall, changeCall };
    struct Case {
        Call call;
        std::string path;
        uint16_t error;
    };
    const Case cases[] = {
        // ".." at a root, host paths, links leading out: like a missing path.
        {openCall, "C:\\..\\OUTSIDE\\SECRET.TXT", pc::errorPathNotFound},
        {openCall, "..\\OUTSIDE\\SECRET.TXT", pc::errorPathNotFound},
        {openCall, "C:\\SUB\\..\\..\\OUTSIDE\\SECRET.TXT", pc::errorPathNotFound},
        {openCall, "C:" + outside + "/secret.txt", pc::errorPathNotFound},
        {openCall, "C:\\OUT\\SECRET.TXT", pc::errorPathNotFound},
        {openCall, "C:\\ABS\\SECRET.TXT", pc::errorPathNotFound},
        {openCall, "C:\\UPUP\\SECRET.TXT", pc::errorPathNotFound},
        {openCall, "C:\\LEAK.TXT", pc::errorFileNotFound},
        {openCall, "C:\\LOOP", pc::errorFileNotFound},
        {createCall, "C:\\LEAK.TXT", pc::errorAccessDenied},
        {createCall, "C:\\NEWLINK.TXT", pc::errorAccessDenied},
        {createCall, "C:\\OUT\\NEW.TXT", pc::errorPathNotFound},
        {removeCall, "C:\\LEAK.TXT", pc::errorFileNotFound},
        {removeCall, "C:\\OUT\\SECRET.TXT", pc::errorPathNotFound},
        {folderCall, "C:\\OUT\\NEW", pc::errorPathNotFound},
        {folderCall, "C:\\NEWLINK.TXT", pc::errorAccessDenied},
        {changeCall, "C:\\OUT", pc::errorPathNotFound},
        {changeCall, "C:\\..", pc::errorPathNotFound},
        // Device names, in any folder and with any extension.
        {createCall, "C:\\CON", pc::errorAccessDenied},
        {createCall, "C:\\nul.txt", pc::errorAccessDenied},
        {folderCall, "C:\\LPT1", pc::errorAccessDenied},
        {openCall, "C:\\SUB\\CLOCK$", pc::errorAccessDenied},
        {removeCall, "C:\\AUX", pc::errorAccessDenied},
        {openCall, "C:\\COM1\\X.TXT", pc::errorPathNotFound},
        // Characters outside the 8.3 set and names too long for it.
        {createCall, "C:\\A*B.TXT", pc::errorPathNotFound},
        {createCall, "C:\\A+B", pc::errorPathNotFound},
        {createCall, "C:\\A B.TXT", pc::errorPathNotFound},
        {createCall, "C:\\TOOLONGNAME.TXT", pc::errorPathNotFound},
        {createCall, "C:\\NAME.TEXT", pc::errorPathNotFound},
        {createCall, "C:\\A.B.C", pc::errorPathNotFound},
        {createCall, "C:\\.TXT", pc::errorPathNotFound},
        {createCall, "C:\\BAD<\\X.TXT", pc::errorPathNotFound},
        {createCall, "C:\\\\X.TXT", pc::errorPathNotFound},
        {createCall, "C:\\SUB\\", pc::errorPathNotFound},
        {folderCall, "C:\\WHAT?", pc::errorPathNotFound},
        {openCall, "C:\\LONGFILENAME.TXT", pc::errorFileNotFound},
        {openCall, "C:\\LONGFI~1.TXT", pc::errorFileNotFound},
        {openCall, "C:\\NO|PE", pc::errorFileNotFound},
        // Existing names that are not what the call wants.
        {openCall, "C:\\SUB", pc::errorAccessDenied},
        {createCall, "C:\\SUB", pc::errorAccessDenied},
        {folderCall, "C:\\README.TXT", pc::errorAccessDenied},
        {removeCall, "C:\\SUB", pc::errorAccessDenied},
        {removeCall, "C:\\MISSING.TXT", pc::errorFileNotFound},
        {changeCall, "C:\\README.TXT", pc::errorPathNotFound},
    };
    std::string outsideBefore = snapshot(outside);
    std::string rootBefore = snapshot(root);
    for (const Case& c : cases) {
        Answer a{};
        switch (c.call) {
        case openCall: a = openFile(c.path); break;
        case createCall: a = createFile(c.path); break;
        case folderCall: a = makeFolder(c.path); break;
        case removeCall: a = deleteFile(c.path); break;
        case changeCall: a = changeFolder(c.path); break;
        }
        EXPECT_TRUE(a.carry) << c.path;
        EXPECT_EQ(a.ax, c.error) << c.path;
    }
    EXPECT_EQ(snapshot(outside), outsideBefore);
    EXPECT_EQ(snapshot(root), rootBefore);
    EXPECT_FALSE(std::filesystem::exists(outside + "/created.txt"));
}

TEST_F(DosPaths, LinksThatStayInsideAreFollowed) {
    EXPECT_EQ(contentOf(openFile("C:\\IN.TXT")), "inner");
    EXPECT_EQ(contentOf(openFile("C:\\INDIR\\INNER.TXT")), "inner");
    EXPECT_EQ(contentOf(openFile("C:\\SUB\\BACK\\README.TXT")), "readme");

    Answer made = createFile("C:\\INDIR\\MADE.TXT");
    ASSERT_FALSE(made.carry);
    closeFile(made.ax);
    EXPECT_TRUE(std::filesystem::exists(host("Sub/MADE.TXT")));

    // Deleting a link removes the link, not its target.
    EXPECT_FALSE(deleteFile("C:\\IN.TXT").carry);
    EXPECT_FALSE(std::filesystem::is_symlink(host("IN.TXT")));
    EXPECT_EQ(testing_support::readFile(host("Sub/inner.txt")), "inner");
}

TEST_F(DosPaths, NamesAreFoundInAnyCaseAndMadeInUpperCase) {
    EXPECT_EQ(contentOf(openFile("c:\\README.TXT")), "readme");
    EXPECT_EQ(contentOf(openFile("C:/mixed.txt")), "mixed");
    EXPECT_EQ(contentOf(openFile("C:\\sub\\.\\INNER.txt")), "inner");

    Answer made = createFile("c:\\new.txt");
    ASSERT_FALSE(made.carry);
    closeFile(made.ax);
    EXPECT_TRUE(std::filesystem::exists(host("NEW.TXT")));
    EXPECT_FALSE(makeFolder("c:\\sub\\newdir").carry);
    EXPECT_TRUE(std::filesystem::is_directory(host("Sub/NEWDIR")));
    Answer noExtension = createFile("C:\\plain.");
    ASSERT_FALSE(noExtension.carry);
    closeFile(noExtension.ax);
    EXPECT_TRUE(std::filesystem::exists(host("PLAIN")));

    // Creating an existing file in another case truncates that file.
    Answer again = createFile("C:\\README.TXT");
    ASSERT_FALSE(again.carry);
    closeFile(again.ax);
    EXPECT_EQ(testing_support::readFile(host("readme.txt")), "");
    EXPECT_FALSE(std::filesystem::exists(host("README.TXT")));

    // Of two host spellings of one DOS name, the upper-case one is DOS's.
    hostFile("dup.txt", "lower");
    hostFile("DUP.TXT", "upper");
    EXPECT_EQ(contentOf(openFile("C:\\Dup.Txt")), "upper");
}

TEST_F(DosPaths, SpellingsFollowChangesToTheFolder) {
    hostFile("Two/Readme.txt", "first");
    hostFile("Two/readme.txt", "second");
    EXPECT_EQ(contentOf(openFile("C:\\TWO\\README.TXT")), "first");
    EXPECT_EQ(openFile("C:\\TWO\\LATER").ax, pc::errorFileNotFound);

    // Made by the host meanwhile (a folder, so that the change shows in
    // the link count whatever the clock's grain).
    hostFolder("Two/later");
    EXPECT_FALSE(changeFolder("C:\\TWO\\LATER").carry);
    EXPECT_FALSE(changeFolder("C:\\").carry);

    // Files made through DOS keep what is known; removing one spelling
    // brings out the other.
    for (const char* name : {"C:\\TWO\\A.TXT", "C:\\TWO\\B.TXT"}) {
        Answer made = createFile(name);
        ASSERT_FALSE(made.carry);
        closeFile(made.ax);
    }
    EXPECT_EQ(contentOf(openFile("C:\\TWO\\README.TXT")), "first");
    EXPECT_FALSE(deleteFile("C:\\TWO\\README.TXT").carry);
    EXPECT_FALSE(std::filesystem::exists(host("Two/Readme.txt")));
    EXPECT_EQ(contentOf(openFile("C:\\TWO\\README.TXT")), "second");
    EXPECT_FALSE(deleteFile("C:\\TWO\\README.TXT").carry);
    EXPECT_EQ(openFile("C:\\TWO\\README.TXT").ax, pc::errorFileNotFound);
}

}  // namespace

namespace {

// Calls in one folder take the folder reached by the call before: what
// they make, remove and make again there, and what the host changes on
// the way to it, is seen at the next call.
TEST_F(DosPaths, TheFolderReachedLastIsTakenAgainOnlyWhileItIsThere) {
    hostFolder("Sub/Deep");
    auto make = [&](const std::string& path, const std::string& bytes) {
        Answer made = createFile(path);
        if (made.carry) return made.ax;
        writeBytes(made.ax, bytes);
        closeFile(made.ax);
        return uint16_t(0);
    };
    ASSERT_EQ(make("C:\\SUB\\DEEP\\A.TXT", "one"), 0);
    EXPECT_FALSE(deleteFile("c:\\sub\\deep\\a.txt").carry);
    EXPECT_EQ(openFile("C:\\SUB\\DEEP\\A.TXT").ax, pc::errorFileNotFound);
    ASSERT_EQ(make("C:\\SUB\\DEEP\\A.TXT", "two"), 0);
    EXPECT_EQ(contentOf(openFile("C:\\Sub\\Deep\\a.TXT")), "two");

    // Moved away by the host and a new folder of that name made: calls
    // go to the new one, the moved one is found by its new name.
    std::filesystem::rename(host("Sub/Deep"), host("Sub/Moved"));
    hostFolder("Sub/Deep");
    ASSERT_EQ(make("C:\\SUB\\DEEP\\C.TXT", "new"), 0);
    EXPECT_EQ(testing_support::readFile(host("Sub/Deep/C.TXT")), "new");
    EXPECT_FALSE(std::filesystem::exists(host("Sub/Moved/C.TXT")));
    EXPECT_EQ(openFile("C:\\SUB\\DEEP\\A.TXT").ax, pc::errorFileNotFound);
    EXPECT_EQ(contentOf(openFile("C:\\SUB\\MOVED\\A.TXT")), "two");

    // Renamed by the host with nothing in its place: the path is gone.
    EXPECT_EQ(contentOf(openFile("C:\\SUB\\DEEP\\C.TXT")), "new");
    std::filesystem::rename(host("Sub/Deep"), host("Sub/Gone"));
    EXPECT_EQ(openFile("C:\\SUB\\DEEP\\C.TXT").ax, pc::errorPathNotFound);
    EXPECT_EQ(createFile("C:\\SUB\\DEEP\\B.TXT").ax, pc::errorPathNotFound);
    EXPECT_FALSE(std::filesystem::exists(host("Sub/Gone/B.TXT")));
    hostFolder("Sub/Deep");
    EXPECT_EQ(openFile("C:\\SUB\\DEEP\\C.TXT").ax, pc::errorFileNotFound);

    // A folder on the way swapped for a link that leads out, to a folder
    // of the same name: refused, and nothing is made outside.
    std::filesystem::create_directories(outside + "/Deep");
    std::string outsideBefore = snapshot(outside);
    std::filesystem::rename(host("Sub"), work + "/sub-away");
    hostLink("Sub", "../outside");
    EXPECT_EQ(createFile("C:\\SUB\\DEEP\\D.TXT").ax, pc::errorPathNotFound);
    EXPECT_EQ(openFile("C:\\SUB\\DEEP\\C.TXT").ax, pc::errorPathNotFound);
    EXPECT_EQ(makeFolder("C:\\SUB\\DEEP\\E").ax, pc::errorPathNotFound);
    EXPECT_EQ(snapshot(outside), outsideBefore);
}

// A name the host spells in lower case stays DOS's own name for it while
// DOS makes hundreds of files beside it, and every one of them is listed.
TEST_F(DosPaths, AFolderOfManyNewFilesKeepsItsOtherSpellings) {
    hostFile("Many/mixed.txt", "host");
    EXPECT_EQ(contentOf(openFile("C:\\MANY\\MIXED.TXT")), "host");
    std::vector<std::string> made;
    for (int i = 0; i < 600; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "F%05d.DAT", i);
        ASSERT_EQ(openFile(std::string("C:\\MANY\\") + name).ax, pc::errorFileNotFound) << name;
        Answer a = createFile(std::string("C:\\MANY\\") + name);
        ASSERT_FALSE(a.carry) << name;
        writeBytes(a.ax, name);
        closeFile(a.ax);
        made.push_back(name);
        if (i == 300) {
            // Deleted and made again half way.
            EXPECT_FALSE(deleteFile("C:\\MANY\\F00100.DAT").carry);
            Answer again = createFile("C:\\MANY\\f00100.dat");
            ASSERT_FALSE(again.carry);
            writeBytes(again.ax, "again");
            closeFile(again.ax);
        }
    }
    EXPECT_EQ(contentOf(openFile("C:\\MANY\\MIXED.TXT")), "host");
    EXPECT_EQ(contentOf(openFile("C:\\MANY\\F00100.DAT")), "again");
    EXPECT_EQ(contentOf(openFile("c:\\many\\f00599.dat")), "F00599.DAT");
    // Made again through DOS, the lower-case file is cut, not joined by a
    // second spelling.
    Answer cut = createFile("C:\\MANY\\MIXED.TXT");
    ASSERT_FALSE(cut.carry);
    closeFile(cut.ax);
    EXPECT_EQ(testing_support::readFile(host("Many/mixed.txt")), "");
    EXPECT_FALSE(std::filesystem::exists(host("Many/MIXED.TXT")));

    std::vector<std::string> listed;
    for (const auto& entry : std::filesystem::directory_iterator(host("Many")))
        listed.push_back(entry.path().filename().string());
    std::sort(listed.begin(), listed.end());
    made.push_back("mixed.txt");
    EXPECT_EQ(listed, made);
}

}  // namespace
