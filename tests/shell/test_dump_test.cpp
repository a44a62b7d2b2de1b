// The -TEST dump, checked byte for byte against the disks it was made from.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>

#include "fixtures/disk_builder.h"
#include "fixtures/wide_disks.h"
#include "run_program.h"

namespace {

using testing_support::freshWorkDir;
using testing_support::readFile;
using testing_support::runProgram;

const char created[] =
    "\n\r\n\rA:\\TEST_HDD.DAT containing HDD configuration was created successfully.\n\r"
    "Please send us this file. It will help us discover the problem.\n\r";
const char failed[] = "\n\r\n\rError writing A:\\TEST_HDD.DAT\n\r";

struct Dump {
    std::string bytes;
    std::string out;
    int exitCode;
};

Dump dumpOf(const std::string& image, std::vector<std::string> extra = {}) {
    std::string a = freshWorkDir("a");
    std::vector<std::string> args = {"--disk", "80h=" + image, "--drive", "A=" + a};
    args.insert(args.end(), extra.begin(), extra.end());
    args.push_back("-test");
    auto result = runProgram("quarrik", args);
    return {readFile(a + "/TEST_HDD.DAT"), result.out, result.exitCode};
}

std::string sectorOf(const std::string& disk, uint64_t lba) { return disk.substr(lba * 512, 512); }

uint32_t le32(const std::string& bytes, size_t at) {
    uint32_t v;
    std::memcpy(&v, bytes.data() + at, 4);
    return v;
}

TEST(TestDump, OneDiskWithoutLetters) {
    std::string image = fixtures::buildDisk("disk 8M\nprimary size=4M type=83 fs=none\n");
    Dump d = dumpOf(image);
    EXPECT_EQ(d.exitCode, 0);
    EXPECT_EQ(d.out, created);
    ASSERT_EQ(d.bytes.size(), 1462u);
    std::string disk = readFile(image);
    // Record 2 (drive 80h): present, LBA, 255 heads, 16384 sectors.
    const std::string r = d.bytes.substr(50, 25);
    EXPECT_EQ(uint8_t(r[0]), 0x80);
    EXPECT_EQ(r[1], 1);
    EXPECT_EQ(r[3], 1);
    EXPECT_EQ(le32(r, 5), 255u);
    EXPECT_EQ(le32(r, 17), 16384u);
    EXPECT_EQ(d.bytes.substr(150 + 2 * 64, 64), disk.substr(446, 64));
    EXPECT_EQ(d.bytes.substr(150, 128), std::string(128, '\0'));
    EXPECT_EQ(d.bytes.substr(534, 416), std::string(416, '\0'));
    EXPECT_EQ(d.bytes.substr(950), sectorOf(disk, 0));
}

TEST(TestDump, FatAndNtfsLettersWithTheirKeySectors) {
    // Track-aligned, so that the NTFS backup sector lies at the volume's
    // last track boundary.
    std::string image = fixtures::buildDisk(
        "disk 128M\n"
        "primary start=63 size=65457 fs=fat16\n"       // C:
        "primary start=65520 size=81837 fs=fat32\n"    // D:
        "primary start=147420 size=40880 fs=ntfs\n");  // E:
    std::string disk = readFile(image);
    Dump d = dumpOf(image);
    ASSERT_EQ(d.out, created);
    ASSERT_EQ(d.bytes.size(), 1462u + 512 * (2 + 2 + 18));

    size_t at = 1462;
    auto next = [&] {
        std::string s = d.bytes.substr(at, 512);
        at += 512;
        return s;
    };
    // Block 5: boot sectors, and the NTFS volume's first eight MFT sectors.
    EXPECT_EQ(next(), sectorOf(disk, 63));
    EXPECT_EQ(next(), sectorOf(disk, 65520));
    std::string ntfsBoot = sectorOf(disk, 147420);
    EXPECT_EQ(next(), ntfsBoot);
    uint32_t spc = uint8_t(ntfsBoot[0x0D]);
    uint32_t mft = le32(ntfsBoot, 0x30) * spc;
    for (uint32_t i = 0; i < 8; ++i) EXPECT_EQ(next(), sectorOf(disk, 147420 + mft + i)) << i;
    // Block 6: FAT16 filler without a read, the FAT32 sector 6, the NTFS
    // backup boot sector at the raised end and the MFT mirror.
    EXPECT_EQ(next(), std::string(512, '\xFF'));
    EXPECT_EQ(next(), sectorOf(disk, 65520 + 6));
    const uint32_t backup = 40887 - 1;  // 40880 raised to a multiple of 63, minus 1
    std::string backupSector = next();
    EXPECT_EQ(backupSector, sectorOf(disk, 147420 + backup));
    uint32_t mirror = le32(backupSector, 0x38) * uint8_t(backupSector[0x0D]);
    for (uint32_t i = 0; i < 8; ++i) EXPECT_EQ(next(), sectorOf(disk, 147420 + mirror + i)) << i;
}

// 3 TiB disks: the disk record carries the whole count in its two halves;
// a letter's start or size that does not fit its 32-bit field is FFFFFFFFh
// there, and the sectors are read at the whole 64-bit positions. The
// images are sparse: only the sectors compared are read.
TEST(TestDump, WideDisksKeepTheLayout) {
    struct Case {
        const char* what;
        const char* description;
        uint64_t start, sectors;
        uint32_t relStart, size;
    } cases[] = {
        {"a volume past 2^32", fixtures::farVolumeDisk, fixtures::farVolumeStart, fixtures::farVolumeSectors,
         0xFFFFFFFFu, uint32_t(fixtures::farVolumeSectors)},
        {"a volume of more than 2^32 sectors", fixtures::bigVolumeDisk, fixtures::bigVolumeStart,
         fixtures::bigVolumeSectors, uint32_t(fixtures::bigVolumeStart), 0xFFFFFFFFu},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string image = fixtures::buildDisk(c.description);
        auto sector = [&](uint64_t lba) { return testing_support::readFileAt(image, lba * 512, 512); };
        Dump d = dumpOf(image);
        ASSERT_EQ(d.out, created);
        ASSERT_EQ(d.bytes.size(), 1462u + 512 * 18);

        const std::string r = d.bytes.substr(50, 25);
        EXPECT_EQ(le32(r, 17), uint32_t(fixtures::wideDiskSectors));
        EXPECT_EQ(le32(r, 21), uint32_t(fixtures::wideDiskSectors >> 32));
        const std::string letter = d.bytes.substr(534 + 2 * 16, 16);
        EXPECT_EQ(uint8_t(letter[3]), 0x07);
        EXPECT_EQ(le32(letter, 4), 0u);
        EXPECT_EQ(le32(letter, 8), c.relStart);
        EXPECT_EQ(le32(letter, 12), c.size);
        EXPECT_EQ(d.bytes.substr(534 + 3 * 16, 16), std::string(16, '\0'));
        EXPECT_EQ(d.bytes.substr(950, 512), sector(0));

        size_t at = 1462;
        auto next = [&] {
            std::string s = d.bytes.substr(at, 512);
            at += 512;
            return s;
        };
        std::string boot = sector(c.start);
        EXPECT_EQ(next(), boot);
        uint64_t mft = uint64_t(le32(boot, 0x30)) * uint8_t(boot[0x0D]);
        for (uint64_t i = 0; i < 8; ++i) EXPECT_EQ(next(), sector(c.start + mft + i)) << i;
        // The backup boot sector at the size raised to whole tracks of 63,
        // minus one: the volumes fill their last track, so it is their last
        // sector, past 2^32 sectors into the second volume.
        uint64_t backup = (c.sectors + 62) / 63 * 63 - 1;
        ASSERT_EQ(backup, c.sectors - 1);
        std::string backupSector = next();
        EXPECT_EQ(backupSector, sector(c.start + backup));
        EXPECT_EQ(backupSector, boot);
        uint64_t mirror = uint64_t(le32(backupSector, 0x38)) * uint8_t(backupSector[0x0D]);
        for (uint64_t i = 0; i < 8; ++i) EXPECT_EQ(next(), sector(c.start + mirror + i)) << i;
    }
}

TEST(TestDump, UnreadableSectorsBecomeFillers) {
    // An NTFS entry that starts past the end of the disk: every sector of
    // the letter fails, the MFT address comes from the filler.
    std::string image = fixtures::buildDisk(
        "disk 8M\nentry sector=0 slot=0 type=07 start=100000 size=2000\npoke offset=510 hex=55AA\n");
    Dump d = dumpOf(image);
    ASSERT_EQ(d.out, created);
    ASSERT_EQ(d.bytes.size(), 1462u + 512 * 18);
    EXPECT_EQ(d.bytes.substr(1462), std::string(512 * 18, '\xFF'));
}

// The dump file of a run started in the folder that holds the disk image
// under the dump's name: the image is never replaced.
TEST(TestDump, NeverReplacesTheDiskItReads) {
    std::string built = fixtures::buildDisk("disk 8M\nprimary size=4M fs=fat12\n");
    std::string start = freshWorkDir("start");
    std::string image = start + "/TEST_HDD.DAT";
    testing_support::writeFile(image, readFile(built));
    auto run = runProgram("quarrik", {"--disk", "80h=TEST_HDD.DAT", "-test"}, "", start);
    EXPECT_EQ(run.exitCode, 4);
    EXPECT_EQ(run.out, failed);
    EXPECT_EQ(readFile(image), readFile(built));

    // A second name of a file outside A:'s folder: the dump gets a file of
    // its own and the outside file keeps its bytes.
    std::string a = freshWorkDir("a");
    std::string outside = freshWorkDir("outside") + "/kept.bin";
    testing_support::writeFile(outside, "kept");
    ASSERT_EQ(::link(outside.c_str(), (a + "/TEST_HDD.DAT").c_str()), 0);
    auto linked = runProgram("quarrik", {"--disk", "80h=" + built, "--drive", "A=" + a, "-test"});
    EXPECT_EQ(linked.out, created);
    EXPECT_EQ(readFile(outside), "kept");
    EXPECT_EQ(readFile(a + "/TEST_HDD.DAT").size(), 1462u + 2 * 512);
}

TEST(TestDump, ErrorWhenADoesNotTakeTheFile) {
    std::string image = fixtures::buildDisk("disk 8M\nprimary size=4M fs=fat12\n");
    Dump notReady = dumpOf(image, {"--drive", "A=notready"});
    EXPECT_EQ(notReady.exitCode, 4);
    EXPECT_EQ(notReady.out, failed);

    std::string a = freshWorkDir("full");
    auto full = runProgram("quarrik", {"--disk", "80h=" + image, "--drive", "A=" + a + ",size=1000", "-test"});
    EXPECT_EQ(full.exitCode, 4);
    EXPECT_EQ(full.out, failed);
    EXPECT_EQ(readFile(a + "/TEST_HDD.DAT").size(), 1000u);  // what fitted stays

    // The diskette taken out after 1000 bytes: what was written stays.
    std::string pulled = freshWorkDir("pulled");
    auto gone = runProgram("quarrik", {"--disk", "80h=" + image, "--drive", "A=" + pulled + ",notready=1000", "-test"});
    EXPECT_EQ(gone.exitCode, 4);
    EXPECT_EQ(gone.out, failed);
    EXPECT_EQ(readFile(pulled + "/TEST_HDD.DAT").size(), 1000u);

    auto lbaFirst = runProgram("quarrik", {"--disk", "80h=" + image, "--no-ext", "80h", "--drive",
                                           "A=" + freshWorkDir("lba"), "-lba", "-test"});
    EXPECT_EQ(lbaFirst.out, created);
}

}  // namespace
