// The partition walk on disks laid out by sfdisk, by Windows, and by hand
// where no tool makes the layout (a chain that links back, a zero-length
// entry, equal starts).
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

#include "disk/bios_disk.h"
#include "disk/partitions.h"
#include "disk/sector_source.h"
#include "fixtures/disk_builder.h"
#include "pc/bad_sectors.h"
#include "pc/disk_images.h"
#include "pc/host_options.h"
#include "pc/machine.h"
#include "pc/services.h"
#include "fixtures/tool_runner.h"
#include "run_program.h"
#include "test_data.h"
#include "tools/disk_machine.h"
#include "outcome_print.h"

namespace {

struct Entry {
    uint8_t type;
    uint32_t start, sectors;
    uint8_t head = 1, sector = 1, cylinder = 0;
};

// A disk image written sector by sector: partition tables by hand.
class HandDisk {
public:
    explicit HandDisk(uint32_t sectors) : bytes_(size_t(sectors) * 512, '\0') {}
    void table(uint32_t lba, const std::vector<Entry>& entries, bool signature = true) {
        char* s = &bytes_[size_t(lba) * 512];
        for (size_t i = 0; i < entries.size(); ++i) {
            char* e = s + 446 + 16 * i;
            e[1] = char(entries[i].head);
            e[2] = char(entries[i].sector);
            e[3] = char(entries[i].cylinder);
            e[4] = char(entries[i].type);
            std::memcpy(e + 8, &entries[i].start, 4);
            std::memcpy(e + 12, &entries[i].sectors, 4);
        }
        if (signature) {
            s[510] = char(0x55);
            s[511] = char(0xAA);
        }
    }
    std::string save(const std::string& name) const {
        std::string path = testing_support::freshWorkDir("partition_scan_" + name) + "/disk.img";
        testing_support::writeFile(path, bytes_);
        return path;
    }

private:
    std::string bytes_;
};

std::string sfdiskImage(const std::string& name, uint64_t mib, const std::string& script) {
    std::string dir = testing_support::freshWorkDir("partition_scan_" + name);
    std::string path = dir + "/disk.img";
    // sfdisk lives in /usr/sbin, which a user's PATH may lack.
    std::string cmd = "truncate -s " + std::to_string(mib) + "M " + path + " && " + fixtures::findTool("sfdisk") + " -q " + path +
                      " >/dev/null 2>&1 <<'EOF'\n" + script + "\nEOF";
    if (std::system(cmd.c_str()) != 0) return "";
    return path;
}

std::string unpackTestdata(const std::string& relative) {
    std::string dir = testing_support::freshWorkDir("testdata_" + std::to_string(std::hash<std::string>()(relative)));
    std::string out = dir + "/disk.img";
    std::string cmd = "xz -dc " + testing_support::testDataPath(relative) + " > " + out;
    if (std::system(cmd.c_str()) != 0) return "";
    return out;
}

struct Row {
    uint8_t kind, index, type;
    uint64_t start, length;
    bool operator==(const Row& o) const {
        return kind == o.kind && index == o.index && type == o.type && start == o.start && length == o.length;
    }
};

std::ostream& operator<<(std::ostream& os, const Row& r) {
    return os << "{kind " << int(r.kind) << ", index " << int(r.index) << ", type " << std::hex << int(r.type)
              << std::dec << ", " << r.start << ", " << r.length << "}";
}

class PartitionScan : public ::testing::Test {
protected:
    void SetUp() override { reset(); }
    void TearDown() override { reset(); }
    static void reset() {
        machine::closeDisks();
        limitDriveRows(255);
    }
    static void attach(uint8_t drive, const std::string& path) {
        ASSERT_FALSE(path.empty());
        std::string error;
        ASSERT_TRUE(pc::attachDisk(drive, path, error)) << error;
    }
    static std::vector<Row> rows() {
        std::vector<Row> out;
        for (int i = 0; i < driveCount; ++i) {
            const DriveEntry& e = DriveTable[i];
            out.push_back({e.kind, e.index, e.type, e.start, e.length});
        }
        return out;
    }
    static std::vector<uint32_t> logicalStarts() {
        std::vector<uint32_t> out;
        for (const Row& r : rows()) {
            if (r.kind == kindPrimary || r.kind == kindLogical) out.push_back(r.start);
        }
        return out;
    }
};

TEST_F(PartitionScan, OneNtfsPrimaryWithFreeSpaceAfterIt) {
    const uint32_t total = 63 * 16 * 40 + 10;
    HandDisk disk(total);
    disk.table(0, {{0x07, 63, total - 63 - 10}});
    attach(0x80, disk.save("one_primary"));
    ASSERT_EQ(buildDriveTable(0), 1);
    std::vector<Row> expected = {
        {kindDisk, 2, 0, 0, total},
        {kindPrimary, 2, 0x07, 63, total - 73},  // letter C:
        {kindFree, 2, 0, total - 10, 10},
    };
    EXPECT_EQ(rows(), expected);
    EXPECT_EQ(+letterTable[2].valid, 1);
    EXPECT_EQ(+letterTable[2].relStart, 63u);
}

TEST_F(PartitionScan, ExtendedWithTwoLogicalDrivesAndGaps) {
    const uint32_t t = 63, total = 63 * 255 * 4;
    HandDisk disk(total);
    const uint32_t E = 63 * 100, Z = 63 * 900;
    disk.table(0, {{0x06, 63, 63 * 50}, {0x0F, E, Z}});
    // First EBR at E: a logical one track in, and a link to the second EBR.
    disk.table(E, {{0x07, t, 63 * 100}, {0x05, 63 * 300, 63 * 200}});
    // Second EBR at E + 300 tracks: a logical that stops short of the end.
    disk.table(E + 63 * 300, {{0x0B, t, 63 * 150}});
    attach(0x80, disk.save("extended"));
    ASSERT_EQ(buildDriveTable(0), 1);
    std::vector<Row> expected = {
        {kindDisk, 2, 0, 0, total},
        {kindPrimary, 2, 0x06, 63, 63 * 50},
        {kindFree, 2, 0, 63 * 51, E - 63 * 51},
        {kindExtended, 2, 0x0F, E, Z},
        {kindLogical, 3, 0x07, E + t, 63 * 100},
        {kindExtFree, 2, 0, E + 63 * 101, 63 * 301 - 63 * 102},
        {kindLogical, 4, 0x0B, E + 63 * 301, 63 * 150},
        {kindExtFree, 2, 0, E + 63 * 451, Z - 63 * 452 + t},
        {kindFree, 2, 0, E + Z, total - E - Z},
    };
    EXPECT_EQ(rows(), expected);
}

TEST_F(PartitionScan, LogicalDrivesLessThanATrackAfterTheirRecords) {
    // Extended partition at 630 (10 tracks): the first drive one sector
    // after the first EBR; the second with its EBR directly after the first
    // drive; the third 8 sectors after its EBR, which directly follows the
    // second drive; the fourth laid out the DOS way, one track after an EBR
    // on a track boundary.
    const uint32_t total = 131072, E = 630, Z = 63000;
    std::string path = fixtures::buildDisk(R"(
        disk 64M name=scan-ebr-close
        extended start=630 size=63000
        logical start=631 size=10000 ebr=630 type=06
        logical start=10632 size=10000 ebr=10631 type=07
        logical start=20640 size=10000 ebr=20632 type=0b
        logical start=30744 size=10000 ebr=30681 type=06
    )");
    attach(0x80, path);
    ASSERT_EQ(buildDriveTable(0), 1);
    // Off the track grid, gap rows hold exactly the sectors no drive
    // holds, as partition tools list free space: the records at 630 and
    // 10631 lie directly before their drives and leave nothing free, the
    // third record leaves 7 sectors, the fourth 62 and the 41 before it.
    std::vector<Row> expected = {
        {kindDisk, 2, 0, 0, total},
        {kindFree, 2, 0, 0, E},
        {kindExtended, 2, 0x05, E, Z},
        {kindLogical, 2, 0x06, 631, 10000},
        {kindLogical, 3, 0x07, 10632, 10000},
        {kindExtFree, 2, 0, 20632, 8},
        {kindLogical, 4, 0x0B, 20640, 10000},
        {kindExtFree, 2, 0, 30640, 104},
        {kindLogical, 5, 0x06, 30744, 10000},
        {kindExtFree, 2, 0, 40744, E + Z - 40744},
        {kindFree, 2, 0, E + Z, total - E - Z},
    };
    EXPECT_EQ(rows(), expected);
}

TEST_F(PartitionScan, LettersGoFloppyThenPrimariesThenLogicals) {
    HandDisk floppy(2880);
    attach(0x00, floppy.save("floppy"));
    for (uint8_t drive : {0x80, 0x81}) {
        HandDisk disk(63 * 255 * 2);
        disk.table(0, {{0x06, 63, 63 * 100}, {0x05, 63 * 200, 63 * 200}, {0x83, 63 * 101, 63 * 10}});
        disk.table(63 * 200, {{0x07, 63, 63 * 50}});
        attach(drive, disk.save(drive == 0x80 ? "letters80" : "letters81"));
    }
    ASSERT_EQ(buildDriveTable(0), 1);
    struct Expect { int letter; uint8_t disk, type; uint32_t ebr; };
    const Expect expected[] = {{0, 0, 1, 0}, {2, 2, 0x06, 0}, {3, 3, 0x06, 0},
                               {4, 2, 0x07, 63 * 200}, {5, 3, 0x07, 63 * 200}};
    EXPECT_EQ(+letterTable[1].valid, 0);
    for (const Expect& e : expected) {
        EXPECT_EQ(+letterTable[e.letter].valid, 1) << e.letter;
        EXPECT_EQ(+letterTable[e.letter].disk, e.disk) << e.letter;
        EXPECT_EQ(+letterTable[e.letter].type, e.type) << e.letter;
        EXPECT_EQ(+letterTable[e.letter].ebrLba, e.ebr) << e.letter;
    }
    EXPECT_EQ(+letterTable[6].valid, 0);
    // The type 83h partition is a row without a letter that keeps its type.
    bool found = false;
    for (int i = 0; i < driveCount; ++i) {
        const DriveEntry& e = DriveTable[i];
        if (e.kind == kindPrimary && !e.hasLetter) {
            found = true;
            EXPECT_EQ(e.type, 0x83);
            EXPECT_EQ(e.start, 63u * 101);
        }
    }
    EXPECT_TRUE(found);
}

TEST_F(PartitionScan, DamagedTablesEndQuietly) {
    HandDisk loop(63 * 400);
    loop.table(0, {{0x05, 63, 63 * 300}});
    loop.table(63, {{0x06, 63, 63 * 10}, {0x05, 63 * 20, 63 * 20}});
    loop.table(63 + 63 * 20, {{0x06, 63, 63 * 10}, {0x05, 0, 63 * 20}});  // links back to the first EBR
    attach(0x80, loop.save("loop"));
    HandDisk unsigned_(63 * 400);
    unsigned_.table(0, {{0x07, 63, 63 * 10}}, false);
    attach(0x81, unsigned_.save("nosignature"));
    ASSERT_EQ(buildDriveTable(0), 1);
    int logicals = 0;
    for (int l = 0; l < letterCount; ++l) logicals += letterTable[l].valid;
    EXPECT_EQ(logicals, 2);
    std::vector<Row> r = rows();
    Row disk81 = {kindDisk, 3, 0, 0, 63 * 400};
    Row free81 = {kindFree, 3, 0, 63, 63 * 399};
    EXPECT_EQ(r[r.size() - 2], disk81);
    EXPECT_EQ(r.back(), free81);
    EXPECT_EQ(scanReports[2].masterRecord, DiskOutcome::ok);
    EXPECT_EQ(scanReports[2].extendedChain, DiskOutcome::chainLoops);
    EXPECT_EQ(scanReports[3].masterRecord, DiskOutcome::noTableSignature);
}

TEST_F(PartitionScan, EqualStartsListTheFirstEntryOnly) {
    HandDisk disk(63 * 400);
    disk.table(0, {{0x07, 63, 63 * 10}, {0x06, 63, 63 * 20}});
    attach(0x80, disk.save("equal"));
    ASSERT_EQ(buildDriveTable(0), 1);
    std::vector<Row> r = rows();
    ASSERT_EQ(r.size(), 3u);
    // The row has the first entry's size; both entries have letters at
    // that start, and the row names the last of them.
    EXPECT_EQ(r[1].length, 63u * 10);
    EXPECT_EQ(r[1].index, 3);
    EXPECT_EQ(r[2].start, 63u * 11);
}

TEST_F(PartitionScan, EntriesOfSizeZeroHoldNoArea) {
    // Size-0 entries on track boundaries, primary and extended, and a
    // size-0 logical drive: none makes a row, and the scan moves on to the
    // areas that follow them.
    const uint32_t total = 63 * 400;
    HandDisk disk(total);
    disk.table(0, {{0x07, 63, 0}, {0x06, 63 * 10, 63 * 20}, {0x05, 63 * 30, 0}, {0x0F, 63 * 100, 63 * 100}});
    disk.table(63 * 100, {{0x0B, 63, 0}, {0x05, 63 * 10, 63 * 20}});
    disk.table(63 * 110, {{0x06, 63, 63 * 5}});
    attach(0x80, disk.save("size_zero"));
    ASSERT_EQ(buildDriveTable(0), 1);
    std::vector<Row> expected = {
        {kindDisk, 2, 0, 0, total},
        {kindFree, 2, 0, 63, 63 * 9},
        {kindPrimary, 3, 0x06, 63 * 10, 63 * 20},  // C: is the size-0 NTFS entry
        {kindFree, 2, 0, 63 * 30, 63 * 70},
        {kindExtended, 2, 0x0F, 63 * 100, 63 * 100},
        {kindExtFree, 2, 0, 63 * 100, 63 * 10},
        {kindLogical, 5, 0x06, 63 * 111, 63 * 5},
        {kindExtFree, 2, 0, 63 * 116, 63 * 84},
        {kindFree, 2, 0, 63 * 200, 63 * 200},
    };
    EXPECT_EQ(rows(), expected);
    // They keep their letters: only the tree leaves them out.
    EXPECT_EQ(+letterTable[2].valid, 1);
    EXPECT_EQ(+letterTable[4].valid, 1);
    EXPECT_EQ(+letterTable[4].sectors, 0u);
}

TEST_F(PartitionScan, RowLimitEndsTheScan) {
    // No set of disks needs 255 rows (letters end after Z:), so the limit
    // is lowered: the row at the limit is written but not counted.
    HandDisk disk(63 * 400);
    disk.table(0, {{0x06, 63 * 10, 63 * 10}, {0x07, 63 * 30, 63 * 10}, {0x0B, 63 * 50, 63 * 10}});
    attach(0x80, disk.save("rows"));
    limitDriveRows(4);
    EXPECT_EQ(buildDriveTable(0), 0);
    EXPECT_EQ(driveCount, 4);
    EXPECT_EQ(+DriveTable[4].kind, +kindPrimary);
    EXPECT_EQ(DriveTable[4].start, 63u * 30);
    limitDriveRows(7);
    EXPECT_EQ(buildDriveTable(0), 0);
    limitDriveRows(8);
    EXPECT_EQ(buildDriveTable(0), 1);
    EXPECT_EQ(driveCount, 8);
}

TEST_F(PartitionScan, NoLettersAfterZ) {
    const uint32_t total = 63 * 2000;
    HandDisk disk(total);
    disk.table(0, {{0x05, 63, total - 63}});
    for (uint32_t i = 0; i < 30; ++i) {
        std::vector<Entry> e = {{0x06, 63, 63}};
        if (i + 1 < 30) e.push_back({0x05, 63 * 2 * (i + 1), 63 * 2});
        disk.table(63 + 63 * 2 * i, e);
    }
    attach(0x80, disk.save("many"));
    ASSERT_EQ(buildDriveTable(0), 1);
    EXPECT_EQ(+letterTable[25].valid, 1);
    EXPECT_EQ(+letterTable[25].ebrLba, 63u + 63 * 2 * 23);
}

TEST_F(PartitionScan, ExtendedChainEndsAfter255Records) {
    // 300 records one sector apart, each linking to the next; the 255th
    // and the 256th each hold a drive. Only the 255th is read.
    const uint32_t E = 63, total = 63 * 400;
    HandDisk disk(total);
    disk.table(0, {{0x05, E, total - E}});
    for (uint32_t i = 0; i < 300; ++i) {
        std::vector<Entry> e;
        if (i == 254 || i == 255) e.push_back({uint8_t(i == 254 ? 0x06 : 0x07), 1000 - i, 63});
        else e.push_back({0x00, 0, 0});
        e.push_back({0x05, i + 1, 1});
        disk.table(E + i, e);
    }
    attach(0x80, disk.save("long_chain"));
    ASSERT_EQ(buildDriveTable(0), 1);
    EXPECT_EQ(+letterTable[2].valid, 1);
    EXPECT_EQ(+letterTable[2].type, 0x06);
    EXPECT_EQ(+letterTable[2].ebrLba, E + 254);
    EXPECT_EQ(+letterTable[3].valid, 0);
    EXPECT_EQ(scanReports[2].extendedChain, DiskOutcome::chainTooLong);
}

// An extended partition that starts just below 2^32 sectors on a disk
// larger than that: its chain's next record lies past 2^32, where its
// 32-bit links add up to; read at the sum cut to 32 bits it would be
// sector 256, which holds a table of its own here.
TEST_F(PartitionScan, AChainPast32BitsIsReadWhereItLies) {
    const uint64_t extended = 0xFFFFFF00ull, next = extended + 0x200;
    const std::string path = testing_support::freshWorkDir("partition_scan_wide_chain") + "/disk.img";
    {
        std::ofstream create(path, std::ios::binary);
    }
    std::filesystem::resize_file(path, (next + 0x1000) * 512);
    auto put = [&](uint64_t lba, const std::vector<Entry>& entries) {
        HandDisk one(1);
        one.table(0, entries);
        std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
        f.seekp(std::streamoff(lba * 512));
        f << testing_support::readFile(one.save("wide_chain_sector"));
    };
    put(0, {{0x05, uint32_t(extended), 0x1000}});
    put(extended, {{0x06, 63, 63}, {0x05, 0x200, 0x200}});
    put(next, {{0x07, 63, 100}});
    put(next & 0xFFFFFFFFu, {{0x0B, 63, 100}});  // where the cut sum lands
    attach(0x80, path);
    ASSERT_EQ(buildDriveTable(0), 1);
    EXPECT_EQ(+letterTable[2].type, 0x06);
    EXPECT_EQ(letterPlaces[2].start, extended + 63);
    EXPECT_EQ(+letterTable[3].type, 0x07);
    EXPECT_EQ(letterPlaces[3].start, next + 63);
    EXPECT_EQ(+letterTable[4].valid, 0);
}

// A volume reads its own partition, never the sectors past its end.
TEST_F(PartitionScan, ALetterReadsOnlyItsPartition) {
    HandDisk disk(63 * 100);
    disk.table(0, {{0x06, 63, 63}, {0x07, 126, 63}});
    attach(0x80, disk.save("letter_bound"));
    ASSERT_EQ(buildDriveTable(0), 1);
    ASSERT_EQ(+letterTable[2].valid, 1);
    EXPECT_EQ(readLetterSector(2, 62), 0);
    EXPECT_NE(readLetterSector(2, 63), 0);  // the next partition's first sector
    EXPECT_NE(readLetterSector(2, ~uint64_t(0)), 0);
}

TEST_F(PartitionScan, NoSectorsPerTrackShowsNoPartitions) {
    // The BIOS extensions report 0 sectors per track (with heads, so that
    // detection keeps the answer): the tables are read, the letters stand,
    // but no track can be stepped over, so the tree shows the disk as free.
    HandDisk disk(63 * 400);
    disk.table(0, {{0x06, 63, 63 * 10}});
    attach(0x80, disk.save("no_track"));
    pc::hookInterrupt(0x13, [](pc::Regs& r) {
        bool parameters = r.ah() == 0x48;
        void* buffer = r.ptr;
        pc::diskService(r);
        if (parameters && !r.carry) std::memset(static_cast<uint8_t*>(buffer) + 12, 0, 4);
    });
    int built = buildDriveTable(0);
    pc::hookInterrupt(0x13, nullptr);
    ASSERT_EQ(built, 1);
    ASSERT_EQ(+diskTable[2].sectorsPerTrack, 0u);
    std::vector<Row> expected = {{kindDisk, 2, 0, 0, 63 * 400}, {kindFree, 2, 0, 0, 63 * 400}};
    EXPECT_EQ(rows(), expected);
    EXPECT_EQ(+letterTable[2].valid, 1);
    EXPECT_EQ(+letterTable[2].relStart, 63u);
}

TEST_F(PartitionScan, ModernAlignmentKeepsEveryPartition) {
    // sfdisk's default: everything on 1 MiB boundaries, back to back.
    std::string path = sfdiskImage("modern", 64,
        "label: dos\n"
        "size=8MiB, type=7\n"
        "size=8MiB, type=6\n"
        "type=f\n"
        "size=8MiB, type=7\n"
        "size=8MiB, type=b\n"
        "size=8MiB, type=6\n");
    attach(0x80, path);
    ASSERT_EQ(buildDriveTable(0), 1);
    std::vector<uint32_t> starts = logicalStarts();
    std::vector<uint32_t> expected = {2048, 18432, 34816 + 2048, 34816 + 2048 + 16384 + 2048,
                                      34816 + 2048 + 2 * (16384 + 2048)};
    EXPECT_EQ(starts, expected);
}

TEST_F(PartitionScan, WindowsDisks) {
    SKIP_WITHOUT_TEST_DATA();
    std::string chain = unpackTestdata("dfir_ntfs/mbr-win-512.raw.xz");
    attach(0x80, chain);
    ASSERT_EQ(buildDriveTable(0), 1);
    std::vector<uint32_t> expected = {128, 16512, 32896, 49408, 65920, 82432, 98944};
    EXPECT_EQ(logicalStarts(), expected);

    reset();
    std::string threeEntries = unpackTestdata("dftt/ext-part-test-2.dd.xz");
    attach(0x80, threeEntries);
    ASSERT_EQ(buildDriveTable(0), 1);
    expected = {63, 52416, 104832, 157311, 209727, 262143};
    EXPECT_EQ(logicalStarts(), expected);
}

TEST_F(PartitionScan, WindowsTwoPrimariesOnMiBBoundaries) {
    SKIP_WITHOUT_TEST_DATA();
    std::string dir = testing_support::freshWorkDir("testdata_vss3");
    std::string cmd = "tar -xzf " + testing_support::testDataPath("dfir_ntfs/vss_3_volstor.tar.gz") + " -C " + dir;
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    attach(0x80, dir + "/vss_3_volstor.raw");
    ASSERT_EQ(buildDriveTable(0), 1);
    std::vector<uint32_t> expected = {2048, 4196352};
    EXPECT_EQ(logicalStarts(), expected);
}

TEST_F(PartitionScan, ReadingThroughALetter) {
    HandDisk disk(63 * 400);
    disk.table(0, {{0x05, 63 * 10, 63 * 100}});
    disk.table(63 * 10, {{0x07, 63, 63 * 20}});
    std::string path = disk.save("letter_read");
    {
        std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
        f.seekp((63 * 11 + 5) * 512);
        f.write("HELLO", 5);
    }
    attach(0x80, path);
    ASSERT_EQ(buildDriveTable(0), 1);
    LetterSource source(2);
    EXPECT_EQ(source.readSector(5), 0);
    EXPECT_EQ(std::memcmp(sectorBuffer, "HELLO", 5), 0);
    EXPECT_EQ(readLetterSector(3, 0), 0xFF);
    EXPECT_EQ(readLetterSector(26, 0), 0xFF);
    SectorSource base;
    EXPECT_EQ(base.readSector(0), 0xFFFF);
}

// A run of sectors comes back as the sectors one by one would: inside the
// partition in one read, across its end and over a bad sector as each
// sector reads.
TEST_F(PartitionScan, RunsReadAsTheirSectors) {
    HandDisk disk(63 * 40);
    disk.table(0, {{0x07, 63, 63 * 2}});
    std::string path = disk.save("letter_runs");
    {
        std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
        for (uint32_t s = 0; s < 63 * 40; ++s) {
            f.seekp(std::streamoff(s) * 512 + 100);
            f.write(reinterpret_cast<const char*>(&s), sizeof s);
        }
    }
    attach(0x80, path);
    ASSERT_EQ(buildDriveTable(0), 1);
    LetterSource source(2);
    auto numbered = [](const std::vector<uint8_t>& bytes, uint32_t k) {
        uint32_t n = 0;
        std::memcpy(&n, bytes.data() + k * 512 + 100, sizeof n);
        return n;
    };
    std::vector<uint8_t> run(127 * 512);
    ASSERT_EQ(source.readSectors(0, 2, run.data()), 0);
    EXPECT_EQ(numbered(run, 0), 63u);
    EXPECT_EQ(numbered(run, 1), 64u);
    ASSERT_EQ(source.readSectors(126 - 127, 127, run.data()), 0x04) << "before the partition";
    ASSERT_EQ(source.readSectors(0, 126, run.data()), 0);
    for (uint32_t k = 0; k < 126; ++k) EXPECT_EQ(numbered(run, k), 63 + k) << k;
    EXPECT_EQ(source.readSectors(120, 10, run.data()), 0x04) << "past the partition's end";
    std::string error;
    ASSERT_TRUE(pc::applyBadSectorsOption("80h=70", error)) << error;
    EXPECT_EQ(source.readSectors(5, 4, run.data()), 0x10);
    EXPECT_EQ(source.readSectors(8, 4, run.data()), 0);
    EXPECT_EQ(numbered(run, 0), 71u);
    pc::forgetBadSectors();
}

TEST(PartitionTypes, CodesAndNames) {
    struct Case { uint8_t type, code; const char* name; };
    const Case cases[] = {
        {0x01, fsFat12, "FAT12"}, {0x04, fsFat16, "FAT16"}, {0x05, fsExtended, "Extended"},
        {0x06, fsFat16, "FAT16 (BIG)"}, {0x07, fsNtfs, "NTFS"}, {0x0B, fsFat32, "FAT32"},
        {0x0C, fsFat32, "FAT32 (LBA)"}, {0x0E, fsFat16, "FAT16 (BIG LBA)"}, {0x0F, fsExtended, "Extended (LBA)"},
        {0x00, fsNone, "Unknown"}, {0x83, fsNone, "Unknown"}, {0x0D, fsNone, "Unknown"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(fsCode(c.type), c.code) << int(c.type);
        EXPECT_STREQ(typeName(c.type), c.name) << int(c.type);
    }
}

}  // namespace
