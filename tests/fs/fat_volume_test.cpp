// FAT boot sectors: what the information panel gets from a volume's params.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "fs/fat_volume.h"
#include "image_source.h"
#include "support/run_program.h"

using fs_testing::FileSource;
using fs_testing::MemorySource;

namespace {

// Builds four sectors, all zero but for the media byte at 0x15 and the 55 AA signature that ends
// the first sector. Each test then writes only the fields it is about and can count on the others
// being zero.
std::vector<uint8_t> bootSector(uint8_t media) {
    std::vector<uint8_t> image(512 * 4);
    image[0x15] = media;
    image[510] = 0x55;
    image[511] = 0xAA;
    return image;
}

// Boot sector fields are little-endian, so the low byte goes first whatever the host's own order:
// 40000 (0x9C40) is stored as 40 9C.
void put16(std::vector<uint8_t>& b, size_t at, uint16_t v) {
    b[at] = uint8_t(v);
    b[at + 1] = uint8_t(v >> 8);
}
void put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    for (int k = 0; k < 4; ++k) b[at + size_t(k)] = uint8_t(v >> (8 * k));
}

// The label and name fields have a fixed length and no closing zero, so the length is passed in
// and the padding spaces stay part of the comparison.
std::string text(const uint8_t* bytes, size_t n) { return std::string(reinterpret_cast<const char*>(bytes), n); }

}  // namespace

TEST(FatVolume, TotalSectorsFromTheShortOrLongField) {
    std::vector<uint8_t> boot = bootSector(0xF8);
    // The 16-bit total at 0x13 is still zero here, so the count has to come from the 32-bit field.
    // 1048576 would not fit in the short one.
    put32(boot, 0x20, 1048576);
    MemorySource longTotal(boot);
    FatVolume first(&longTotal);
    EXPECT_EQ(first.isValid(), 1);
    EXPECT_EQ(first.itemCount, 0);
    EXPECT_EQ(uint32_t(first.params.totalSectors), 1048576u);

    // The long field still holds 1048576, so this shows that a short total other than zero wins
    // over it.
    put16(boot, 0x13, 40000);
    MemorySource shortTotal(boot);
    FatVolume second(&shortTotal);
    EXPECT_EQ(uint32_t(second.params.totalSectors), 40000u);
}

TEST(FatVolume, MediaDescriptorAndSignatureDecideValidity) {
    struct Case {
        uint8_t media;
        bool signature;
        // 0xEF lies just below the accepted 0xF0, and the last case pairs a good media byte with a
        // broken signature, so each condition is seen to fail by itself.
        uint16_t valid;
    } cases[] = {{0xF8, true, 1}, {0xF0, true, 1}, {0xEF, true, 0}, {0x00, true, 0}, {0xF8, false, 0}};
    for (const Case& c : cases) {
        std::vector<uint8_t> boot = bootSector(c.media);
        if (!c.signature) boot[510] = 0;
        MemorySource source(boot);
        FatVolume volume(&source);
        EXPECT_EQ(volume.isValid(), c.valid) << int(c.media);
        EXPECT_EQ(volume.itemCount, 0);
    }
    EXPECT_EQ(FatVolume(nullptr).isValid(), 0);
}

// The 32-bit FAT size at 0x24 is handed out in two 16-bit halves: the low one in sectorsPerFat,
// the high one in sectorsPerTrack. 12345 fits in the low half and leaves the high one 0.
TEST(FatVolume, Fat32SizeSpansTwoFields) {
    std::vector<uint8_t> boot = bootSector(0xF8);
    put16(boot, 0x1A, 255);
    put32(boot, 0x24, 12345);
    std::memcpy(&boot[0x47], "LABEL32    ", 11);
    std::memcpy(&boot[0x52], "FAT32   ", 8);
    MemorySource small(boot);
    Fat32Volume first(&small);
    EXPECT_EQ(uint32_t(first.params.sectorsPerFat), 12345);
    EXPECT_EQ(uint32_t(first.params.sectorsPerTrack), 0);
    EXPECT_EQ(uint32_t(first.params.heads), 255);
    EXPECT_EQ(text(first.params.volumeLabel, 11), "LABEL32    ");
    EXPECT_EQ(text(first.params.systemId, 8), "FAT32   ");

    put32(boot, 0x24, 70000);
    MemorySource large(boot);
    Fat32Volume second(&large);
    // 70000 = 1 * 65536 + 4464, and fatSize32() puts the two halves together again.
    EXPECT_EQ(uint32_t(second.params.sectorsPerFat), 4464);
    EXPECT_EQ(uint32_t(second.params.sectorsPerTrack), 1);
    EXPECT_EQ(uint32_t(second.params.fatSize32()), 70000u);
}

TEST(FatVolume, NothingToListOpenOrVisit) {
    MemorySource source(bootSector(0xF8));
    FatVolume volume(&source);
    EXPECT_EQ(volume.listFolder(5, 0), listingDone);
    EXPECT_EQ(volume.itemCount, 0);
    EXPECT_EQ(volume.listDeletedFolder(77, 1), listingDone);
    EXPECT_EQ(volume.openFile(40), 0);
    // Static, so that both lambdas can count without a capture and still convert to plain function
    // pointers.
    static int visits = 0;
    volume.walkTree(5, [](uint16_t, uint32_t, uint64_t, uint16_t, uint16_t, String) -> uint16_t {
        ++visits;
        return 1;
    });
    volume.scanVolume([](uint16_t, uint16_t, uint32_t, uint16_t, uint64_t, uint16_t, uint16_t, String,
                         String) -> uint16_t {
        ++visits;
        return 1;
    });
    EXPECT_EQ(visits, 0);
}

// Volumes made by mkfs.fat, checked field by field against what mkfs.fat
// was told to write.
TEST(FatVolume, VolumesMadeByMkfsFat) {
    if (!fs_testing::toolExists("mkfs.fat")) GTEST_SKIP() << "mkfs.fat is not installed";
    std::string dir = testing_support::freshWorkDir("fat_volumes");
    struct Case {
        int bits;
        int kilobytes;
        bool fat32;
    } cases[] = {{12, 1440, false}, {16, 32768, false}, {32, 65536, true}};
    for (const Case& c : cases) {
        std::string image = dir + "/fat" + std::to_string(c.bits) + ".img";
        // With -C mkfs.fat creates the image itself and refuses a file that is already there,
        // hence the fresh work directory. The size is given in KiB, so 1440 makes 2880 sectors of
        // 512 bytes.
        std::string command = "/usr/sbin/mkfs.fat -F " + std::to_string(c.bits) +
                              " -n QUARRIKVOL -i 1234ABCD -h 63 -S 512 -C " + image + " " +
                              std::to_string(c.kilobytes) + " >/dev/null 2>&1";
        ASSERT_EQ(system(command.c_str()), 0) << command;
        FileSource source(image);
        // FAT32 keeps its label and system name at other offsets than FAT12 and FAT16, so the
        // class must match the format made.
        FatVolume* volume = c.fat32 ? new Fat32Volume(&source) : new FatVolume(&source);
        EXPECT_EQ(volume->isValid(), 1);
        EXPECT_EQ(text(volume->params.oemName, 8), "mkfs.fat");
        EXPECT_EQ(uint32_t(volume->params.bytesPerSector), 512);
        EXPECT_EQ(uint32_t(volume->params.hiddenSectors), 63u);
        EXPECT_EQ(uint32_t(volume->params.totalSectors), uint32_t(c.kilobytes) * 2);
        EXPECT_EQ(uint32_t(volume->params.serialNumber), 0x1234ABCDu);
        EXPECT_EQ(text(volume->params.volumeLabel, 11), "QUARRIKVOL ");
        EXPECT_EQ(uint32_t(volume->params.fatCount), 2);
        EXPECT_GT(uint32_t(volume->params.reservedSectors), 0);
        EXPECT_GT(uint32_t(volume->params.sectorsPerCluster), 0);
        EXPECT_GT(uint32_t(volume->params.heads), 0);
        if (c.fat32) {
            EXPECT_EQ(text(volume->params.systemId, 8), "FAT32   ");
            // A FAT32 root directory is an ordinary cluster chain, so its fixed entry count is
            // zero.
            EXPECT_EQ(uint32_t(volume->params.rootEntries), 0);
            EXPECT_GT(uint32_t(volume->params.fatSize32()), 0u);
        } else {
            EXPECT_EQ(text(volume->params.systemId, 8), c.bits == 12 ? "FAT12   " : "FAT16   ");
            EXPECT_GT(uint32_t(volume->params.rootEntries), 0);
            EXPECT_GT(uint32_t(volume->params.sectorsPerFat), 0);
            // Checked only here, since on FAT32 this field carries the high half of the FAT size
            // and is 0 for a small volume.
            EXPECT_GT(uint32_t(volume->params.sectorsPerTrack), 0);
        }
        delete volume;
    }
}
