// Partition images (a volume with no partition table before it) shown as
// a disk that holds the one partition: the disk read through the BIOS is
// one The Sleuth Kit reads as such, the program's own scan finds the
// partition where the hidden-sectors field says, and what the image lacks
// fails to read as a bad spot does.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "bios_reads.h"
#include "fixtures/tool_runner.h"
#include "fixtures/volume_format.h"
#include "pc/disk_images.h"
#include "run_program.h"
#include "test_data.h"
#include "tools/disk_machine.h"

namespace {

namespace stdfs = std::filesystem;
using fixtures::FsKind;
using testing_support::biosRead;
using testing_support::biosSectors;

// The disk the BIOS shows as drive 80h, read whole into a file.
std::string readDisk(const std::string& path) {
    const uint64_t sectors = biosSectors(0x80);
    std::string disk(sectors * 512, '\0');
    for (uint64_t lba = 0; lba < sectors; lba += 64) {
        const uint16_t count = uint16_t(sectors - lba < 64 ? sectors - lba : 64);
        EXPECT_EQ(biosRead(0x80, lba, count, reinterpret_cast<uint8_t*>(&disk[lba * 512])), 0) << "sector " << lba;
    }
    testing_support::writeFile(path, disk);
    return disk;
}

struct Volume {
    const char* what;
    FsKind fs;
    uint64_t sectors;
    uint64_t hidden;        // the boot sector's hidden-sectors field
    uint32_t clusterBytes;  // 0: the formatter's choice
    uint8_t type;           // of the made table's entry
    uint64_t start;         // where the partition is shown
    const char* fileSystem;
};

const Volume volumes[] = {
    {"NTFS taken from sector 2048 of its disk", FsKind::ntfs, 20480, 2048, 0, 0x07, 2048, "NTFS"},
    {"NTFS made in a file, hidden sectors 0", FsKind::ntfs, 20480, 0, 0, 0x07, 63, "NTFS"},
    {"NTFS whose hidden sectors would end it past what a table names", FsKind::ntfs, 20480, 0xFFFFF000, 0, 0x07,
     63, "NTFS"},
    {"FAT12", FsKind::fat12, 4096, 63, 0, 0x01, 63, "FAT12"},
    {"FAT16 of less than 32 MiB", FsKind::fat16, 40960, 128, 0, 0x04, 128, "FAT16"},
    {"FAT16 of more than 32 MiB", FsKind::fat16, 81920, 2048, 0, 0x06, 2048, "FAT16"},
    {"FAT32", FsKind::fat32, 73728, 63, 512, 0x0C, 63, "FAT32"},
};

TEST(PartitionImage, VolumesAreShownAsADiskThatHoldsThem) {
    const std::string work = testing_support::freshWorkDir("partition_images");
    for (const Volume& v : volumes) {
        SCOPED_TRACE(v.what);
        const std::string file = work + "/volume.img", dump = work + "/disk.img";
        fixtures::FormatOptions options;
        options.fs = v.fs;
        options.sectors = v.sectors;
        options.hiddenSectors = v.hidden;
        options.clusterSize = v.clusterBytes;
        stdfs::remove(file);
        fixtures::formatVolume(file, options);
        const std::string volume = testing_support::readFile(file);

        pc::detachAllDisks();
        std::string error;
        ASSERT_TRUE(pc::attachDisk(0x80, file, error)) << error;
        EXPECT_EQ(pc::attachedDiskNote(0x80), std::string("a partition image (") + v.fileSystem +
                                                  ") with no partition table: shown as a disk that holds it from "
                                                  "sector " + std::to_string(v.start));
        ASSERT_EQ(biosSectors(0x80), v.start + v.sectors);
        const std::string disk = readDisk(dump);
        EXPECT_EQ(disk.substr(v.start * 512), volume) << "the volume, unchanged, from its start on";
        EXPECT_EQ(disk.find_first_not_of('\0', 512), v.start * 512) << "zeros before it";
        uint8_t past[512];
        EXPECT_NE(biosRead(0x80, v.start + v.sectors, 1, past), 0) << "nothing past its end";
        pc::detachAllDisks();

        // The Sleuth Kit finds the one partition in the made table, and
        // the file system in it.
        const std::string table = fixtures::runTool({"mmls", "-t", "dos", dump}).out;
        char entry[160];
        std::snprintf(entry, sizeof entry, "%010llu   %010llu   %010llu", (unsigned long long)v.start,
                      (unsigned long long)(v.start + v.sectors - 1), (unsigned long long)v.sectors);
        EXPECT_NE(table.find(entry), std::string::npos) << table;
        EXPECT_EQ(fixtures::runTool({"fsstat", "-o", std::to_string(v.start), dump}).exitCode, 0);

        // So does the program's own scan, with a letter for it.
        ASSERT_TRUE(machine::openDiskImage(file, error)) << error;
        bool found = false;
        for (uint8_t i = 0; i < driveCount; ++i) {
            const DriveEntry& row = DriveTable[i];
            if (row.hasLetter && row.type == v.type && row.start == v.start && row.length == v.sectors) found = true;
        }
        EXPECT_TRUE(found) << "no partition of type " << int(v.type) << " at " << v.start;
        machine::closeDisks();
    }
}

// Boot sectors Windows wrote, each alone in a file of 2048 sectors: the
// volumes they describe are far larger than the file, so the partition is
// shown whole and what the file lacks fails to read. A boot sector of
// 4096-byte sectors, or without its signature, leaves the file a disk of
// its own.
TEST(PartitionImage, WindowsBootSectorsOfVolumesLargerThanTheFile) {
    SKIP_WITHOUT_TEST_DATA();
    struct Case {
        const char* file;
        bool wrapped;
        uint64_t start;
        const char* note;
    } cases[] = {
        {"512.boot", true, 128, "it ends 2088959 sectors before its boot sector says"},
        {"4k.boot", true, 1126400, "it ends 124698623 sectors before its boot sector says"},
        {"64k.boot", true, 2048, "it ends 67100671 sectors before its boot sector says"},
        {"128k.boot", true, 2048, "it ends 67100671 sectors before its boot sector says"},
        {"4kn.boot", false, 0, "an NTFS partition image of 4096-byte sectors"},
        {"nobootcode.boot", false, 0, ""},
    };
    const std::string work = testing_support::freshWorkDir("boot_sectors");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string boot = testing_support::readFile(testing_support::testDataPath("dfir_ntfs/boot/") + c.file);
        ASSERT_EQ(boot.size(), 512u);
        const std::string image = work + "/" + c.file + ".img";
        testing_support::writeFile(image, boot + std::string(2047 * 512, '\0'));
        pc::detachAllDisks();
        std::string error;
        ASSERT_TRUE(pc::attachDisk(0x80, image, error)) << error;
        const std::string note = pc::attachedDiskNote(0x80);
        EXPECT_NE(note.find(c.note), std::string::npos) << note;
        uint8_t sector[512];
        if (!c.wrapped) {
            EXPECT_EQ(biosSectors(0x80), 2048u);
            ASSERT_EQ(biosRead(0x80, 0, 1, sector), 0);
            EXPECT_EQ(std::string(reinterpret_cast<char*>(sector), 512), boot);
            continue;
        }
        ASSERT_EQ(biosRead(0x80, c.start, 1, sector), 0);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(sector), 512), boot);
        EXPECT_EQ(biosRead(0x80, c.start + 2047, 1, sector), 0) << "the file's last sector";
        EXPECT_EQ(biosRead(0x80, c.start + 2048, 1, sector), 0x10) << "the first sector the file lacks";
        EXPECT_EQ(biosRead(0x80, biosSectors(0x80) - 1, 1, sector), 0x10) << "the partition's last";
    }
    pc::detachAllDisks();
}

// A FAT boot sector whose table area holds a table, as a partitioning
// tool writes it, is a disk's first sector: the disk is left as it is.
TEST(PartitionImage, DisksStayDisks) {
    const std::string work = testing_support::freshWorkDir("disks_stay");
    fixtures::FormatOptions options;
    options.fs = FsKind::fat16;
    options.sectors = 40960;
    const std::string fat = work + "/fat.img";
    fixtures::formatVolume(fat, options);
    std::string bytes = testing_support::readFile(fat);
    // One entry: type 06h from sector 63 for 40000 sectors.
    const unsigned char entry[16] = {0x80, 1, 1, 0, 0x06, 254, 63, 2, 63, 0, 0, 0, 0x40, 0x9C, 0, 0};
    bytes.replace(446, 16, reinterpret_cast<const char*>(entry), 16);
    testing_support::writeFile(fat, bytes);
    std::string error;
    pc::detachAllDisks();
    ASSERT_TRUE(pc::attachDisk(0x80, fat, error)) << error;
    EXPECT_EQ(pc::attachedDiskNote(0x80), "");
    EXPECT_EQ(biosSectors(0x80), 40960u);
    pc::detachAllDisks();
}

}  // namespace
