// Sparse 3 TiB GPT disks whose NTFS volumes need 64-bit sector numbers:
// the detection, the tree rows, the letters with their dumped fields and
// their whole places, and the sectors read through a letter.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "disk/bios_disk.h"
#include "disk/gpt.h"
#include "disk/partitions.h"
#include "fixtures/disk_builder.h"
#include "fixtures/wide_disks.h"
#include "run_program.h"
#include "tools/disk_machine.h"
#include "outcome_print.h"

namespace {

using namespace fixtures;

struct Row {
    uint8_t kind;
    uint8_t hasLetter;
    uint8_t index;
    uint8_t type;
    uint64_t start, length;
    bool operator==(const Row& o) const {
        return kind == o.kind && hasLetter == o.hasLetter && index == o.index && type == o.type && start == o.start &&
               length == o.length;
    }
};

std::ostream& operator<<(std::ostream& os, const Row& r) {
    return os << "{kind " << int(r.kind) << ", letter " << int(r.hasLetter) << ", index " << int(r.index) << ", type "
              << std::hex << int(r.type) << std::dec << ", " << r.start << ", " << r.length << "}";
}

std::vector<Row> rows() {
    std::vector<Row> out;
    for (int i = 0; i < driveCount; ++i) {
        const DriveEntry& e = DriveTable[i];
        out.push_back({e.kind, e.hasLetter, e.index, e.type, e.start, e.length});
    }
    return out;
}

struct WideCase {
    const char* what;
    const char* description;
    uint64_t start, sectors;
    uint32_t dumpedStart, dumpedSectors;  // the letter entry's 32-bit fields
};

const WideCase cases[] = {
    {"a volume past 2^32", farVolumeDisk, farVolumeStart, farVolumeSectors, 0xFFFFFFFFu, uint32_t(farVolumeSectors)},
    {"a volume of more than 2^32 sectors", bigVolumeDisk, bigVolumeStart, bigVolumeSectors, uint32_t(bigVolumeStart),
     0xFFFFFFFFu},
};

class WideDisks : public ::testing::Test {
protected:
    void SetUp() override { machine::closeDisks(); }
    void TearDown() override { machine::closeDisks(); }
};

TEST_F(WideDisks, TreeLettersAndPlaces) {
    for (const WideCase& c : cases) {
        SCOPED_TRACE(c.what);
        std::string image = buildDisk(c.description);
        std::string error;
        ASSERT_TRUE(machine::openDiskImage(image, error)) << error;

        EXPECT_EQ(BiosDisk::detection(2), DiskOutcome::ok);
        EXPECT_EQ(diskTable[2].total(), wideDiskSectors);
        ASSERT_EQ(+gptDisks[2].used, 1);

        uint64_t end = c.start + c.sectors;
        std::vector<Row> expected = {
            {kindDisk, 1, 2, 0, 0, wideDiskSectors},
            {kindFree, 1, 2, 0, 0, c.start},
            {kindPrimary, 1, 2, 0x07, c.start, c.sectors},
            {kindFree, 1, 2, 0, end, wideDiskSectors - end},
        };
        EXPECT_EQ(rows(), expected);

        const LetterEntry& e = letterTable[2];
        EXPECT_EQ(+e.valid, 1);
        EXPECT_EQ(+e.disk, 2);
        EXPECT_EQ(+e.type, 0x07);
        EXPECT_EQ(+e.ebrLba, 0u);
        EXPECT_EQ(+e.relStart, c.dumpedStart);
        EXPECT_EQ(+e.sectors, c.dumpedSectors);
        EXPECT_EQ(letterPlaces[2].start, c.start);
        EXPECT_EQ(letterPlaces[2].sectors, c.sectors);
        EXPECT_EQ(+letterTable[3].valid, 0);

        // The boot sector and the volume's last sector (the backup boot
        // sector), read through the letter, are the image's at the whole
        // 64-bit positions.
        for (uint64_t lba : {uint64_t(0), c.sectors - 1}) {
            SCOPED_TRACE(lba);
            ASSERT_EQ(readLetterSector(2, lba), 0);
            std::string read(reinterpret_cast<const char*>(sectorBuffer), sectorSize);
            EXPECT_EQ(read, testing_support::readFileAt(image, (c.start + lba) * 512, 512));
            EXPECT_EQ(read.substr(3, 4), "NTFS");
        }
        // Past the disk's end the read fails rather than wrapping onto a
        // sector 2^32 lower.
        EXPECT_NE(readLetterSector(2, wideDiskSectors), 0);
    }
}

}  // namespace
