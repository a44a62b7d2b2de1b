// The demo disk: every kind of drive-tree row, made once per build folder.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "fixtures/partition_table.h"
#include "fixtures/tool_runner.h"
#include "support/run_program.h"

namespace {

// Runs make-demo-disk in a fresh folder, then inspects the image from the outside in: file size,
// partition table, the file system at each formatted partition's start sector, and the file
// listings of the two NTFS volumes. The sectors read from the table feed the -o option of the
// later tools, so the count of five is asserted first. A second run in the same folder then has to
// leave the image in place.
TEST(FixtureDemoDisk, HoldsPrimariesLogicalsAndGapsAndIsMadeOnce) {
    std::string dir = testing_support::freshWorkDir("demo-disk");
    auto first = testing_support::runProgram("make-demo-disk", {dir});
    ASSERT_EQ(first.exitCode, 0) << first.err;
    std::string image = dir + "/demo-disk.img";
    EXPECT_EQ(first.out, image + "\n");
    struct stat st, again;
    ASSERT_EQ(stat(image.c_str(), &st), 0);
    EXPECT_EQ(st.st_size, 256 << 20);
    ASSERT_EQ(stat((dir + "/copies").c_str(), &again), 0);
    EXPECT_TRUE(S_ISDIR(again.st_mode));

    using K = fixtures::FoundPartition;
    auto found = fixtures::readPartitionTable(image);
    ASSERT_EQ(found.size(), 5u);
    struct Row {
        K::Kind kind;
        uint8_t type;
        const char* fs;
    } rows[] = {{K::primary, 0x07, "NTFS"},
                {K::primary, 0x06, "FAT16"},
                {K::extended, 0x05, nullptr},
                {K::logical, 0x07, "NTFS"},
                {K::logical, 0x0C, "FAT32"}};
    // Sector after the last one in use, at first the one after the MBR. A first partition at 2048
    // is then no gap, since 2048 is not greater than 1 + 2048.
    uint64_t end = 1;
    int gaps = 0;
    for (size_t i = 0; i < found.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(found[i].kind, rows[i].kind);
        EXPECT_EQ(found[i].type, rows[i].type);
        // The extended partition encloses the logicals. Taking its end here would put `end` past
        // their starts and hide the gaps inside it.
        if (found[i].kind != K::extended) {
            gaps += found[i].start > end + 2048;  // more than the EBR's alignment
            end = found[i].start + found[i].sectors;
        }
        if (!rows[i].fs) continue;
        std::string info = fixtures::runToolChecked({"fsstat", "-o", std::to_string(found[i].start), image});
        EXPECT_NE(info.find(std::string("File System Type: ") + rows[i].fs), std::string::npos) << info;
    }
    EXPECT_GE(gaps, 3);  // between the primaries, before and inside the extended
    EXPECT_LT(end, found[2].start + found[2].sectors);
    EXPECT_LT(found[2].start + found[2].sectors, uint64_t(st.st_size / 512));

    // Both NTFS volumes hold a tree, deleted entries among them.
    std::string system = fixtures::runToolChecked({"fls", "-r", "-p", "-o", std::to_string(found[0].start), image});
    EXPECT_NE(system.find("* 88-144-2:\tTEMP/OLDSTUFF"), std::string::npos) << system;
    EXPECT_NE(system.find("ARCHIVE/BIGLOG.TXT"), std::string::npos);
    std::string data = fixtures::runToolChecked({"fls", "-r", "-p", "-o", std::to_string(found[3].start), image});
    EXPECT_NE(data.find("PHOTOS/Holiday/DELETED.JPG"), std::string::npos) << data;

    // Same folder as before; an image written anew under a temporary name would show another
    // inode.
    auto second = testing_support::runProgram("make-demo-disk", {dir});
    ASSERT_EQ(second.exitCode, 0) << second.err;
    ASSERT_EQ(stat(image.c_str(), &again), 0);
    EXPECT_EQ(again.st_ino, st.st_ino);  // up to date: not written again
}

}  // namespace
