// The machine's own Unicode.dat, found by DOS for a program started in a
// folder without one: which opens find it, and that nothing else on the
// drive sees it or can change it.
#include <gtest/gtest.h>

#include <filesystem>

#include "dos_calls.h"
#include "pc/shipped_files.h"

using namespace dos_calls;

namespace {

// A: is <work>/start, the folder the program is started in, and the
// current drive; C: is <work>/c; the machine's own files lie in
// <work>/shipped.
class ShippedFiles : public DosDriveTest {
protected:
    void SetUp() override {
        DosDriveTest::SetUp();
        start = work + "/start";
        shipped = work + "/shipped";
        std::filesystem::create_directories(start + "/SUB");
        std::filesystem::create_directories(shipped);
        testing_support::writeFile(shipped + "/Unicode.dat", table('P'));
        pc::setShippedFolder(shipped);
        mapDrive("A=" + start);
        selectDrive('A');
    }
    void TearDown() override {
        EXPECT_EQ(testing_support::readFile(shipped + "/Unicode.dat"), table('P')) << "the machine's copy changed";
        pc::setShippedFolder("");
        DosDriveTest::TearDown();
    }

    static std::string table(char fill) { return std::string(65536, fill); }

    // The byte at offset 0416h of what opening `path` for reading gives,
    // or "<error N>".
    static std::string byteOf(const std::string& path) {
        Answer opened = openFile(path);
        if (opened.carry) return "<error " + std::to_string(opened.ax) + ">";
        pc::Regs regs;
        regs.ax = 0x4200;
        regs.bx = opened.ax;
        regs.dx = 0x0416;
        int21(regs);
        std::string byte = readBytes(opened.ax, 1);
        closeFile(opened.ax);
        return byte;
    }

    std::string start, shipped;
};

// The name in the root of A:, however a program spells it, finds the
// machine's copy; a folder or drive of its own, or a name given in a
// subfolder, is no start folder.
TEST_F(ShippedFiles, ReadOnlyOpensInTheStartFolderFindTheMachinesCopy) {
    testing_support::writeFile(host("UNICODE.DAT"), table('C'));
    struct Case {
        const char* path;
        std::string byte;
    } cases[] = {
        {"Unicode.dat", "P"},      {"A:\\UNICODE.DAT", "P"},  {"a:unicode.dat", "P"},
        {"\\SUB\\..\\Unicode.dat", "P"},
        {"A:\\SUB\\Unicode.dat", "<error 2>"},
        {"C:\\Unicode.dat", "C"},
        {"B:\\Unicode.dat", "<error 3>"},
    };
    for (const Case& c : cases) EXPECT_EQ(byteOf(c.path), c.byte) << c.path;

    // The long-name open, when it opens a file that is there, finds it too.
    pc::Regs open;
    open.ax = 0x716C;
    open.bx = 0x0000;  // read only
    open.dx = 0x0001;  // open if there, fail if missing
    open.ptr = const_cast<char*>("A:\\Unicode.dat");
    ASSERT_FALSE(int21(open).carry) << open.ax;
    EXPECT_EQ(open.cx, 1) << "the action taken: opened";
    EXPECT_EQ(readBytes(open.ax, 1), "P");
    closeFile(open.ax);

    // From a subfolder made current the name is that folder's.
    ASSERT_FALSE(changeFolder("SUB").carry);
    EXPECT_EQ(byteOf("Unicode.dat"), "<error 2>");
    EXPECT_EQ(byteOf("A:\\Unicode.dat"), "P");
}

// What the start folder holds under the name wins when it is a table's
// size; a file of another size stands aside for the machine's copy, unless
// that one is no table either.
TEST_F(ShippedFiles, TheStartFoldersTableWinsWhenItHasTheTablesSize) {
    struct Case {
        const char* what;
        std::string inStart;  // empty: no file
        std::string inShipped;
        std::string byte;
    } cases[] = {
        {"a table of its own", table('S'), table('P'), "S"},
        {"a shorter file", std::string(1000, 'S'), table('P'), "P"},
        {"a longer file", table('S') + "x", table('P'), "P"},
        {"an empty file", "", table('P'), "P"},
        {"a short file, the machine's copy short too", std::string(1000, 'S'), std::string(2000, 'P'), ""},
        {"nothing, the machine's copy short", "-", std::string(2000, 'P'), "<error 2>"},
    };
    for (const Case& c : cases) {
        std::filesystem::remove(start + "/UNICODE.DAT");
        if (c.inStart != "-") testing_support::writeFile(start + "/UNICODE.DAT", c.inStart);
        testing_support::writeFile(shipped + "/Unicode.dat", c.inShipped);
        EXPECT_EQ(byteOf("UNICODE.DAT"), c.byte) << c.what;
    }
    testing_support::writeFile(shipped + "/Unicode.dat", table('P'));

    // A folder under the name is no table either.
    std::filesystem::remove(start + "/UNICODE.DAT");
    std::filesystem::create_directories(start + "/Unicode.dat");
    EXPECT_EQ(byteOf("UNICODE.DAT"), "P");
}

// The machine's copy is found for reading alone: it is no file of A:, so
// listings, opens for writing, deletes and renames do not see it, a file
// made under its name goes into the start folder, and its handle refuses
// writes and times.
TEST_F(ShippedFiles, NothingButAReadOnlyOpenSeesTheMachinesCopy) {
    for (uint8_t mode : {uint8_t(1), uint8_t(2)}) {
        Answer opened = openFile("A:\\UNICODE.DAT", mode);
        EXPECT_TRUE(opened.carry) << int(mode);
        EXPECT_EQ(opened.ax, pc::errorFileNotFound) << int(mode);
    }
    EXPECT_EQ(deleteFile("A:\\UNICODE.DAT").ax, pc::errorFileNotFound);
    EXPECT_TRUE(renameFile("A:\\UNICODE.DAT", "A:\\OTHER.DAT").carry);
    for (const char* pattern : {"A:\\*.*", "A:\\UNICODE.DAT"})
        EXPECT_EQ(pathCall(0x4E00, pattern, 0x27).ax, pc::errorNoMoreFiles) << pattern;

    Answer table = openFile("A:\\UNICODE.DAT");
    ASSERT_FALSE(table.carry);
    EXPECT_EQ(writeBytes(table.ax, "x").ax, pc::errorAccessDenied);
    EXPECT_EQ(writeBytes(table.ax, "").ax, pc::errorAccessDenied) << "a cut at the position";
    pc::Regs time;
    time.ax = 0x5701;
    time.bx = table.ax;
    time.cx = 0;
    time.dx = 0x21;
    EXPECT_TRUE(int21(time).carry);
    closeFile(table.ax);

    Answer made = createFile("A:\\UNICODE.DAT");
    ASSERT_FALSE(made.carry);
    writeBytes(made.ax, "mine");
    closeFile(made.ax);
    EXPECT_EQ(testing_support::readFile(start + "/UNICODE.DAT"), "mine");
    EXPECT_EQ(byteOf("A:\\UNICODE.DAT"), "P") << "a file that is no table stands aside again";
}

}  // namespace
