// Files through DOS handles: create, open, read, write, seek, close, and a
// drive with a size limit that fills up.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <unistd.h>

#include <filesystem>

#include "dos_calls.h"
#include "pc/disk_images.h"
#include "pc/dos.h"
#include "pc/dos_errors.h"

using namespace dos_calls;

namespace {

using DosHandles = DosDriveTest;

uint32_t seek(uint16_t handle, uint8_t origin, int32_t offset, bool* carry = nullptr) {
    pc::Regs regs;
    regs.ax = uint16_t(0x4200 | origin);
    regs.bx = handle;
    regs.cx = uint16_t(uint32_t(offset) >> 16);
    regs.dx = uint16_t(offset);
    int21(regs);
    if (carry) *carry = regs.carry;
    return (uint32_t(regs.dx) << 16) | regs.ax;
}

TEST_F(DosHandles, WriteSeekReadRoundTrip) {
    Answer made = createFile("C:\\DATA.BIN");
    ASSERT_FALSE(made.carry);
    EXPECT_GE(made.ax, 5);
    uint16_t handle = made.ax;
    for (const char* part : {"01234", "56789"}) {
        Answer wrote = writeBytes(handle, part);
        EXPECT_FALSE(wrote.carry);
        EXPECT_EQ(wrote.ax, 5);
    }
    EXPECT_EQ(seek(handle, 0, 4), 4u);
    EXPECT_EQ(readBytes(handle, 3), "456");
    EXPECT_EQ(seek(handle, 1, -2), 5u);
    EXPECT_EQ(seek(handle, 2, 0), 10u);
    EXPECT_EQ(readBytes(handle, 5), "");
    bool carry = false;
    seek(handle, 1, -11, &carry);
    EXPECT_TRUE(carry);
    EXPECT_FALSE(closeFile(handle).carry);
    EXPECT_EQ(testing_support::readFile(host("DATA.BIN")), "0123456789");

    // Reading a table byte by byte, as the character table is read.
    Answer table = openFile("C:\\DATA.BIN");
    ASSERT_FALSE(table.carry);
    EXPECT_EQ(seek(table.ax, 0, 7), 7u);
    EXPECT_EQ(readBytes(table.ax, 1), "7");
    EXPECT_EQ(seek(table.ax, 0, 12), 12u);
    EXPECT_EQ(readBytes(table.ax, 1), "");
    closeFile(table.ax);

    // A write of 0 bytes cuts the file at the position.
    Answer again = openFile("C:\\DATA.BIN", 2);
    ASSERT_FALSE(again.carry);
    seek(again.ax, 0, 3);
    EXPECT_FALSE(writeBytes(again.ax, "").carry);
    closeFile(again.ax);
    EXPECT_EQ(testing_support::readFile(host("DATA.BIN")), "012");
}

// A read-only handle reads through a block of the file and keeps its own
// position: reads across and beyond its blocks, reads longer than one,
// relative seeks, and bytes the machine writes through another handle
// after the block was read.
TEST_F(DosHandles, ReadOnlyHandlesReadWhatTheFileHolds) {
    std::string bytes(40000, '\0');
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = char('a' + i * 7 % 26);
    hostFile("TABLE.DAT", bytes);
    Answer table = openFile("C:\\TABLE.DAT");
    ASSERT_FALSE(table.carry);
    uint16_t h = table.ax;

    struct Case {
        uint32_t at;
        uint16_t count;
    };
    for (const Case& c : std::vector<Case>{{0, 1}, {16383, 2}, {16380, 10}, {5, 1}, {100, 20000}, {39990, 100},
                                          {40000, 1}, {50000, 1}, {32768, 1}}) {
        EXPECT_EQ(seek(h, 0, int32_t(c.at)), c.at);
        std::string want = c.at < bytes.size() ? bytes.substr(c.at, c.count) : "";
        EXPECT_EQ(readBytes(h, c.count), want) << c.count << " bytes at " << c.at;
        EXPECT_EQ(seek(h, 1, 0), c.at + want.size()) << "the position moves by what was read";
    }
    EXPECT_EQ(seek(h, 0, 10), 10u);
    EXPECT_EQ(seek(h, 1, -3), 7u);
    EXPECT_EQ(readBytes(h, 3), bytes.substr(7, 3));
    EXPECT_EQ(seek(h, 2, -1), 39999u);
    EXPECT_EQ(readBytes(h, 5), bytes.substr(39999));

    EXPECT_EQ(seek(h, 0, 7), 7u);
    EXPECT_EQ(readBytes(h, 5), bytes.substr(7, 5));
    Answer writer = openFile("C:\\TABLE.DAT", 2);
    ASSERT_FALSE(writer.carry);
    seek(writer.ax, 0, 8);
    EXPECT_FALSE(writeBytes(writer.ax, "XYZ").carry);
    closeFile(writer.ax);
    EXPECT_EQ(seek(h, 0, 7), 7u);
    EXPECT_EQ(readBytes(h, 5), bytes.substr(7, 1) + "XYZ" + bytes.substr(11, 1))
        << "a write through another handle is seen";

    // Writes to other files leave the block; one through another name of
    // the same host file does not.
    hostLink("LINK.DAT", "TABLE.DAT");
    Answer other = createFile("C:\\OTHER.DAT");
    ASSERT_FALSE(other.carry);
    EXPECT_FALSE(writeBytes(other.ax, "other").carry);
    closeFile(other.ax);
    EXPECT_EQ(seek(h, 0, 7), 7u);
    EXPECT_EQ(readBytes(h, 5), bytes.substr(7, 1) + "XYZ" + bytes.substr(11, 1));
    Answer linked = openFile("C:\\LINK.DAT", 1);
    ASSERT_FALSE(linked.carry);
    seek(linked.ax, 0, 9);
    EXPECT_FALSE(writeBytes(linked.ax, "!").carry);
    closeFile(linked.ax);
    EXPECT_EQ(seek(h, 0, 7), 7u);
    EXPECT_EQ(readBytes(h, 5), bytes.substr(7, 1) + "X!Z" + bytes.substr(11, 1)) << "written through a link";

    // A file made and still being written, opened for reading meanwhile.
    Answer fresh = createFile("C:\\FRESH.DAT");
    ASSERT_FALSE(fresh.carry);
    EXPECT_FALSE(writeBytes(fresh.ax, "abc").carry);
    Answer reader = openFile("C:\\FRESH.DAT");
    ASSERT_FALSE(reader.carry);
    EXPECT_EQ(readBytes(reader.ax, 10), "abc");
    EXPECT_EQ(seek(fresh.ax, 0, 1), 1u);
    EXPECT_FALSE(writeBytes(fresh.ax, "BCD").carry);
    EXPECT_EQ(seek(reader.ax, 0, 0), 0u);
    EXPECT_EQ(readBytes(reader.ax, 10), "aBCD") << "written after the read";
    EXPECT_EQ(seek(fresh.ax, 1, 0), 4u);
    closeFile(reader.ax);
    closeFile(fresh.ax);

    EXPECT_EQ(seek(h, 0, 7), 7u);
    EXPECT_EQ(readBytes(h, 1), bytes.substr(7, 1));
    Answer cut = createFile("C:\\TABLE.DAT");
    ASSERT_FALSE(cut.carry);
    closeFile(cut.ax);
    EXPECT_EQ(seek(h, 0, 7), 7u);
    EXPECT_EQ(readBytes(h, 5), "") << "the file was made empty again";
    closeFile(h);
}

TEST_F(DosHandles, HandleAndAccessErrors) {
    hostFile("A.TXT", "abc");
    Answer readOnly = openFile("C:\\A.TXT", 0);
    ASSERT_FALSE(readOnly.carry);
    EXPECT_EQ(writeBytes(readOnly.ax, "x").ax, pc::errorAccessDenied);
    Answer writeOnly = openFile("C:\\A.TXT", 1);
    ASSERT_FALSE(writeOnly.carry);
    EXPECT_EQ(handleCall(0x3F00, writeOnly.ax, nullptr, 0).ax, pc::errorAccessDenied);
    EXPECT_EQ(openFile("C:\\A.TXT", 3).ax, pc::errorInvalidAccess);
    closeFile(readOnly.ax);
    closeFile(writeOnly.ax);

    EXPECT_EQ(closeFile(readOnly.ax).ax, pc::errorInvalidHandle);
    EXPECT_EQ(closeFile(0).ax, pc::errorInvalidHandle);
    EXPECT_EQ(closeFile(300).ax, pc::errorInvalidHandle);
    EXPECT_EQ(readBytes(9, 1), "<error>");

    // DOS's default table has room for 15 files beside the standard handles.
    std::vector<uint16_t> handles;
    for (;;) {
        Answer a = openFile("C:\\A.TXT");
        if (a.carry) {
            EXPECT_EQ(a.ax, pc::errorTooManyOpenFiles);
            break;
        }
        handles.push_back(a.ax);
    }
    EXPECT_EQ(handles.size(), 15u);
    EXPECT_EQ(createFile("C:\\NEW.TXT").ax, pc::errorTooManyOpenFiles);
    EXPECT_FALSE(std::filesystem::exists(host("NEW.TXT")));
    for (uint16_t h : handles) closeFile(h);
    EXPECT_FALSE(openFile("C:\\A.TXT").carry);
}

TEST_F(DosHandles, HostFilesThatAreNoFilesAreRefused) {
    ASSERT_EQ(mkfifo(host("PIPE").c_str(), 0600), 0);
    hostFile("LOCKED.TXT", "keep");
    chmod(host("LOCKED.TXT").c_str(), 0444);
    // Opening a FIFO for reading would wait for a writer forever.
    EXPECT_EQ(openFile("C:\\PIPE").ax, pc::errorAccessDenied);
    EXPECT_EQ(createFile("C:\\PIPE").ax, pc::errorAccessDenied);
    EXPECT_EQ(openFile("C:\\LOCKED.TXT", 2).ax, pc::errorAccessDenied);
    EXPECT_EQ(createFile("C:\\LOCKED.TXT").ax, pc::errorAccessDenied);
    EXPECT_EQ(deleteFile("C:\\LOCKED.TXT").ax, pc::errorAccessDenied);
    EXPECT_EQ(testing_support::readFile(host("LOCKED.TXT")), "keep");
}

// A disk image the BIOS serves is read-only to DOS, under any of its
// names; the dump file of -test may be one.
TEST_F(DosHandles, AttachedDisksAreNeverWritten) {
    const std::string disk(1024, 'd');
    hostFile("DISK.IMG", disk);
    ASSERT_EQ(::link(host("DISK.IMG").c_str(), host("ALSO.IMG").c_str()), 0);
    hostLink("VIA.IMG", "DISK.IMG");
    std::string error;
    ASSERT_TRUE(pc::attachDisk(0x81, host("DISK.IMG"), error)) << error;
    for (const char* name : {"C:\\DISK.IMG", "C:\\ALSO.IMG", "C:\\VIA.IMG"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(createFile(name).ax, pc::errorAccessDenied);
        EXPECT_EQ(openFile(name, 1).ax, pc::errorAccessDenied);
        EXPECT_EQ(openFile(name, 2).ax, pc::errorAccessDenied);
        Answer reading = openFile(name, 0);
        ASSERT_FALSE(reading.carry);
        EXPECT_EQ(readBytes(reading.ax, 4), "dddd");
        EXPECT_EQ(writeBytes(reading.ax, "x").ax, pc::errorAccessDenied);
        closeFile(reading.ax);
    }
    EXPECT_EQ(deleteFile("C:\\DISK.IMG").ax, pc::errorAccessDenied);
    EXPECT_EQ(deleteFile("C:\\ALSO.IMG").ax, pc::errorAccessDenied);
    EXPECT_EQ(testing_support::readFile(host("DISK.IMG")), disk);
    pc::detachAllDisks();
}

// A file with a second name, which may lie outside the drive's folder, is
// never written through: creating it makes a new file under its name, and
// opening it for writing is refused.
TEST_F(DosHandles, FilesWithOtherNamesAreReplacedNotWrittenThrough) {
    ASSERT_EQ(::link((outside + "/secret.txt").c_str(), host("LINKED.TXT").c_str()), 0);
    ASSERT_EQ(::link((outside + "/secret.txt").c_str(), host("SECOND.TXT").c_str()), 0);
    EXPECT_EQ(openFile("C:\\LINKED.TXT", 1).ax, pc::errorAccessDenied);
    EXPECT_EQ(openFile("C:\\LINKED.TXT", 2).ax, pc::errorAccessDenied);
    Answer reading = openFile("C:\\LINKED.TXT", 0);
    ASSERT_FALSE(reading.carry);
    EXPECT_EQ(readBytes(reading.ax, 7), "outside");
    closeFile(reading.ax);

    Answer made = createFile("C:\\LINKED.TXT");
    ASSERT_FALSE(made.carry);
    EXPECT_EQ(writeBytes(made.ax, "mine").ax, 4);
    closeFile(made.ax);
    EXPECT_EQ(testing_support::readFile(host("LINKED.TXT")), "mine");
    EXPECT_EQ(testing_support::readFile(outside + "/secret.txt"), "outside");
    EXPECT_EQ(testing_support::readFile(host("SECOND.TXT")), "outside");
    // Now a name of its own: written in place as any file.
    Answer again = openFile("C:\\LINKED.TXT", 2);
    ASSERT_FALSE(again.carry);
    EXPECT_EQ(writeBytes(again.ax, "M").ax, 1);
    closeFile(again.ax);
    EXPECT_EQ(testing_support::readFile(host("LINKED.TXT")), "Mine");
    EXPECT_EQ(std::filesystem::hard_link_count(outside + "/secret.txt"), 2u);
}

TEST_F(DosHandles, AFullDriveGivesShortWrites) {
    std::string limited = work + "/d";
    std::filesystem::create_directories(limited + "/old");
    testing_support::writeFile(limited + "/old/OLD.BIN", std::string(300, 'o'));
    mapDrive("D=" + limited + ",size=1K");

    Answer made = createFile("D:\\NEW.BIN");
    ASSERT_FALSE(made.carry);
    Answer first = writeBytes(made.ax, std::string(500, 'a'));
    EXPECT_FALSE(first.carry);
    EXPECT_EQ(first.ax, 500);
    Answer second = writeBytes(made.ax, std::string(500, 'b'));
    EXPECT_FALSE(second.carry);
    EXPECT_EQ(second.ax, 1024 - 300 - 500);
    Answer full = writeBytes(made.ax, "c");
    EXPECT_FALSE(full.carry);
    EXPECT_EQ(full.ax, 0);
    // Bytes that overwrite the file take no new room.
    seek(made.ax, 0, 0);
    EXPECT_EQ(writeBytes(made.ax, std::string(100, 'z')).ax, 100);
    closeFile(made.ax);
    EXPECT_EQ(std::filesystem::file_size(limited + "/NEW.BIN"), 724u);

    // Deleting and truncating give room back.
    EXPECT_FALSE(deleteFile("D:\\OLD\\OLD.BIN").carry);
    Answer again = createFile("D:\\NEW.BIN");
    ASSERT_FALSE(again.carry);
    EXPECT_EQ(writeBytes(again.ax, std::string(1000, 'n')).ax, 1000);
    EXPECT_EQ(writeBytes(again.ax, std::string(100, 'n')).ax, 24);
    closeFile(again.ax);
}

// A drive whose media goes after so many bytes (notready=BYTES): the
// write that reaches the count keeps what came before it and fails as a
// critical error; every later call on the drive fails the same way.
TEST_F(DosHandles, ADriveThatLosesItsMediaMidWrite) {
    std::string failing = work + "/d";
    std::filesystem::create_directories(failing);
    ASSERT_TRUE(mapDrive("D=" + failing + ",notready=1000,size=1M"));
    Answer made = createFile("D:\\A.BIN");
    ASSERT_FALSE(made.carry);
    EXPECT_EQ(writeBytes(made.ax, std::string(600, 'a')).ax, 600);
    Answer cut = writeBytes(made.ax, std::string(600, 'b'));
    EXPECT_TRUE(cut.carry);
    EXPECT_EQ(cut.ax, pc::errorFailOnInt24);
    Answer after = writeBytes(made.ax, "c");
    EXPECT_TRUE(after.carry);
    EXPECT_EQ(after.ax, pc::errorFailOnInt24);
    EXPECT_EQ(createFile("D:\\B.BIN").ax, pc::errorFailOnInt24);
    EXPECT_FALSE(closeFile(made.ax).carry);
    EXPECT_EQ(testing_support::readFile(failing + "/A.BIN"), std::string(600, 'a') + std::string(400, 'b'));
    EXPECT_FALSE(createFile("C:\\STILL.TXT").carry);  // other drives go on

    // A write that ends on the count itself is whole; the next one fails.
    std::string exact = work + "/e";
    std::filesystem::create_directories(exact);
    ASSERT_TRUE(mapDrive("E=" + exact + ",notready=600"));
    Answer e = createFile("E:\\A.BIN");
    EXPECT_EQ(writeBytes(e.ax, std::string(600, 'a')).ax, 600);
    EXPECT_EQ(writeBytes(e.ax, "b").ax, pc::errorFailOnInt24);
    closeFile(e.ax);

    std::string error;
    EXPECT_FALSE(pc::applyDriveOption(("F=" + exact + ",notready=soon").c_str(), error));
    EXPECT_NE(error.find("not a size: soon"), std::string::npos) << error;
}

TEST_F(DosHandles, BuffersGivenAsFarAddresses) {
    hostFile("LOW.TXT", "low memory");
    pc::LowBlock block = pc::allocateLow(64);
    std::memcpy(block.pointer, "C:\\LOW.TXT", 11);
    pc::Regs regs;
    regs.ax = 0x3D00;
    regs.ds = block.segment;
    regs.dx = block.offset;
    ASSERT_FALSE(int21(regs).carry);
    uint16_t handle = regs.ax;
    regs = pc::Regs();
    regs.ax = 0x3F00;
    regs.bx = handle;
    regs.cx = 10;
    regs.ds = block.segment;
    regs.dx = uint16_t(block.offset + 32);
    ASSERT_FALSE(int21(regs).carry);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(block.pointer) + 32, regs.ax), "low memory");
    closeFile(handle);

    // The last 32 bytes of memory: a path with no NUL there ends at the end
    // of memory, and a find record there is cut off, never written past it.
    uint8_t* last = pc::farPointer(0xFFFF, 0xFFF0);
    std::memset(last, 'A', 32);
    regs = pc::Regs();
    regs.ax = 0x3D00;
    regs.ds = 0xFFFF;
    regs.dx = 0xFFF0;
    EXPECT_EQ(int21(regs).ax, pc::errorPathNotFound);
    regs = pc::Regs();
    regs.ax = 0x1A00;
    regs.ds = 0xFFFF;
    regs.dx = 0xFFF0;
    int21(regs);
    EXPECT_FALSE(pathCall(0x4E00, "C:\\*.*", 0xFF).carry);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(last) + 30, 2), "LO");
    regs = pc::Regs();
    regs.ax = 0x2F00;
    int21(regs);
    EXPECT_EQ(regs.es, 0xFFFF);
    EXPECT_EQ(regs.bx, 0xFFF0);
}

}  // namespace
