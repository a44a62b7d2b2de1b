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
