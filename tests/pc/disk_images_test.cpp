// Interrupt 13h as the machine answers it for image files.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "pc/disk_images.h"
#include "pc/host_options.h"
#include "pc/machine.h"
#include "run_program.h"

namespace {

// Tests the machine's disk service by filling a register set, raising interrupt 13h and checking
// the carry flag, the registers and the buffers that come back. Attached disks are state shared by
// the whole process, so the fixture detaches them before and after each test. Empty sparse images
// serve where only the size of a disk matters; images with a different fill per sector show which
// sectors a read returned. Tests without the fixture check the parsers of the disk options and of
// the host command line, and a table of transfers probes the limits of a segment.
class DiskImages : public ::testing::Test {
protected:
    std::string dir;
    void SetUp() override {
        dir = testing_support::freshWorkDir("pc_disk_images");
        pc::detachAllDisks();
    }
    void TearDown() override { pc::detachAllDisks(); }

    // Sets the length without writing data, so the file reads as zeros and even an image of more
    // than 2^32 sectors needs hardly any space where the file system supports holes. The checks
    // are EXPECT and not ASSERT because ASSERT can only be used in functions that return void.
    std::string sparseImage(const std::string& name, uint64_t sectors) {
        std::string path = dir + "/" + name;
        int fd = ::open(path.c_str(), O_CREAT | O_TRUNC | O_WRONLY, 0644);
        EXPECT_GE(fd, 0);
        EXPECT_EQ(::ftruncate(fd, off_t(sectors * 512)), 0);
        ::close(fd);
        return path;
    }
    // AX carries the function in AH and its argument in AL. Registers other than AX and DL keep
    // the values a new Regs has; the absent-disk check relies on CX being zero there.
    static pc::Regs call(uint16_t ax, uint8_t drive) {
        pc::Regs r;
        r.ax = ax;
        r.setDl(drive);
        return r;
    }
};

TEST_F(DiskImages, ExtensionsReportTheWholeDisk) {
    std::string error;
    ASSERT_TRUE(pc::attachDisk(0x80, sparseImage("a.img", 2000000), error)) << error;
    pc::Regs r = call(0x4100, 0x80);
    // The installation check passes this signature in BX and must get it back with its two bytes
    // swapped.
    r.bx = 0x55AA;
    pc::interrupt(0x13, r);
    EXPECT_FALSE(r.carry);
    EXPECT_EQ(r.bx, 0xAA55);

    // The first word tells the service how large the buffer is. 26 bytes reach just past the
    // sector size, the word at offset 24.
    uint8_t params[26] = {26, 0};
    r = call(0x4800, 0x80);
    r.ptr = params;
    pc::interrupt(0x13, r);
    EXPECT_FALSE(r.carry);
    uint64_t total;
    uint32_t heads, spt, cyl;
    std::memcpy(&cyl, params + 4, 4);
    std::memcpy(&heads, params + 8, 4);
    std::memcpy(&spt, params + 12, 4);
    std::memcpy(&total, params + 16, 8);
    EXPECT_EQ(total, 2000000u);
    EXPECT_EQ(heads, 255u);
    EXPECT_EQ(spt, 63u);
    // Only whole cylinders count: 2000000 / 16065 is 124, and the 7940 sectors left over appear in
    // the total but not in the geometry.
    EXPECT_EQ(cyl, 2000000u / (255 * 63));
    EXPECT_EQ(params[24] | (params[25] << 8), 512);
}

TEST_F(DiskImages, ClassicGeometryCapsCylindersAt1024) {
    std::string error;
    ASSERT_TRUE(pc::attachDisk(0x80, sparseImage("big.img", 255ull * 63 * 5000), error)) << error;
    pc::Regs r = call(0x0800, 0x80);
    pc::interrupt(0x13, r);
    EXPECT_FALSE(r.carry);
    // Function 08h returns the highest numbers, not counts: 254 stands for 255 heads, and 1023
    // below for 1024 cylinders.
    EXPECT_EQ(r.dh(), 254);
    EXPECT_EQ(r.cl() & 0x3F, 63);
    // The cylinder number has ten bits: CH holds the low eight and bits 6 and 7 of CL the top two.
    // For the cap, 0xC0 << 2 is 0x300, and with CH = 0xFF that makes 1023.
    EXPECT_EQ(((r.cl() & 0xC0) << 2) | r.ch(), 1023);
    EXPECT_EQ(r.dl(), 1);  // one hard disk

    r = call(0x0800, 0x81);  // absent: CX untouched
    pc::interrupt(0x13, r);
    EXPECT_TRUE(r.carry);
    EXPECT_EQ(r.cx, 0);
}

TEST_F(DiskImages, DisksOf2To32SectorsOrMoreReportTheirSize) {
    std::string error;
    ASSERT_TRUE(pc::attachDisk(0x80, sparseImage("huge.img", (1ull << 32) + 5), error)) << error;
    uint8_t params[26] = {26, 0};
    pc::Regs r = call(0x4800, 0x80);
    r.ptr = params;
    pc::interrupt(0x13, r);
    uint32_t high;
    std::memcpy(&high, params + 20, 4);
    // The total is a 64-bit value at offset 16, so its upper half starts at 20. For 2^32 + 5
    // sectors that half is 1; a count cut to 32 bits would leave it 0 and report a disk of 5
    // sectors.
    EXPECT_EQ(high, 1u);
}

TEST_F(DiskImages, ReadsPastTheEndFailAndFloppiesHaveNoExtensions) {
    std::string error;
    ASSERT_TRUE(pc::attachDisk(0x80, sparseImage("small.img", 100), error));
    ASSERT_TRUE(pc::attachDisk(0x00, sparseImage("floppy.img", 2880), error));
    uint8_t buffer[512];
    // The disk address packet: its own size, the sector count in bytes 2 and 3, the buffer's
    // offset and segment in bytes 4 to 7, and the LBA from byte 8 on.
    uint8_t packet[16] = {0x10, 0, 1, 0};
    // The packet names its buffer as segment:offset, which cannot express the address of a local
    // array, so the buffer has to come from the machine's own low memory.
    pc::LowBlock low = pc::allocateLow(512);
    packet[4] = uint8_t(low.offset);
    packet[5] = uint8_t(low.offset >> 8);
    packet[6] = uint8_t(low.segment);
    packet[7] = uint8_t(low.segment >> 8);
    // Sectors count from 0, so on a disk of 100 sectors this is the first one past the end.
    uint32_t lba = 100;
    std::memcpy(packet + 8, &lba, 4);
    pc::Regs r = call(0x4201, 0x80);
    r.ptr = packet;
    pc::interrupt(0x13, r);
    EXPECT_TRUE(r.carry);
    EXPECT_NE(r.ah(), 0);

    r = call(0x4100, 0x00);
    r.bx = 0x55AA;
    pc::interrupt(0x13, r);
    EXPECT_TRUE(r.carry);

    r = call(0x0800, 0x00);  // 1.44 MB: 80 cylinders, 2 heads, 18 sectors
    pc::interrupt(0x13, r);
    // Highest numbers again: head 1, sector 18 and cylinder 79 describe 2 * 18 * 80 = 2880
    // sectors, the size of the image.
    EXPECT_EQ(r.dh(), 1);
    EXPECT_EQ(r.cl(), 18);
    EXPECT_EQ(r.ch(), 79);

    r = call(0x0201, 0x00);  // cylinder 80 does not exist
    r.setCh(80);
    r.setCl(1);
    r.esPtr = buffer;
    pc::interrupt(0x13, r);
    EXPECT_TRUE(r.carry);
}

// Someone else cuts the image short while it is attached, after a sector
// past the cut was read: once a read meets the cut, the sectors that are
// gone fail to read like bad ones (what was read of them before is not
// kept), those that are left still read, and the run goes on.
TEST_F(DiskImages, AnImageCutShortWhileAttachedFailsOnlyWhatIsGone) {
    std::string path = dir + "/shrinking.img";
    std::string bytes(512 * 200, '\0');
    // Each sector is filled with one letter that follows from its number: sector 150 gives 150 %
    // 26 = 20, so it holds 'U'.
    for (size_t s = 0; s < 200; ++s) std::memset(&bytes[s * 512], int('A' + s % 26), 512);
    testing_support::writeFile(path, bytes);
    std::string error;
    ASSERT_TRUE(pc::attachDisk(0x80, path, error)) << error;

    // Reads one sector through function 42h and returns what the low buffer holds afterwards;
    // status becomes 0 on success and AH on failure. After a failed read the buffer may still hold
    // older bytes, so callers then look at the status alone.
    auto readSector = [&](uint32_t lba, uint8_t& status) {
        std::vector<uint8_t> sector(512, 0xEE);
        uint8_t packet[16] = {0x10, 0, 1, 0};
        uint16_t segment = 0, offset = 0;
        // Static, so repeated calls share one block of low memory instead of allocating another
        // each time.
        static const pc::LowBlock low = pc::allocateLow(512);
        segment = low.segment;
        offset = low.offset;
        std::memcpy(packet + 4, &offset, 2);
        std::memcpy(packet + 6, &segment, 2);
        std::memcpy(packet + 8, &lba, 4);
        pc::Regs r = call(0x4200, 0x80);
        r.ptr = packet;
        pc::interrupt(0x13, r);
        status = r.carry ? r.ah() : 0;
        std::memcpy(sector.data(), low.pointer, 512);
        return sector;
    };
    uint8_t status = 0xFF;
    EXPECT_EQ(readSector(150, status)[0], 'A' + 150 % 26);
    EXPECT_EQ(status, 0);

    ASSERT_EQ(::truncate(path.c_str(), 64 * 512), 0);
    // 64 is the first sector behind the cut, 150 was read successfully before it, and 199 was the
    // last of the image.
    for (uint32_t lba : {64u, 150u, 199u}) {
        readSector(lba, status);
        EXPECT_NE(status, 0) << "sector " << lba << " is gone";
    }
    for (uint32_t lba : {0u, 63u}) {
        // Looks at the last byte of the sector, so a read that stopped partway would not pass.
        // Sector 63 is the last one left, and 63 % 26 = 11 makes it 'L'.
        EXPECT_EQ(readSector(lba, status)[511], 'A' + lba % 26) << "sector " << lba;
        EXPECT_EQ(status, 0);
    }
}

TEST(DiskOptions, BadValuesAreClearErrors) {
    // A FIFO without a writer would hold a blocking open for ever.
    std::string fifo = testing_support::freshWorkDir("disk_options") + "/fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    std::string fifoValue = "80h=" + fifo;
    struct Case { bool (*apply)(const char*, std::string&); std::string value; const char* words; };
    // Each row pairs an option parser with a value it must refuse and words its message must
    // contain. Sector numbers have six bits in interrupt 13h, so a track holds at most 63 and
    // 16/64 is just over the limit.
    const Case cases[] = {
        {pc::applyDiskOption, fifoValue, "not a disk image"},
        {pc::applyDiskOption, "84h=x.img", "DRIVE=PATH"},
        {pc::applyDiskOption, "80h", "DRIVE=PATH"},
        {pc::applyDiskOption, "80h=", "no path"},
        {pc::applyDiskOption, "80h=/nonexistent/disk.img", "No such file"},
        {pc::applyDiskOption, "80h=/", "not a disk image"},
        {pc::applyNoExtOption, "00h", "hard disk"},
        {pc::applyGeometryOption, "80h=0/63", "HEADS/SECTORS"},
        {pc::applyGeometryOption, "80h=16/64", "HEADS/SECTORS"},
        {pc::applyGeometryOption, "80h=16", "HEADS/SECTORS"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(c.apply(c.value.c_str(), error)) << c.value;
        EXPECT_NE(error.find(c.words), std::string::npos) << c.value << ": " << error;
    }
    // This test has no fixture to clean up after it, so it detaches by itself any disk that a
    // wrongly accepted value would leave for later tests.
    pc::detachAllDisks();
}

TEST(HostCommandLine, OptionsNeverReachDos) {
    const char* argv[] = {"quarrik", "-lba", "--memory", "1M", "/?", "--memory=2M"};
    std::vector<char*> dos;
    std::string error;
    EXPECT_EQ(pc::parseHostCommandLine(6, const_cast<char**>(argv), dos, error), pc::HostParse::run);
    // Both spellings of a host option disappear, "--memory 1M" together with its value and
    // "--memory=2M" as one word. Of six arguments the program name, -lba and /? remain, in their
    // order. The size is an ASSERT because the next lines index the vector.
    ASSERT_EQ(dos.size(), 3u);
    EXPECT_STREQ(dos[1], "-lba");
    EXPECT_STREQ(dos[2], "/?");

    const char* bad[] = {"quarrik", "--frobnicate"};
    EXPECT_EQ(pc::parseHostCommandLine(2, const_cast<char**>(bad), dos, error), pc::HostParse::error);
    EXPECT_NE(error.find("--frobnicate"), std::string::npos);
    // An option that needs a value but comes last must be reported as an error, since no argument
    // follows it.
    const char* missing[] = {"quarrik", "--disk"};
    EXPECT_EQ(pc::parseHostCommandLine(2, const_cast<char**>(missing), dos, error), pc::HostParse::error);
    const char* help[] = {"quarrik", "--help"};
    EXPECT_EQ(pc::parseHostCommandLine(2, const_cast<char**>(help), dos, error), pc::HostParse::help);
}

}  // namespace

namespace {

// A transfer at segment:offset, by function 02h (ES:BX) or 42h (the
// packet's far pointer).
struct TransferCase {
    uint8_t function;
    uint16_t segment, offset;
    uint16_t count;
    // True when offset + count * 512 is at most 0x10000. From offset 0, 128 sectors end exactly
    // there; from 0x0200 the same count ends at 0x10200 and must be refused.
    bool fits;
};

const TransferCase transferCases[] = {
    {0x42, 0xA000, 0x0000, 128, true},   // a whole segment
    {0x42, 0xA000, 0x0000, 129, false},  // one sector past it
    {0x42, 0xA000, 0x0200, 128, false},
    {0x42, 0xFFFF, 0xFE00, 1, true},     // the last sector of the last segment
    {0x42, 0xFFFF, 0xFE01, 1, false},
    {0x42, 0xFFFF, 0xFFFF, 1, false},    // would run past the end of memory
    {0x42, 0xA000, 0x0000, 0xFFFF, false},
    {0x02, 0xA000, 0x0000, 128, true},
    {0x02, 0xA000, 0x0001, 128, false},
    {0x02, 0xFFFF, 0xFFF0, 1, false},
    {0x02, 0xA000, 0x0000, 255, false},
};

}  // namespace

// A BIOS moves sectors through the one segment it was given: a transfer
// that would wrap it (or run past the end of memory) fails with status
// 09h before a byte moves; one that fits reads every sector.
TEST_F(DiskImages, TransfersStayInsideTheSegmentTheyWereGiven) {
    std::string path = dir + "/pattern.img";
    std::string bytes(512 * 300, '\0');
    // The fill runs from 1 to 250 and is never 0, so in memory cleared beforehand a zero byte
    // means that nothing was written there.
    for (size_t s = 0; s < 300; ++s) std::memset(&bytes[s * 512], int(1 + s % 250), 512);
    testing_support::writeFile(path, bytes);
    std::string error;
    ASSERT_TRUE(pc::attachDisk(0x80, path, error)) << error;
    for (const TransferCase& c : transferCases) {
        SCOPED_TRACE(testing::Message() << "function " << std::hex << int(c.function) << " at " << c.segment << ":"
                                        << c.offset << " count " << std::dec << c.count);
        // The linear address is segment * 16 + offset, so A000:0200 becomes 0xA0200.
        uint32_t start = (uint32_t(c.segment) << 4) + c.offset;
        // The bytes the transfer would cover, as far as one segment and
        // the memory reach.
        uint32_t end = std::min({start + uint32_t(c.count) * 512, start + 0x10000, pc::memorySize});
        std::memset(pc::memory() + start, 0, end - start);
        pc::Regs r;
        uint8_t packet[16] = {0x10, 0};
        if (c.function == 0x42) {
            r = call(0x4200, 0x80);
            std::memcpy(packet + 2, &c.count, 2);
            std::memcpy(packet + 4, &c.offset, 2);
            std::memcpy(packet + 6, &c.segment, 2);
            r.ptr = packet;
        } else {
            // Function 02h has only AL for its count. The table keeps these counts at 255 or less,
            // so the OR leaves the function number in AH intact.
            r = call(uint16_t(0x0200 | c.count), 0x80);
            r.setCl(1);  // cylinder 0, head 0, sector 1: LBA 0
            r.es = c.segment;
            r.bx = c.offset;
        }
        pc::interrupt(0x13, r);
        // Function 42h writes the number of sectors moved back into the packet, function 02h
        // returns it in AL. A refused transfer must report 0 in either place.
        uint16_t moved = c.function == 0x42 ? uint16_t(packet[2] | (packet[3] << 8)) : r.al();
        if (c.fits) {
            EXPECT_FALSE(r.carry);
            EXPECT_EQ(moved, c.count);
            EXPECT_EQ(pc::memory()[start], 1);
            // The last byte belongs to sector count - 1: for 128 sectors that is sector 127,
            // filled with 128.
            EXPECT_EQ(pc::memory()[end - 1], 1 + (c.count - 1) % 250);
        } else {
            EXPECT_TRUE(r.carry);
            EXPECT_EQ(r.ah(), 0x09);
            EXPECT_EQ(moved, 0);
            EXPECT_EQ(std::count(pc::memory() + start, pc::memory() + end, 0), long(end - start)) << "nothing moved";
        }
    }
}
