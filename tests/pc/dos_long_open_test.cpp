// 716Ch, the open and create of DOS 7, and file sizes: handles opened with
// the extended-size flag grow past 4 GiB and are sought there with 7142h;
// every other handle stops at 4 GiB - 1 bytes, as on FAT. The big files
// are sparse: only the bytes written take room.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "dos_calls.h"
#include "long_calls.h"
#include "pc/dos_errors.h"

using namespace dos_calls;
namespace lc = long_calls;

namespace {

constexpr uint64_t fourGiB = 1ull << 32;

class DosLongOpen : public DosDriveTest {};

TEST_F(DosLongOpen, ActionsOnFilesThatAreAndAreNot) {
    hostFolder("A folder");
    hostFile("Locked.txt", "locked");
    chmod(host("Locked.txt").c_str(), 0444);
    struct Case {
        const char* name;
        bool exists;  // made anew holding "old" when true
        uint16_t mode, action, attributes;
        uint16_t error, taken;
        // The file's bytes after the call and an "x" written through the
        // handle, which only a handle for writing takes; nullptr: no file.
        const char* after;
    };
    const Case cases[] = {
        {"Open.txt", true, 0, 0x01, 0, 0, 1, "old"},
        {"Open.txt", false, 0, 0x01, 0, pc::errorFileNotFound, 0, nullptr},
        {"Open.txt", true, 0x04, 0x01, 0, 0, 1, "old"},  // read-only keeping the access time
        {"Make.txt", false, lc::readWrite, 0x10, 0, 0, 2, "x"},
        {"Make.txt", true, lc::readWrite, 0x10, 0, pc::errorFileExists, 0, "old"},
        {"Make.txt", true, lc::readWrite, 0x00, 0, pc::errorFileExists, 0, "old"},
        {"Cut.txt", true, lc::readWrite, 0x12, 0, 0, 3, "x"},
        {"Cut.txt", true, 0, 0x02, 0, 0, 3, ""},  // cut, then read only
        {"Cut.txt", false, lc::readWrite, 0x12, 0, 0, 2, "x"},
        {"Either.txt", true, lc::readWrite, 0x11, 0, 0, 1, "xld"},
        {"Either.txt", false, 0x01, 0x11, 0, 0, 2, "x"},
        {"Both.txt", true, lc::readWrite, 0x13, 0, 0, 3, "x"},  // opened and cut is cut
        {"Both.txt", false, lc::readWrite, 0x13, 0, 0, 2, "x"},
        {"Bad.txt", true, lc::readWrite, 0x04, 0, pc::errorInvalidFunction, 0, "old"},
        {"Bad.txt", true, lc::readWrite, 0x21, 0, pc::errorInvalidFunction, 0, "old"},
        {"Bad.txt", true, 0x03, 0x01, 0, pc::errorInvalidAccess, 0, "old"},
        {"Bad.txt", false, lc::readWrite, 0x10, 0x10, pc::errorAccessDenied, 0, nullptr},
        {"Locked.txt", false, lc::readWrite, 0x01, 0, pc::errorAccessDenied, 0, "locked"},
        {"Locked.txt", false, lc::readWrite, 0x12, 0, pc::errorAccessDenied, 0, "locked"},
        {"Locked.txt", false, 0, 0x01, 0, 0, 1, "locked"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.name << " mode " << c.mode << " action " << c.action);
        const std::string name = c.name;
        if (name != "Locked.txt") {
            std::filesystem::remove(host(name));
            if (c.exists) hostFile(name, "old");
        }
        uint16_t taken = 0;
        Answer a = lc::openLong("C:\\" + name, c.mode, c.action, &taken, c.attributes);
        EXPECT_EQ(a.carry ? a.ax : 0, c.error);
        if (!a.carry) {
            EXPECT_EQ(taken, c.taken);
            EXPECT_EQ(writeBytes(a.ax, "x").carry, (c.mode & 3) == 0);
            closeFile(a.ax);
        }
        if (c.after) {
            EXPECT_EQ(testing_support::readFile(host(name)), c.after);
        } else {
            EXPECT_FALSE(std::filesystem::exists(host(name)));
        }
    }
    EXPECT_EQ(lc::openLong("C:\\A folder", 0, 0x01).ax, pc::errorAccessDenied);
    EXPECT_EQ(lc::openLong("C:\\A folder", lc::readWrite, 0x12).ax, pc::errorAccessDenied);
    // The read-only attribute of a file made is the host's missing write bit.
    Answer made = lc::openLong("C:\\Made locked.txt", lc::readWrite, 0x10, nullptr, 0x01);
    ASSERT_FALSE(made.carry);
    EXPECT_FALSE(writeBytes(made.ax, "m").carry);
    closeFile(made.ax);
    EXPECT_EQ(std::filesystem::status(host("Made locked.txt")).permissions() & std::filesystem::perms::owner_write,
              std::filesystem::perms::none);
}

TEST_F(DosLongOpen, ExtendedSizeHandlesGoPast4GiB) {
    Answer big = lc::openLong("C:\\Big file.bin", lc::readWrite | lc::extendedSize, 0x12);
    ASSERT_FALSE(big.carry);
    int64_t offset = int64_t(5 * (fourGiB / 4));  // 5 GiB
    ASSERT_FALSE(lc::seekLong(big.ax, 0, offset).carry);
    EXPECT_EQ(offset, int64_t(5ull << 30));
    EXPECT_EQ(writeBytes(big.ax, "tail").ax, 4);
    EXPECT_EQ(std::filesystem::file_size(host("Big file.bin")), (5ull << 30) + 4);
    offset = -4;
    ASSERT_FALSE(lc::seekLong(big.ax, 2, offset).carry);
    EXPECT_EQ(offset, int64_t(5ull << 30));
    EXPECT_EQ(readBytes(big.ax, 10), "tail");
    offset = -int64_t(fourGiB);
    ASSERT_FALSE(lc::seekLong(big.ax, 1, offset).carry);
    EXPECT_EQ(offset, int64_t((5ull << 30) + 4 - fourGiB));
    EXPECT_EQ(readBytes(big.ax, 2), std::string(2, '\0'));
    // Nothing before the start, nor past what a position can hold.
    offset = -int64_t(6ull << 30);
    EXPECT_EQ(lc::seekLong(big.ax, 1, offset).ax, pc::errorInvalidFunction);
    offset = INT64_MAX;
    EXPECT_EQ(lc::seekLong(big.ax, 2, offset).ax, pc::errorInvalidFunction);
    offset = 0;
    EXPECT_EQ(lc::seekLong(big.ax, 3, offset).ax, pc::errorInvalidFunction);
    // 42h keeps its 32 bits: DX:AX cannot say where the handle is past them.
    offset = 0;
    ASSERT_FALSE(lc::seekLong(big.ax, 2, offset).carry);
    EXPECT_EQ(handleCall(0x4201, big.ax).ax, pc::errorInvalidFunction);
    closeFile(big.ax);

    // Opened again with the flag, for reading, the end is reached.
    Answer again = lc::openLong("C:\\big FILE.bin", 0 | lc::extendedSize, 0x01);
    ASSERT_FALSE(again.carry);
    offset = -2;
    ASSERT_FALSE(lc::seekLong(again.ax, 2, offset).carry);
    EXPECT_EQ(readBytes(again.ax, 10), "il");
    closeFile(again.ax);
}

TEST_F(DosLongOpen, EveryOtherHandleStopsAt4GiBLessOne) {
    // A write that would go past the limit writes what fits, as on a full
    // disk: carry clear, a short count, then 0.
    auto fillToTheLimit = [&](uint16_t handle) {
        pc::Regs regs;
        regs.ax = 0x4200;
        regs.bx = handle;
        regs.cx = 0xFFFF;
        regs.dx = 0xFFFD;
        ASSERT_FALSE(int21(regs).carry);
        Answer first = writeBytes(handle, "abcdef");
        EXPECT_FALSE(first.carry);
        EXPECT_EQ(first.ax, 2);
        Answer second = writeBytes(handle, "gh");
        EXPECT_FALSE(second.carry);
        EXPECT_EQ(second.ax, 0);
    };
    Answer plainLong = lc::openLong("C:\\Long plain.bin", lc::readWrite, 0x10);
    ASSERT_FALSE(plainLong.carry);
    int64_t offset = int64_t(fourGiB);
    EXPECT_EQ(lc::seekLong(plainLong.ax, 0, offset).ax, pc::errorInvalidFunction);
    fillToTheLimit(plainLong.ax);
    closeFile(plainLong.ax);
    EXPECT_EQ(std::filesystem::file_size(host("Long plain.bin")), fourGiB - 1);

    Answer created = createFile("C:\\PLAIN.BIN");
    ASSERT_FALSE(created.carry);
    fillToTheLimit(created.ax);
    closeFile(created.ax);
    EXPECT_EQ(std::filesystem::file_size(host("PLAIN.BIN")), fourGiB - 1);

    // A file grown past the limit by another program: a plain handle reads
    // the first 4 GiB - 1 bytes and cannot seek to its end.
    std::filesystem::resize_file(host("PLAIN.BIN"), 5ull << 30);
    Answer opened = openFile("C:\\PLAIN.BIN", 2);
    ASSERT_FALSE(opened.carry);
    EXPECT_EQ(handleCall(0x4202, opened.ax).ax, pc::errorInvalidFunction);
    offset = 0;
    EXPECT_EQ(lc::seekLong(opened.ax, 2, offset).ax, pc::errorInvalidFunction);
    offset = int64_t(fourGiB - 1);
    ASSERT_FALSE(lc::seekLong(opened.ax, 0, offset).carry);
    Answer atLimit = writeBytes(opened.ax, "z");
    EXPECT_FALSE(atLimit.carry);
    EXPECT_EQ(atLimit.ax, 0);
    closeFile(opened.ax);
    EXPECT_EQ(std::filesystem::file_size(host("PLAIN.BIN")), 5ull << 30);
}

}  // namespace
