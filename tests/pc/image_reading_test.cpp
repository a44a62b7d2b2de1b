// Image files as interrupt 13h reads them, a chunk at a time with the
// chunks after a walk read ahead: every sector arrives where it belongs,
// whatever the image's size, the order of the reads, a bad spot on the way
// or someone cutting the file short under the program.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "pc/chunk_cache.h"
#include "pc/disk_images.h"
#include "pc/host_options.h"
#include "pc/machine.h"
#include "run_program.h"

namespace {

constexpr uint64_t sectorBytes = 512;
constexpr uint64_t chunk = 128;  // sectors the machine reads from the file at once

// Byte `i` of sector `lba` of the image made with `seed`: the sector's
// number in its first eight bytes, so that a sector read from the wrong
// place, or from another image, never passes for the right one.
uint8_t patternByte(uint8_t seed, uint64_t lba, size_t i) {
    if (i < 8) return uint8_t(lba >> (8 * i));
    return uint8_t(seed * 29 + lba * 131 + i * 7);
}

class ImageReading : public ::testing::Test {
protected:
    std::string dir;
    pc::LowBlock low{};

    void SetUp() override {
        dir = testing_support::freshWorkDir("pc_image_reading");
        pc::detachAllDisks();
        static const pc::LowBlock block = pc::allocateLow(uint16_t(8 * sectorBytes));
        low = block;
    }
    void TearDown() override { pc::detachAllDisks(); }

    // An image of `sectors` whole sectors and `tail` bytes more, attached
    // as drive 80h.
    std::string attachPatterned(const std::string& name, uint64_t sectors, uint8_t seed, size_t tail = 0) {
        std::string bytes(sectors * sectorBytes + tail, '\0');
        for (uint64_t s = 0; s < sectors; ++s)
            for (size_t i = 0; i < sectorBytes; ++i) bytes[s * sectorBytes + i] = char(patternByte(seed, s, i));
        std::string path = dir + "/" + name;
        testing_support::writeFile(path, bytes);
        std::string error;
        EXPECT_TRUE(pc::attachDisk(0x80, path, error)) << error;
        return path;
    }

    // Function 42h for `count` sectors from `lba`: the BIOS status, the
    // sectors it says it moved.
    uint8_t read(uint64_t lba, uint16_t count, uint16_t& moved) {
        uint8_t packet[16] = {0x10, 0};
        std::memcpy(packet + 2, &count, 2);
        std::memcpy(packet + 4, &low.offset, 2);
        std::memcpy(packet + 6, &low.segment, 2);
        std::memcpy(packet + 8, &lba, 8);
        std::memset(low.pointer, 0xEE, size_t(count) * sectorBytes);
        pc::Regs r;
        r.ax = 0x4200;
        r.setDl(0x80);
        r.ptr = packet;
        pc::interrupt(0x13, r);
        moved = uint16_t(packet[2] | (packet[3] << 8));
        return r.carry ? r.ah() : 0;
    }
    uint8_t read(uint64_t lba) {
        uint16_t moved = 0;
        return read(lba, 1, moved);
    }
    // Whether the `index`th sector of the last read holds sector `lba`.
    bool holds(uint8_t seed, uint64_t lba, size_t index = 0) const {
        const uint8_t* sector = low.pointer + index * sectorBytes;
        for (size_t i = 0; i < sectorBytes; ++i)
            if (sector[i] != patternByte(seed, lba, i)) return false;
        return true;
    }
    // Reads `lba` and checks it arrived whole and right.
    ::testing::AssertionResult readsRight(uint8_t seed, uint64_t lba) {
        if (uint8_t status = read(lba)) return ::testing::AssertionFailure() << "status " << int(status);
        if (!holds(seed, lba)) return ::testing::AssertionFailure() << "wrong bytes";
        return ::testing::AssertionSuccess();
    }
};

// Images of every size around the chunk's: the walk in order (read
// ahead), the walk backwards and in strides (not read ahead) and the
// reads that cross a chunk's or the image's end all give each sector its
// own bytes, and a sector past the end, or the bytes of a last sector
// that is not whole, never reads. Each image follows the one before in
// the same drive, so a chunk or a read-ahead of the one before would
// show.
TEST_F(ImageReading, EverySectorOfAnySizeReadsWhereItBelongs) {
    struct Size { uint64_t sectors; size_t tail; };
    const Size sizes[] = {{1, 0}, {chunk - 1, 0}, {chunk, 0}, {chunk + 1, 0}, {300, 0},
                          {8 * chunk + 5, 0}, {300, 100}, {2, 511}};
    uint8_t seed = 0;
    for (const Size& size : sizes) {
        ++seed;
        const uint64_t n = size.sectors;
        SCOPED_TRACE(testing::Message() << n << " sectors and " << size.tail << " bytes");
        attachPatterned("image" + std::to_string(seed) + ".img", n, seed, size.tail);
        EXPECT_EQ(pc::diskImageInfo(0x80).totalSectors, n);
        for (uint64_t lba = 0; lba < n; ++lba) ASSERT_TRUE(readsRight(seed, lba)) << "walk, sector " << lba;
        EXPECT_NE(read(n), 0) << "the sector past the end";
        for (uint64_t lba = n; lba-- > 0;) ASSERT_TRUE(readsRight(seed, lba)) << "backwards, sector " << lba;
        for (uint64_t lba = 0; lba < n; lba += 37) ASSERT_TRUE(readsRight(seed, (lba * 5) % n)) << "strides";

        // Eight sectors across the first chunk's end, then across the
        // image's: what lies inside arrives, the rest fails.
        uint16_t moved = 0;
        if (n >= chunk + 4) {
            EXPECT_EQ(read(chunk - 4, 8, moved), 0);
            for (size_t i = 0; i < 8; ++i) EXPECT_TRUE(holds(seed, chunk - 4 + i, i)) << "across the chunk, " << i;
        }
        uint64_t from = n >= 3 ? n - 3 : 0;
        EXPECT_NE(read(from, 8, moved), 0);
        EXPECT_EQ(moved, n - from);
        for (size_t i = 0; i < moved; ++i) EXPECT_TRUE(holds(seed, from + i, i)) << "up to the end, " << i;
    }
}

// A walk in order over more chunks than the machine keeps (a pass over a
// whole MFT) does not push out what it read elsewhere before: the chunk
// read first still answers afterwards. The image is changed behind the
// machine's back to tell a kept chunk (the bytes as they were) from one
// read again (the new ones); images are read as if nothing wrote them.
TEST_F(ImageReading, AWalkDoesNotPushOutWhatWasReadBefore) {
    const uint64_t walked = (pc::ChunkCache::cachedChunks + 8) * chunk;
    const uint64_t elsewhere = walked + 3 * chunk + 17;
    std::string path = attachPatterned("walk-over.img", walked + 4 * chunk, 9);
    ASSERT_TRUE(readsRight(9, elsewhere));
    for (uint64_t lba = 0; lba < walked; ++lba) ASSERT_TRUE(readsRight(9, lba)) << "sector " << lba;

    const int fd = ::open(path.c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    const std::string changed(sectorBytes, 'X');
    ASSERT_EQ(::pwrite(fd, changed.data(), changed.size(), off_t(elsewhere * sectorBytes)), ssize_t(sectorBytes));
    ::close(fd);
    EXPECT_TRUE(readsRight(9, elsewhere)) << "the chunk read before the walk was read again";
}

// Sectors told to fail with --bad-sectors in the middle of a walk fail on
// their own: the walk goes on past them, read ahead as before.
TEST_F(ImageReading, BadSectorsInAWalkFailOnTheirOwn) {
    attachPatterned("bad.img", 6 * chunk, 7);
    std::string error;
    ASSERT_TRUE(pc::applyBadSectorsOption("80h=250-260", error)) << error;
    for (uint64_t lba = 0; lba < 6 * chunk; ++lba) {
        if (lba >= 250 && lba <= 260) EXPECT_NE(read(lba), 0) << "bad sector " << lba;
        else ASSERT_TRUE(readsRight(7, lba)) << "sector " << lba;
    }
}

// The image is cut short after it was attached and before the program
// read it, in the middle of a chunk and of a sector: the sectors that are
// left read, the sector cut in two and everything after it fail, in any
// order, and nothing crashes.
TEST_F(ImageReading, AFileCutShortAfterOpenFailsOnlyWhatIsGone) {
    std::string path = attachPatterned("cut.img", 3 * chunk, 3);
    const uint64_t left = chunk + 40;  // whole sectors left
    ASSERT_EQ(::truncate(path.c_str(), off_t(left * sectorBytes + 100)), 0);
    for (int pass = 0; pass < 2; ++pass) {
        for (uint64_t lba = 0; lba < 3 * chunk; ++lba) {
            if (lba < left) ASSERT_TRUE(readsRight(3, lba)) << "pass " << pass << ", sector " << lba;
            else EXPECT_NE(read(lba), 0) << "pass " << pass << ", sector " << lba << " is gone";
        }
    }
    EXPECT_NE(read(left), 0);
    EXPECT_TRUE(readsRight(3, left - 1));
    EXPECT_TRUE(readsRight(3, 0));
}

// The image is cut short while a walk is under way, with the chunks after
// the one it reads already read ahead: the walk reads on up to the cut and
// fails from there, the chunks read ahead before the cut notwithstanding.
TEST_F(ImageReading, AFileCutShortDuringAWalkFailsFromTheCutOn) {
    const uint64_t sectors = 10 * chunk;
    std::string path = attachPatterned("walk.img", sectors, 5);
    const uint64_t cut = 2 * chunk + 44;
    uint64_t lba = 0;
    for (; lba < chunk + 10; ++lba) ASSERT_TRUE(readsRight(5, lba)) << "sector " << lba;
    // The read-ahead gets the time to run ahead of the walk, as it does
    // while a program works on what it read, so that the cut comes after
    // it. (Without the pause the cut may come first, and the test shows
    // less; never that a good read is bad.)
    ::usleep(100 * 1000);
    ASSERT_EQ(::truncate(path.c_str(), off_t(cut * sectorBytes)), 0);
    for (; lba < sectors; ++lba) {
        if (lba < cut) ASSERT_TRUE(readsRight(5, lba)) << "sector " << lba;
        else EXPECT_NE(read(lba), 0) << "sector " << lba << " is gone";
    }
}

}  // namespace
