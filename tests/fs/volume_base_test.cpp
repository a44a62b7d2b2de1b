// Reading an open file sector by sector through its runs and holes.
#include <gtest/gtest.h>

#include <vector>

#include "base/memory.h"
#include "disk/bios_disk.h"
#include "fs/volume.h"
#include "image_source.h"
#include "outcome_print.h"

using fs_testing::MemorySource;

namespace {

// A volume of `sectors` sectors whose sector k is filled with the byte k
// (mod 256) and starts with k as a 32-bit number; sector 0 is a boot sector.
std::vector<uint8_t> numberedSectors(uint32_t sectors) {
    std::vector<uint8_t> image(size_t(sectors) * 512);
    for (uint32_t k = 0; k < sectors; ++k) {
        // The fill byte repeats every 256 sectors, so sectors 235 and 1003 are both filled with
        // EBh; the number written over the first four bytes tells them apart.
        std::fill(image.begin() + long(k) * 512, image.begin() + long(k + 1) * 512, uint8_t(k));
        for (int b = 0; b < 4; ++b) image[k * 512 + uint32_t(b)] = uint8_t(k >> (8 * b));
    }
    // The boot signature goes in last, as the fill of sector 0 would wipe it out.
    image[510] = 0x55;
    image[511] = 0xAA;
    return image;
}

// Puts the little-endian number back together from sectorBuffer, the global buffer that
// readFileSector fills, so it tells which sector was really read and not just which one was
// returned.
uint32_t sectorNumberInBuffer() {
    return uint32_t(sectorBuffer[0]) | uint32_t(sectorBuffer[1]) << 8 | uint32_t(sectorBuffer[2]) << 16 |
           uint32_t(sectorBuffer[3]) << 24;
}

bool bufferIsZero() {
    for (int k = 0; k < 512; ++k)
        if (sectorBuffer[k]) return false;
    return true;
}

}  // namespace

// The plain Volume notes the boot signature but is not a valid volume, and its listing, opening
// and cluster operations give empty answers.
TEST(VolumeBase, BootNoteAndBaseOperations) {
    MemorySource good(numberedSectors(4));
    Volume volume(&good);
    EXPECT_EQ(volume.bootSigned, 1) << "the boot note";
    EXPECT_EQ(volume.isValid(), 0);
    EXPECT_EQ(volume.listFolder(5, 0), listingDone);
    EXPECT_EQ(volume.itemCount, 0);
    EXPECT_EQ(volume.listDeletedFolder(5, 0), listingDone);
    EXPECT_EQ(volume.openFile(30), 0);
    EXPECT_EQ(volume.clusterToSector(1000), 0u);

    std::vector<uint8_t> unsigned_ = numberedSectors(4);
    // One wrong byte of the two is enough for the signature not to count.
    unsigned_[511] = 0;
    MemorySource noSignature(unsigned_);
    EXPECT_EQ(Volume(&noSignature).bootSigned, 0);
    // A source without a single sector and no source at all must both leave the note at 0.
    MemorySource empty({});
    EXPECT_EQ(Volume(&empty).bootSigned, 0);
    EXPECT_EQ(Volume(nullptr).bootSigned, 0);
}

TEST(VolumeBase, ReadFileSectorThroughRuns) {
    MemorySource source(numberedSectors(3000));
    Volume volume(&source);
    volume.fileRuns = newRunList();
    volume.fileRuns->append(1000, 8);
    volume.fileRuns->appendHole(8);
    volume.fileRuns->append(2000, 4);

    EXPECT_EQ(volume.readFileSector(3), 1003u);
    EXPECT_EQ(sectorNumberInBuffer(), 1003u);
    // Counting starts again here so that the check below sees just the reads made for the hole.
    source.reads = 0;
    // A hole is reported as sector 0, not as a failure, so the return value alone can't tell it
    // from the boot sector; the zeroed buffer does.
    EXPECT_EQ(volume.readFileSector(9), 0u);
    EXPECT_TRUE(bufferIsZero());
    EXPECT_EQ(source.reads, 0) << "a hole reads nothing from the disk";
    EXPECT_EQ(volume.readFileSector(17), 2001u);
    EXPECT_EQ(sectorNumberInBuffer(), 2001u);
    // The runs hold 8 + 8 + 4 = 20 sectors, so index 20 is the first one past them.
    EXPECT_EQ(volume.readFileSector(20), Volume::failedSector);

    volume.closeFile();
    volume.fileRuns = newRunList();
    // Index 15 maps to sector 3005 of a disk of 3000: the lookup succeeds and the read fails, with
    // the same result as an index past the runs.
    volume.fileRuns->append(2990, 20);  // runs past the end of the disk
    EXPECT_EQ(volume.readFileSector(15), Volume::failedSector) << "a failed read";
    volume.closeFile();
}

TEST(VolumeBase, FirstRunAtZeroReadsZeros) {
    MemorySource source(numberedSectors(16));
    Volume volume(&source);
    volume.fileRuns = newRunList();
    volume.fileRuns->appendHole(8);
    EXPECT_EQ(volume.readFileSector(0), 0u);
    EXPECT_TRUE(bufferIsZero()) << "not the boot sector";
    volume.closeFile();
}

// $Boot's data starts at cluster 0: a run there is data like any other,
// and so is one whose offset steps by 0 from the run before; only a run
// with no offset at all is a hole.
TEST(VolumeBase, RunsAtSectorZeroAndAtTheStartBeforeReadTheirSectors) {
    MemorySource source(numberedSectors(16));
    Volume volume(&source);
    volume.fileRuns = newRunList();
    // With one sector to a cluster: four sectors at 0, two more at a step of 0, then a hole of
    // two. Stream sector 5 is the second of the middle run, so it reads sector 1.
    const uint8_t runs[] = {0x11, 0x04, 0x00, 0x11, 0x02, 0x00, 0x01, 0x02, 0x00};
    ASSERT_EQ(ntfs::appendRuns(ByteView(runs, sizeof runs), 1, volume.fileRuns), ntfs::Outcome::ok);
    EXPECT_EQ(volume.readFileSector(0), 0u);
    // Sector 0 begins with the number 0, as a zeroed buffer would, so the signature byte is what
    // shows that it was read.
    EXPECT_EQ(sectorBuffer[510], 0x55) << "the boot sector";
    EXPECT_EQ(volume.readFileSector(2), 2u);
    EXPECT_EQ(volume.readFileSector(5), 1u) << "the second run lies where the first does";
    EXPECT_EQ(sectorNumberInBuffer(), 1u);
    EXPECT_EQ(volume.readFileSector(6), 0u);
    EXPECT_TRUE(bufferIsZero()) << "the sparse run";
    volume.closeFile();
}

TEST(VolumeBase, BytesPastTheInitializedSizeReadAsZeros) {
    MemorySource source(numberedSectors(64));
    Volume volume(&source);
    volume.fileRuns = newRunList();
    volume.fileRuns->append(40, 8);
    // 612 bytes are initialized: all of stream sector 0 and the first 100 bytes of sector 1.
    // Sector 2 lies wholly past them and is answered like a hole, though its run maps it to sector
    // 42.
    volume.fileInitialized = 512 + 100;
    EXPECT_EQ(volume.readFileSector(0), 40u);
    EXPECT_EQ(sectorNumberInBuffer(), 40u);
    EXPECT_EQ(volume.readFileSector(1), 41u);
    EXPECT_EQ(sectorBuffer[99], 41);
    for (int k = 100; k < 512; ++k) ASSERT_EQ(sectorBuffer[k], 0) << k;
    EXPECT_EQ(volume.readFileSector(2), 0u);
    EXPECT_TRUE(bufferIsZero());
    volume.closeFile();
    // The limit goes back to the largest value, so a size left by one file can't blank the end of
    // the next.
    EXPECT_EQ(volume.fileInitialized, ~uint64_t(0)) << "the next file starts whole";
}

TEST(VolumeBase, ResidentDataAndNothingOpen) {
    MemorySource source(numberedSectors(4));
    Volume volume(&source);
    EXPECT_EQ(volume.readFileSector(0), Volume::failedSector);
    volume.closeFile();  // closing with nothing open does nothing
    EXPECT_EQ(volume.readFileSector(0), Volume::failedSector);

    volume.fileData = newArray<uint8_t>(100);
    // No byte of the data is 0, so data and zero padding can't be mistaken for each other.
    for (int k = 0; k < 100; ++k) volume.fileData[k] = uint8_t(k + 1);
    volume.fileDataLength = 100;
    // Old contents are made visible: zeros left over from an earlier read would otherwise pass for
    // the padding.
    std::fill(sectorBuffer, sectorBuffer + 512, 0xEE);
    EXPECT_EQ(volume.readFileSector(0), 0u);
    for (int k = 0; k < 100; ++k) ASSERT_EQ(sectorBuffer[k], k + 1);
    for (int k = 100; k < 512; ++k) ASSERT_EQ(sectorBuffer[k], 0);
    // Past resident data the read gives zeros and no failure, unlike an index past the end of the
    // runs.
    EXPECT_EQ(volume.readFileSector(1), 0u);
    EXPECT_TRUE(bufferIsZero());
    volume.closeFile();
    EXPECT_EQ(volume.fileData, nullptr);
    EXPECT_EQ(volume.readFileSector(0), Volume::failedSector);
}
