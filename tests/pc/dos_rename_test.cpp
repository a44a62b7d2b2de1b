// Function 56h: files renamed in their folder or moved to another one of
// the same drive, never over another entry, never out of the drive's
// folder, never a disk the BIOS serves.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "base/dos_calls.h"
#include "dos_calls.h"
#include "pc/disk_images.h"
#include "pc/dos_errors.h"
#include "pc/host_options.h"

using namespace dos_calls;

namespace {

using DosRename = DosDriveTest;

std::string contentOf(const std::string& path) {
    Answer opened = openFile(path);
    if (opened.carry) return "<error " + std::to_string(opened.ax) + ">";
    std::string bytes = readBytes(opened.ax, 100);
    closeFile(opened.ax);
    return bytes;
}

// The files find first and find next give for `pattern`.
std::vector<std::string> filesFound(const std::string& pattern) {
    static uint8_t area[64];
    pc::Regs regs;
    regs.ax = 0x1A00;
    regs.ptr = area;
    int21(regs);
    std::vector<std::string> names;
    for (Answer a = pathCall(0x4E00, pattern); !a.carry;) {
        names.push_back(reinterpret_cast<const char*>(area + 30));
        regs = pc::Regs();
        regs.ax = 0x4F00;
        a = int21(regs);
    }
    return names;
}

bool writable(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && (st.st_mode & S_IWUSR);
}

TEST_F(DosRename, TheFileGoesWithItsBytesAndItsOpenHandles) {
    hostFile("notes.txt", "notes");
    hostFile("Sub/keep.txt", "keep");
    // Read first, so that what is remembered of the folder's spellings is
    // put to the test.
    EXPECT_EQ(contentOf("C:\\NOTES.TXT"), "notes");
    Answer reader = openFile("C:\\NOTES.TXT", 0);
    Answer writer = openFile("C:\\NOTES.TXT", 2);
    ASSERT_FALSE(reader.carry);
    ASSERT_FALSE(writer.carry);

    EXPECT_EQ(dos::rename("C:\\NOTES.TXT", "C:\\MEMO.TXT"), 0);
    EXPECT_EQ(contentOf("C:\\NOTES.TXT"), "<error 2>");
    EXPECT_EQ(contentOf("C:\\MEMO.TXT"), "notes");
    EXPECT_EQ(filesFound("C:\\*.*"), std::vector<std::string>{"MEMO.TXT"});
    EXPECT_FALSE(std::filesystem::exists(host("notes.txt")));
    EXPECT_EQ(writeBytes(writer.ax, "N").ax, 1);
    EXPECT_EQ(readBytes(reader.ax, 10), "Notes");
    closeFile(writer.ax);
    closeFile(reader.ax);
    EXPECT_EQ(testing_support::readFile(host("MEMO.TXT")), "Notes");

    // Into a folder whose names are remembered, made by DOS just before.
    EXPECT_EQ(contentOf("C:\\SUB\\KEEP.TXT"), "keep");
    Answer made = createFile("C:\\FRESH.TXT");
    ASSERT_FALSE(made.carry);
    writeBytes(made.ax, "fresh");
    closeFile(made.ax);
    EXPECT_FALSE(renameFile("C:\\FRESH.TXT", "C:\\SUB\\MOVED.TXT").carry);
    EXPECT_EQ(contentOf("C:\\SUB\\MOVED.TXT"), "fresh");
    EXPECT_EQ(contentOf("C:\\FRESH.TXT"), "<error 2>");
    EXPECT_EQ(filesFound("C:\\SUB\\*.*"), (std::vector<std::string>{"KEEP.TXT", "MOVED.TXT"}));

    // Relative to the current folder, back up and by the same name.
    EXPECT_FALSE(changeFolder("C:\\SUB").carry);
    EXPECT_FALSE(renameFile("MOVED.TXT", "..\\MOVED.TXT").carry);
    EXPECT_FALSE(renameFile("C:KEEP.TXT", "\\KEPT.TXT").carry);
    EXPECT_FALSE(changeFolder("C:\\").carry);
    EXPECT_EQ(filesFound("C:\\*.*"), (std::vector<std::string>{"KEPT.TXT", "MEMO.TXT", "MOVED.TXT"}));
    EXPECT_EQ(filesFound("C:\\SUB\\*.*"), std::vector<std::string>{});
    EXPECT_EQ(contentOf("C:\\KEPT.TXT"), "keep");

    // DOS renames a read-only file, which stays read-only.
    hostFile("locked.txt", "locked");
    ASSERT_EQ(chmod(host("locked.txt").c_str(), 0444), 0);
    EXPECT_FALSE(renameFile("C:\\LOCKED.TXT", "C:\\SUB\\STILL.TXT").carry);
    EXPECT_EQ(contentOf("C:\\SUB\\STILL.TXT"), "locked");
    EXPECT_FALSE(writable(host("Sub/STILL.TXT")));
    EXPECT_EQ(openFile("C:\\SUB\\STILL.TXT", 2).ax, pc::errorAccessDenied);
}

TEST_F(DosRename, RefusedRenamesLeaveEverythingAsItWas) {
    hostFile("A.TXT", "a");
    hostFile("B.TXT", "b");
    hostFile("Sub/c.txt", "c");
    hostFile("Sub/inner.txt", "inner");
    hostLink("OUT", "../outside");
    hostLink("LEAK.TXT", "../outside/secret.txt");
    hostLink("NEWLINK.TXT", "../outside/created.txt");
    hostLink("IN.TXT", "Sub/inner.txt");
    const std::string other = work + "/d";
    std::filesystem::create_directories(other);
    testing_support::writeFile(other + "/D.TXT", "d");
    mapDrive("D=" + other);

    struct Case {
        std::string from, to;
        uint16_t error;
    };
    const Case cases[] = {
        // The new name is taken, in any spelling, by anything.
        {"C:\\A.TXT", "C:\\B.TXT", pc::errorAccessDenied},
        {"C:\\A.TXT", "C:\\SUB\\C.TXT", pc::errorAccessDenied},
        {"C:\\A.TXT", "c:\\a.txt", pc::errorAccessDenied},
        {"C:\\A.TXT", "C:\\SUB", pc::errorAccessDenied},
        {"C:\\A.TXT", "C:\\IN.TXT", pc::errorAccessDenied},
        {"C:\\A.TXT", "C:\\LEAK.TXT", pc::errorAccessDenied},
        {"C:\\A.TXT", "C:\\NEWLINK.TXT", pc::errorAccessDenied},
        // Nothing to rename, or no folder to go to.
        {"C:\\MISSING.TXT", "C:\\NEW.TXT", pc::errorFileNotFound},
        {"C:\\NOWHERE\\A.TXT", "C:\\NEW.TXT", pc::errorPathNotFound},
        {"C:\\A.TXT", "C:\\NOWHERE\\A.TXT", pc::errorPathNotFound},
        {"C:\\A.TXT", "C:\\A.TXT\\B.TXT", pc::errorPathNotFound},
        {"C:\\A.TXT", "Q:\\A.TXT", pc::errorPathNotFound},
        // Two drives.
        {"C:\\A.TXT", "D:\\A.TXT", pc::errorNotSameDevice},
        {"A.TXT", "D:NEW.TXT", pc::errorNotSameDevice},
        {"D:\\D.TXT", "\\D.TXT", pc::errorNotSameDevice},
        // Only files.
        {"C:\\SUB", "C:\\OTHER", pc::errorAccessDenied},
        {"C:\\SUB\\.", "C:\\OTHER", pc::errorAccessDenied},
        {"C:\\SUB\\..", "C:\\OTHER", pc::errorAccessDenied},
        {"C:\\", "C:\\OTHER", pc::errorPathNotFound},
        // Out of the drive's folder, by "..", by host paths, by links; a
        // link that stays inside may not take its target along elsewhere.
        {"C:\\..\\OUTSIDE\\SECRET.TXT", "C:\\S.TXT", pc::errorPathNotFound},
        {"C:" + outside + "/secret.txt", "C:\\S.TXT", pc::errorPathNotFound},
        {"C:\\OUT\\SECRET.TXT", "C:\\S.TXT", pc::errorPathNotFound},
        {"C:\\LEAK.TXT", "C:\\S.TXT", pc::errorFileNotFound},
        {"C:\\A.TXT", "C:\\..\\OUTSIDE\\A.TXT", pc::errorPathNotFound},
        {"C:\\A.TXT", "C:" + outside + "/a.txt", pc::errorPathNotFound},
        {"C:\\A.TXT", "C:\\OUT\\A.TXT", pc::errorPathNotFound},
        {"C:\\IN.TXT", "C:\\SUB\\IN.TXT", pc::errorAccessDenied},
        // Names DOS refuses, answered as 3Ch answers them.
        {"C:\\A.TXT", "C:\\*.TXT", pc::errorPathNotFound},
        {"C:\\A?.TXT", "C:\\B2.TXT", pc::errorPathNotFound},
        {"C:\\A.TXT", "C:\\TOOLONGNAME.TXT", pc::errorPathNotFound},
        {"C:\\A.TXT", "C:\\NAME.TEXT", pc::errorPathNotFound},
        {"C:\\A.TXT", "C:\\BAD<\\X.TXT", pc::errorPathNotFound},
        {"C:\\A.TXT", "C:\\SUB\\", pc::errorPathNotFound},
        {"C:\\A.TXT", "C:\\CON", pc::errorAccessDenied},
        {"C:\\A.TXT", "C:\\SUB\\nul.txt", pc::errorAccessDenied},
        {"C:\\AUX", "C:\\X.TXT", pc::errorAccessDenied},
    };
    const std::string rootBefore = snapshot(root), outsideBefore = snapshot(outside), otherBefore = snapshot(other);
    for (const Case& c : cases) {
        Answer a = renameFile(c.from, c.to);
        EXPECT_TRUE(a.carry) << c.from << " -> " << c.to;
        EXPECT_EQ(a.ax, c.error) << c.from << " -> " << c.to;
    }
    EXPECT_EQ(snapshot(root), rootBefore);
    EXPECT_EQ(snapshot(outside), outsideBefore);
    EXPECT_EQ(snapshot(other), otherBefore);
    EXPECT_FALSE(std::filesystem::exists(outside + "/created.txt"));
    EXPECT_EQ(contentOf("C:\\A.TXT"), "a");
    EXPECT_EQ(contentOf("C:\\B.TXT"), "b");
}

TEST_F(DosRename, NamesInAnyCaseComeOutInUpperCase) {
    hostFile("readme.txt", "readme");
    hostFile("dup.txt", "lower");
    hostFile("DUP.TXT", "upper");
    EXPECT_EQ(contentOf("C:\\README.TXT"), "readme");
    EXPECT_FALSE(renameFile("c:\\Readme.Txt", "c:\\other.txt").carry);
    EXPECT_EQ(contentOf("C:\\Other.Txt"), "readme");
    EXPECT_EQ(contentOf("C:\\README.TXT"), "<error 2>");
    EXPECT_TRUE(std::filesystem::exists(host("OTHER.TXT")));
    EXPECT_FALSE(std::filesystem::exists(host("readme.txt")));

    // Of two host spellings DOS's own goes; the other then has the name.
    EXPECT_FALSE(renameFile("C:\\dup.txt", "C:\\UPPER.TXT").carry);
    EXPECT_EQ(contentOf("C:\\UPPER.TXT"), "upper");
    EXPECT_EQ(contentOf("C:\\DUP.TXT"), "lower");
    EXPECT_FALSE(renameFile("C:\\DUP.TXT", "C:\\LOWER.TXT").carry);
    EXPECT_EQ(contentOf("C:\\DUP.TXT"), "<error 2>");
    EXPECT_EQ(filesFound("C:\\*.*"), (std::vector<std::string>{"LOWER.TXT", "OTHER.TXT", "UPPER.TXT"}));
    EXPECT_EQ(testing_support::readFile(host("LOWER.TXT")), "lower");
}

TEST_F(DosRename, ALinkIsRenamedNotWhatItPointsAt) {
    hostFile("Sub/inner.txt", "inner");
    hostLink("IN.TXT", "Sub/inner.txt");
    hostLink("INDIR", "Sub");
    EXPECT_FALSE(renameFile("C:\\IN.TXT", "C:\\LINKED.TXT").carry);
    EXPECT_EQ(std::filesystem::read_symlink(host("LINKED.TXT")), "Sub/inner.txt");
    EXPECT_EQ(contentOf("C:\\LINKED.TXT"), "inner");
    EXPECT_EQ(contentOf("C:\\IN.TXT"), "<error 2>");

    // A folder reached through a link is the folder itself.
    EXPECT_FALSE(renameFile("C:\\INDIR\\INNER.TXT", "C:\\SUB\\MOVED.TXT").carry);
    EXPECT_EQ(testing_support::readFile(host("Sub/MOVED.TXT")), "inner");
    EXPECT_TRUE(std::filesystem::is_symlink(host("INDIR")));
}

// A disk the BIOS serves keeps all its names, whatever else names it; a
// link to it is a name of the drive's own.
TEST_F(DosRename, AttachedDisksStayWhereTheyAre) {
    const std::string disk(1024, 'd');
    hostFile("DISK.IMG", disk);
    ASSERT_EQ(::link(host("DISK.IMG").c_str(), host("ALSO.IMG").c_str()), 0);
    hostLink("VIA.IMG", "DISK.IMG");
    hostFolder("Sub");
    std::string error;
    ASSERT_TRUE(pc::applyDiskOption(("81h=" + host("DISK.IMG")).c_str(), error)) << error;
    for (const char* to : {"C:\\OTHER.IMG", "C:\\SUB\\DISK.IMG"}) {
        EXPECT_EQ(renameFile("C:\\DISK.IMG", to).ax, pc::errorAccessDenied) << to;
        EXPECT_EQ(renameFile("C:\\also.img", to).ax, pc::errorAccessDenied) << to;
    }
    EXPECT_FALSE(renameFile("C:\\VIA.IMG", "C:\\LINK.IMG").carry);
    EXPECT_EQ(testing_support::readFile(host("DISK.IMG")), disk);
    EXPECT_TRUE(std::filesystem::exists(host("ALSO.IMG")));
    EXPECT_FALSE(std::filesystem::exists(host("Sub/DISK.IMG")));
    pc::detachAllDisks();
}

// A rename takes no room and gives none back: the drive fills up at the
// same byte as before.
TEST_F(DosRename, TheDrivesBytesStayAsTheyWere) {
    const std::string limited = work + "/d";
    std::filesystem::create_directories(limited + "/old");
    testing_support::writeFile(limited + "/old/old.bin", std::string(300, 'o'));
    mapDrive("D=" + limited + ",size=1K");
    EXPECT_FALSE(renameFile("D:\\OLD\\OLD.BIN", "D:\\MOVED.BIN").carry);
    EXPECT_FALSE(renameFile("D:\\MOVED.BIN", "D:\\SAME.BIN").carry);
    EXPECT_EQ(renameFile("D:\\SAME.BIN", "D:\\OLD").ax, pc::errorAccessDenied);

    Answer made = createFile("D:\\NEW.BIN");
    ASSERT_FALSE(made.carry);
    EXPECT_EQ(writeBytes(made.ax, std::string(1000, 'n')).ax, 1024 - 300);
    EXPECT_FALSE(deleteFile("D:\\SAME.BIN").carry);
    EXPECT_EQ(writeBytes(made.ax, std::string(1000, 'n')).ax, 300);
    closeFile(made.ax);
}

TEST_F(DosRename, PathsGivenAsFarAddresses) {
    hostFile("LOW.TXT", "low");
    pc::LowBlock block = pc::allocateLow(64);
    std::memcpy(block.pointer, "C:\\LOW.TXT", 11);
    std::memcpy(block.pointer + 32, "C:\\HIGH.TXT", 12);
    pc::Regs regs;
    regs.ax = 0x5600;
    regs.ds = block.segment;
    regs.dx = block.offset;
    regs.es = block.segment;
    regs.di = uint16_t(block.offset + 32);
    EXPECT_FALSE(int21(regs).carry);
    EXPECT_EQ(contentOf("C:\\HIGH.TXT"), "low");
    EXPECT_FALSE(std::filesystem::exists(host("LOW.TXT")));
}

}  // namespace
