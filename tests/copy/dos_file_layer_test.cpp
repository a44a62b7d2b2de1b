// The program's DOS file layer on drives mapped to host folders.
#include "copy/dos_file_layer.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "fs/name_conversion.h"
#include "pc/dos.h"
#include "pc/dos_files.h"
#include "pc/host_options.h"
#include "pc/machine.h"
#include "pc/services.h"
#include "support/run_program.h"
#include "fs/unicode_table_file.h"

namespace {

namespace fs = std::filesystem;
using testing_support::readFile;

// One entry as findNext() hands it out. The defaulted comparison lets a test compare whole
// vectors, so the order, the names and the attributes must all match.
struct Listed {
    std::string name;
    uint8_t attribute;
    bool operator==(const Listed&) const = default;
};

// Lets gtest print entries when a comparison fails. The cast to int is needed because a uint8_t
// would be streamed as a character.
std::ostream& operator<<(std::ostream& out, const Listed& l) {
    return out << l.name << "/" << int(l.attribute);
}

// C: is a fresh folder with README.TXT, SUB\INNER.TXT and an empty folder
// EMPTY; D: is 1000 bytes in size; X: has no media.
class DosFileLayer : public ::testing::Test {
protected:
    // Resets the DOS state before mapping, so drives from an earlier test cannot mix in. The host
    // names are partly lower case, while the tests expect DOS to show them in upper case.
    void SetUp() override {
        pc::resetDosFiles();
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        work = testing_support::freshWorkDir(std::string("layer_") + info->name());
        fs::create_directories(work + "/c/Sub");
        fs::create_directories(work + "/c/Empty");
        fs::create_directories(work + "/d");
        testing_support::writeFile(work + "/c/README.TXT", "readme");
        testing_support::writeFile(work + "/c/Sub/inner.txt", "inner");
        map("C=" + work + "/c");
        map("D=" + work + "/d,size=1000");
        map("X=notready");
        pc::Regs regs;
        // Function 0Eh counts drives from A: = 0, so C: is 2. currentFolder() counts from A: = 1
        // and takes 0 as the current drive, so there C: is 3.
        regs.ax = 0x0E02;  // C: is the current drive
        regs.dx = 2;
        pc::interrupt(0x21, regs);
    }
    void TearDown() override { pc::resetDosFiles(); }

    // ASSERT_TRUE leaves just this helper when it fails: the failure is recorded, but SetUp() goes
    // on to its next step.
    static void map(const std::string& option) {
        std::string error;
        ASSERT_TRUE(pc::applyDriveOption(option.c_str(), error)) << error;
    }

    // Walks a folder with findFirst() and findNext() until an empty name marks the end. A folder
    // that cannot be opened gives an empty vector.
    static std::vector<Listed> listing(const char* folder) {
        std::vector<Listed> entries;
        if (!findFirst(folder)) return entries;
        // The guard ends the loop after 100 entries, so a findNext() that never reports the end
        // fails the comparison instead of hanging the test.
        for (int guard = 0; guard < 100; ++guard) {
            // Preset to a value no expected entry has, so an attribute that findNext() leaves
            // unwritten shows up in the comparison.
            uint8_t attribute = 0xEE;
            String name = findNext(attribute);
            if (name.length() == 0) break;
            entries.push_back({name.text(), attribute});
        }
        return entries;
    }

    std::string work;
};

TEST_F(DosFileLayer, CurrentFolder) {
    EXPECT_STREQ(currentFolder(0).text(), "");
    EXPECT_STREQ(currentFolder(3).text(), "");
    pc::Regs regs;
    // Function 3Bh changes the current folder. The test calls DOS directly, so that
    // currentFolder() is checked against state it did not set itself.
    regs.ax = 0x3B00;
    regs.ptr = const_cast<char*>("C:\\SUB");
    pc::interrupt(0x21, regs);
    ASSERT_FALSE(regs.carry);
    EXPECT_STREQ(currentFolder(0).text(), "\\SUB");
    EXPECT_STREQ(currentFolder(3).text(), "\\SUB");
    EXPECT_STREQ(currentFolder(4).text(), "");   // D:'s root
    EXPECT_STREQ(currentFolder(17).text(), "");  // Q: is no drive
    // Asking a drive without media raises one critical error prompt, and the result is still the
    // empty string, the same as for a root.
    int prompts = pc::criticalPromptsShown();
    EXPECT_STREQ(currentFolder(24).text(), "");  // X: has no media
    EXPECT_EQ(pc::criticalPromptsShown(), prompts + 1);
}

TEST_F(DosFileLayer, Listings) {
    // Attribute 10h is a folder and 20h a file with its archive bit set. The root has no "." and
    // ".." entries; the subfolders below do, even the empty one.
    const std::vector<Listed> root = {{"EMPTY", 0x10}, {"README.TXT", 0x20}, {"SUB", 0x10}};
    EXPECT_EQ(listing("C:\\"), root);
    EXPECT_EQ(listing("C:"), root);
    EXPECT_EQ(listing("C:\\SUB"), (std::vector<Listed>{{".", 0x10}, {"..", 0x10}, {"INNER.TXT", 0x20}}));
    EXPECT_EQ(listing("C:\\EMPTY"), (std::vector<Listed>{{".", 0x10}, {"..", 0x10}}));
    // The end of a listing leaves the record clear.
    for (uint8_t byte : findBuffer) ASSERT_EQ(byte, 0);

    // Filled with a pattern first, so the zeros checked below can come from nothing but the
    // failing findFirst().
    std::memset(findBuffer, 0x55, findRecordBytes);
    EXPECT_EQ(findFirst("C:\\MISSING"), 0);
    for (uint8_t byte : findBuffer) ASSERT_EQ(byte, 0);
    EXPECT_EQ(findFirst("X:"), 0);
    // After a failed findFirst(), findNext() must give an empty name and also overwrite the
    // attribute with 0.
    uint8_t attribute = 0xEE;
    EXPECT_EQ(findNext(attribute).length(), 0);
    EXPECT_EQ(attribute, 0);
}

TEST_F(DosFileLayer, ExistenceTests) {
    struct Case {
        const char* path;
        uint8_t folder, file;
    };
    // A file is no folder and a folder is no file, so at most one of the two answers is 1 for a
    // path.
    const Case cases[] = {
        {"C:", 1, 0},
        {"C:\\SUB", 1, 0},
        {"c:\\sub", 1, 0},
        {"C:\\MISSING", 0, 0},
        {"C:\\MISSING\\DEEPER", 0, 0},
        {"C:\\README.TXT", 0, 1},
        {"C:\\SUB\\INNER.TXT", 0, 1},
        // The drive's error is no "path not found", so the folder counts
        // as there.
        {"X:\\ANY", 1, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(folderExists(c.path), c.folder) << c.path;
        EXPECT_EQ(fileExists(c.path), c.file) << c.path;
    }
}

TEST_F(DosFileLayer, WritingFilesAndFolders) {
    EXPECT_EQ(makeFolder("C:\\SUB\\NEW"), 1);
    // A folder that exists already is a failure, and so is a missing parent in the next line:
    // makeFolder() creates one level at a time.
    EXPECT_EQ(makeFolder("C:\\SUB\\NEW"), 0);
    EXPECT_EQ(makeFolder("C:\\NO\\NEW"), 0);
    EXPECT_TRUE(fs::is_directory(work + "/c/Sub/NEW"));

    uint16_t handle = createFile("C:\\SUB\\NEW\\COPY.DAT");
    ASSERT_NE(handle, 0);
    // Two writes through one handle follow each other in the file, so the second must not start at
    // offset 0 again.
    EXPECT_EQ(writeFile(handle, "hello, ", 7), true);
    EXPECT_EQ(writeFile(handle, "world", 5), true);
    closeHandle(handle);
    EXPECT_EQ(readFile(work + "/c/Sub/NEW/COPY.DAT"), "hello, world");

    // Created again, the file starts empty.
    handle = createFile("C:\\SUB\\NEW\\COPY.DAT");
    ASSERT_NE(handle, 0);
    closeHandle(handle);
    EXPECT_EQ(readFile(work + "/c/Sub/NEW/COPY.DAT"), "");

    EXPECT_EQ(deleteFile("C:\\SUB\\NEW\\COPY.DAT"), 1);
    EXPECT_EQ(deleteFile("C:\\SUB\\NEW\\COPY.DAT"), 0);
    EXPECT_FALSE(fs::exists(work + "/c/Sub/NEW/COPY.DAT"));

    // Handle 0 means failure. The causes here are a drive without media, a device name, a base
    // name of 11 characters where 8.3 allows 8, and for the folder a "+", which short names do not
    // allow.
    EXPECT_EQ(createFile("X:\\TEST_HDD.DAT"), 0);
    EXPECT_EQ(createFile("C:\\CON"), 0);
    EXPECT_EQ(createFile("C:\\TOOLONGNAME"), 0);
    EXPECT_EQ(makeFolder("C:\\A+B"), 0);
}

// A tree copy remembers what Unicode.dat gave while it walks; a file the
// layer creates or removes under the table's name may be the table, so
// the table is read again after it. Other names leave the memo be: the
// table below changes behind the layer's back to tell the two apart.
TEST_F(DosFileLayer, CreatingOrRemovingTheTablesNameForgetsItsCharacters) {
    // The last part of the path decides, whatever its case and whether a colon, a slash or a
    // backslash comes before it. The near misses differ by one letter at either end.
    const struct {
        const char* path;
        bool table;
    } cases[] = {{"UNICODE.DAT", true},         {"unicode.dat", true},      {"C:\\SUB\\Unicode.Dat", true},
                 {"C:UNICODE.DAT", true},       {"C:/SUB/UNICODE.DAT", true}, {"UNICODEX.DAT", false},
                 {"UNICODE.DA", false},         {"XUNICODE.DAT", false},    {"C:\\SUB\\TABLE.DAT", false}};
    for (const auto& c : cases) {
        // Creating comes first, so the removing pass finds the file that the pass before it left
        // behind.
        for (bool removing : {false, true}) {
            std::vector<uint8_t> table(65536, '?');
            table[0x0416] = 'A';
            TableFile file(table);
            TableCharacterMemo memo;
            // Converts the single UTF-16 unit 0416h, stored low byte first as 16h 04h. The DOS
            // character replaces it at the start of the same buffer.
            auto converted = [] {
                std::vector<uint8_t> name(nameAreaSize, ' ');
                name[0] = 0x16;
                name[1] = 0x04;
                convertName(name.data(), 1);
                return char(name[0]);
            };
            // This first conversion puts 'A' into the memo. After the table changes to 'B', a
            // second 'A' means the memo was kept and a 'B' means the table was read again.
            ASSERT_EQ(converted(), 'A');
            file.bytes[0x0416] = 'B';
            if (removing) {
                deleteFile(c.path);
            } else if (uint16_t handle = createFile(c.path)) {
                closeHandle(handle);
            }
            EXPECT_EQ(converted(), c.table ? 'B' : 'A') << c.path << (removing ? " removed" : " created");
        }
    }
}

TEST_F(DosFileLayer, AFullDiskIsAWriteError) {
    uint16_t handle = createFile("D:\\BIG.DAT");
    ASSERT_NE(handle, 0);
    const std::string block(512, 'b');
    EXPECT_EQ(writeFile(handle, block.data(), 512), true);
    // After the first 512 bytes there is room for 488 of the 1000. Those are still stored, as the
    // file size below shows, but a write that falls short counts as failed.
    EXPECT_EQ(writeFile(handle, block.data(), 512), false);
    closeHandle(handle);
    EXPECT_EQ(fs::file_size(work + "/d/BIG.DAT"), 1000u);
    EXPECT_EQ(writeFile(handle, block.data(), 1), false);  // closed
}

// The time a copy gives a file and a folder, read back from the host in
// the machine's local time; a DOS without 7143h leaves the folder as it is.
TEST_F(DosFileLayer, TimesOfFilesAndFolders) {
    // Packs the host's time the way DOS does: hour, minute and half seconds in one word, years
    // since 1980, month and day in the other. tm_year counts from 1900, hence the 80, and tm_mon
    // from 0. The results go out by reference because ASSERT needs a void function.
    auto dosTimeOf = [](const std::string& path, uint16_t& time, uint16_t& date) {
        struct stat st {};
        ASSERT_EQ(stat(path.c_str(), &st), 0) << path;
        struct tm local;
        ASSERT_TRUE(localtime_r(&st.st_mtime, &local));
        time = uint16_t((local.tm_hour << 11) | (local.tm_min << 5) | (local.tm_sec / 2));
        date = uint16_t(((local.tm_year - 80) << 9) | ((local.tm_mon + 1) << 5) | local.tm_mday);
    };
    // 29 Feb 2024, 12:34:56; 5 Jul 1999, 23:59:58.
    const uint16_t fileTime = (12 << 11) | (34 << 5) | 28, fileDate = (44 << 9) | (2 << 5) | 29;
    const uint16_t folderTime = (23 << 11) | (59 << 5) | 29, folderDate = (19 << 9) | (7 << 5) | 5;
    uint16_t time = 0, date = 0;

    ASSERT_EQ(makeFolder("C:\\SUB\\KEPT"), 1);
    uint16_t handle = createFile("C:\\SUB\\KEPT\\FILE.DAT");
    ASSERT_NE(handle, 0);
    EXPECT_EQ(writeFile(handle, "data", 4), true);
    EXPECT_EQ(setFileTime(handle, fileTime, (13 << 5) | 1), 0) << "month 13";
    // The time is set while the handle is open and read back after closing, so closing must not
    // replace it with the current time.
    EXPECT_EQ(setFileTime(handle, fileTime, fileDate), 1);
    closeHandle(handle);
    EXPECT_EQ(setFileTime(handle, fileTime, fileDate), 0) << "closed";
    dosTimeOf(work + "/c/Sub/KEPT/FILE.DAT", time, date);
    EXPECT_EQ(time, fileTime);
    EXPECT_EQ(date, fileDate);

    EXPECT_EQ(setPathTime("C:\\SUB\\KEPT", folderTime, folderDate), 1);
    dosTimeOf(work + "/c/Sub/KEPT", time, date);
    EXPECT_EQ(time, folderTime);
    EXPECT_EQ(date, folderDate);
    EXPECT_EQ(setPathTime("C:\\SUB\\MISSING", folderTime, folderDate), 0);
    EXPECT_EQ(setPathTime("X:\\SUB", folderTime, folderDate), 0);

    // Answers the 71xxh functions with carry set and AX = 7100h, as a DOS without them does, and
    // passes other calls on to the normal service. The old handler is kept so it can be put back.
    pc::InterruptHandler previous = pc::hookInterrupt(0x21, [](pc::Regs& regs) {
        if (regs.ah() != 0x71) return pc::dosService(regs);
        regs.ax = 0x7100;
        regs.carry = true;
    });
    EXPECT_EQ(setPathTime("C:\\SUB", folderTime, folderDate), 0);
    // Put back before the next check, because the hook would otherwise outlive this test.
    pc::hookInterrupt(0x21, std::move(previous));
    dosTimeOf(work + "/c/Sub", time, date);
    EXPECT_NE(date, folderDate);
}

TEST_F(DosFileLayer, TextHelpers) {
    EXPECT_EQ(isPlainAscii("README.TXT"), 1);
    EXPECT_EQ(isPlainAscii("CAF\x82.TXT"), 0);
    EXPECT_EQ(isPlainAscii(""), 1);
    // Longer than an 8-bit counter reaches.
    EXPECT_EQ(isPlainAscii(std::string(300, 'a').c_str()), 1);
    // The one byte above 7Fh is at index 299, where a counter that wraps at 256 would not find it.
    EXPECT_EQ(isPlainAscii((std::string(299, 'a') + "\xE9").c_str()), 0);

    const char* forty = "C:\\FOLDER01\\FOLDER02\\FOLDER03\\FILE.TXT\\X";
    ASSERT_EQ(std::string(forty).size(), 40u);
    // The drive and "..." take 5 characters, which leaves 31 of the 36 for the end of the path. So
    // the text goes on at index 40 - 31 = 9.
    String shortened = shortenPath(forty, 36);
    EXPECT_EQ(shortened.length(), 36);
    EXPECT_EQ(std::string(shortened.text()), std::string("C:...") + (forty + 9));
    const std::string thirtySix(forty, 36);
    EXPECT_STREQ(shortenPath(thirtySix.c_str(), 36).text(), thirtySix.c_str());
    // A limit of 4 has no room for "C:...", so the path is simply cut off.
    EXPECT_STREQ(shortenPath(forty, 4).text(), "C:\\F");
}

}  // namespace
