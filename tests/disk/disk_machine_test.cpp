// Disk images opened for tools and tests as Quarrik opens its disks: the
// tables it fills, the first NTFS partition found on them, and the
// failures it reports instead of a half-scanned machine.
#include "tools/disk_machine.h"

#include <gtest/gtest.h>

#include <string>

#include "disk/bios_disk.h"
#include "disk/partitions.h"
#include "fixtures/demo_disk.h"
#include "fixtures/disk_builder.h"
#include "run_program.h"

namespace {

class DiskMachine : public ::testing::Test {
protected:
    void SetUp() override { machine::closeDisks(); }
    void TearDown() override {
        machine::closeDisks();
        limitDriveRows(255);
    }
};

TEST_F(DiskMachine, OpensTheDemoDiskAsTheProgramSeesIt) {
    std::string error;
    ASSERT_TRUE(machine::openDiskImage(fixtures::buildDisk(fixtures::demoDiskDescription()), error)) << error;
    EXPECT_EQ(+diskTable[2].present, 1);
    EXPECT_EQ(+diskTable[3].present, 0);
    // C: is the NTFS primary at 2048, E: the NTFS logical drive.
    EXPECT_EQ(+letterTable[2].valid, 1);
    EXPECT_EQ(letterTable[2].relStart, 2048u);
    const DriveEntry* ntfs = machine::firstNtfsPartition();
    ASSERT_NE(ntfs, nullptr);
    EXPECT_EQ(ntfs->start, 2048u);
    EXPECT_EQ(+ntfs->kind, +kindPrimary);
    EXPECT_EQ(+DriveTable[0].kind, +kindDisk);

    // Opening again starts from no disks: a disk without NTFS leaves none
    // of the demo disk's rows behind.
    ASSERT_TRUE(machine::openDiskImage(fixtures::buildDisk("disk 8M\nprimary size=4M fs=fat12\n"), error)) << error;
    EXPECT_EQ(machine::firstNtfsPartition(), nullptr);
    EXPECT_EQ(+letterTable[3].valid, 0);
}

TEST_F(DiskMachine, SeveralImagesAreSeveralBiosDisks) {
    std::string fat = fixtures::buildDisk("disk 8M\nprimary size=4M fs=fat12\n");
    std::string error;
    ASSERT_TRUE(machine::openDiskImages({{0x80, fat}, {0x82, fat}}, error)) << error;
    EXPECT_EQ(+diskTable[2].present, 1);
    EXPECT_EQ(+diskTable[3].present, 0);
    EXPECT_EQ(+diskTable[4].present, 1);
    EXPECT_EQ(+letterTable[2].disk, 2);
    EXPECT_EQ(+letterTable[3].disk, 4);
    machine::closeDisks();
    ASSERT_TRUE(machine::scanDisks(error)) << error;
    EXPECT_EQ(+diskTable[2].present, 0);
    EXPECT_EQ(driveCount, 0);
}

TEST_F(DiskMachine, FailuresSayWhat) {
    std::string error;
    EXPECT_FALSE(machine::openDiskImage(testing_support::freshWorkDir("disk_machine") + "/missing.img", error));
    EXPECT_NE(error.find("missing.img"), std::string::npos) << error;

    // The program's "Too many partitions": the tree needs more rows than
    // it may hold.
    error.clear();
    limitDriveRows(2);
    EXPECT_FALSE(machine::openDiskImage(fixtures::buildDisk("disk 8M\nprimary size=4M fs=fat12\n"), error));
    EXPECT_NE(error.find("too many partitions"), std::string::npos) << error;
    limitDriveRows(255);
    EXPECT_TRUE(machine::scanDisks(error)) << error;
}

}  // namespace
