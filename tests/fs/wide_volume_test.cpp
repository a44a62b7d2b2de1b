// NTFS volumes that need 64-bit sector numbers, opened through their drive
// letter on the sparse 3 TiB disks as the program opens them: the folders
// list what The Sleuth Kit lists, and every file reads icat's bytes.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <tuple>
#include <vector>

#include "disk/bios_disk.h"
#include "disk/partitions.h"
#include "fixtures/disk_builder.h"
#include "fixtures/wide_disks.h"
#include "fs/fat_volume.h"
#include "fs/ntfs_volume.h"
#include "host_commands.h"
#include "ntfs_images.h"
#include "tools/disk_machine.h"
#include "outcome_print.h"

namespace {

using namespace fixtures;

// Whole volumes are walked from the root folder and compared with The Sleuth Kit, each side's
// listing being turned into sorted Listed rows. A disk is built, opened in the machine and reached
// through a LetterSource, whose index is also the volume's place in letterTable and letterPlaces.
// File data comes through openFile and readFileSector, one sector at a time in the shared
// sectorBuffer, and is compared with icat's output. The open disks are state of the whole machine,
// so they are closed before each build and at the end.
struct Listed {
    unsigned record;
    bool folder;
    bool deleted;
    std::string name;
    // The record alone doesn't settle the order, as one record may be listed under several names.
    // The flags are left to ==, which compares them as well.
    bool operator<(const Listed& o) const { return std::tie(record, name) < std::tie(o.record, o.name); }
    bool operator==(const Listed& o) const {
        return record == o.record && folder == o.folder && deleted == o.deleted && name == o.name;
    }
};

// GoogleTest prints the rows with this when two listings differ.
std::ostream& operator<<(std::ostream& os, const Listed& l) {
    return os << l.record << (l.folder ? " dir " : " file ") << (l.deleted ? "deleted " : "") << l.name;
}

std::vector<Listed> listed(NtfsVolume& volume, uint32_t folder) {
    std::vector<Listed> out;
    for (uint16_t page = 0;; ++page) {
        // Each call puts one page of the folder into the volume's items, so they are copied out
        // before the next page. Any status but listingMore ends the loop, an error too; the rows
        // are then short and the comparison shows it.
        uint8_t status = volume.listFolder(folder, page);
        for (uint16_t i = 0; i < volume.itemCountValue(); ++i) {
            String name = volume.itemLongName(i);
            std::string text(name.text(), name.length());
            // As folders, these two would send the walk back to places it has already been,
            // without end.
            if (text == "." || text == "..") continue;
            out.push_back({volume.itemRecord(i), volume.itemIsFolder(i) != 0, volume.itemIsDeleted(i) != 0, text});
        }
        if (status != listingMore) break;
    }
    std::sort(out.begin(), out.end());
    return out;
}

// What fls lists in the folder, its system files and orphans left out.
std::vector<Listed> flsListed(const std::string& image, unsigned folder, uint64_t start) {
    std::vector<Listed> out;
    for (const fs_testing::FlsEntry& e : fs_testing::flsFolder(image, folder, start)) {
        if (e.record < NtfsVolume::firstUserRecord || e.name.empty() || e.name[0] == '$') continue;
        out.push_back({e.record, e.folder, e.deleted, e.name});
    }
    std::sort(out.begin(), out.end());
    return out;
}

// The open file's bytes, sector by sector; the volume sectors it read.
std::string readWhole(NtfsVolume& volume, uint32_t size, std::vector<uint64_t>& sectors) {
    std::string data;
    // The product is taken in 64 bits: for a size close to 4 GiB the last step would wrap in 32
    // bits and the loop would not end. A size of 1000 takes two sectors, 512 bytes and then 488.
    for (uint32_t n = 0; uint64_t(n) * 512 < size; ++n) {
        uint64_t s = volume.readFileSector(n);
        // The mark makes a failed read differ from icat's bytes, and what was read before it is
        // kept.
        if (s == Volume::failedSector) return data + "<read failed>";
        sectors.push_back(s);
        uint32_t take = std::min<uint32_t>(512, size - n * 512);
        data.append(reinterpret_cast<const char*>(sectorBuffer), take);
    }
    return data;
}

struct WideVolume {
    const char* what;
    const char* description;
    // The volume's first sector on the disk, which fls and icat need as they are given the whole
    // image.
    uint64_t start;
    const char* farFile;       // a file whose data lies past volume sector 2^32, or null
    uint64_t farFirstSector;
};

const WideVolume volumes[] = {
    {"a volume past 2^32", farVolumeDisk, farVolumeStart, nullptr, 0},
    {"a volume of more than 2^32 sectors", bigVolumeDisk, bigVolumeStart, "far.bin", bigFarCluster * 128},
};

TEST(WideVolumes, ListingsAndFilesAreTheSleuthKits) {
    if (!testing_support::toolExists("fls")) GTEST_SKIP() << "The Sleuth Kit is missing";
    for (const WideVolume& v : volumes) {
        SCOPED_TRACE(v.what);
        machine::closeDisks();
        std::string image = buildDisk(v.description);
        std::string error;
        ASSERT_TRUE(machine::openDiskImage(image, error)) << error;
        LetterSource source(2);
        NtfsVolume volume(&source, nullptr);
        ASSERT_EQ(volume.isValid(), 1) << int(volume.openOutcome);
        // NTFS leaves the last sector of the partition, where the copy of the boot sector lies,
        // out of its own count.
        EXPECT_EQ(volume.params.totalSectors, letterPlaces[2].sectors - 1);

        // A volume with no far file has nothing to find and counts as done from the start.
        bool farSeen = v.farFile == nullptr;
        std::vector<unsigned> folders = {NtfsVolume::rootRecord};
        int files = 0;
        // The list grows while it is walked, so it is gone through by index; an iterator would not
        // survive push_back.
        for (size_t f = 0; f < folders.size(); ++f) {
            SCOPED_TRACE(folders[f]);
            std::vector<Listed> rows = listed(volume, folders[f]);
            ASSERT_EQ(rows, flsListed(image, folders[f], v.start));
            for (const Listed& row : rows) {
                if (row.folder) {
                    if (!row.deleted) folders.push_back(row.record);
                    continue;
                }
                if (row.deleted) continue;
                SCOPED_TRACE(row.name);
                ASSERT_EQ(volume.openFile(row.record), 1);
                ASSERT_TRUE(ntfs::passed(volume.readItem(row.record, 0)));
                // The size is copied before the file is opened again, so the reading doesn't
                // depend on what openFile leaves in currentItem.
                uint32_t size = volume.currentItem.size;
                ASSERT_EQ(volume.openFile(row.record), 1);
                std::vector<uint64_t> sectors;
                std::string data = readWhole(volume, size, sectors);
                volume.closeFile();
                EXPECT_TRUE(data == fs_testing::icat(image, row.record, v.start)) << "differs from icat";
                ++files;
                if (v.farFile && row.name == v.farFile) {
                    farSeen = true;
                    ASSERT_FALSE(sectors.empty());
                    EXPECT_EQ(sectors.front(), v.farFirstSector);
                    EXPECT_GT(sectors.front(), 0xFFFFFFFFull);
                    // A cluster here is 128 sectors, 65536 bytes. Taking 1 from the size keeps a
                    // file of exactly 65536 bytes in its first cluster; one byte more reaches the
                    // second. This holds because the file's clusters follow one another.
                    EXPECT_EQ(volume.sectorToCluster(sectors.back()), bigFarCluster + (size - 1) / 65536);
                    // The cluster number still fits in 32 bits where its sector number does not,
                    // so the product must be made in 64.
                    EXPECT_EQ(volume.clusterToSector(uint32_t(bigFarCluster)), v.farFirstSector);
                }
            }
        }
        // Two empty listings would agree as well, so the walk must have compared some files.
        EXPECT_GE(files, 2);
        EXPECT_TRUE(farSeen);
    }
    machine::closeDisks();
}

// FAT keeps 32-bit sector numbers inside its volume, but the volume itself
// starts where its letter says, past 2^32 too.
TEST(WideVolumes, FatVolumePast32Bits) {
    machine::closeDisks();
    // The start is 2^32 + 2048; cut to 32 bits it would be sector 2048.
    std::string image = buildDisk("disk 3072G table=gpt name=wide-fat\n"
                                  "primary start=4294969344 size=64M fs=fat32 label=FARFAT\n");
    std::string error;
    ASSERT_TRUE(machine::openDiskImage(image, error)) << error;
    ASSERT_EQ(+letterTable[2].valid, 1);
    EXPECT_EQ(fsCode(letterTable[2].type), fsFat32);
    EXPECT_EQ(letterPlaces[2].start, 4294969344u);
    LetterSource source(2);
    Fat32Volume volume(&source);
    EXPECT_EQ(volume.isValid(), 1);
    // The label is 11 bytes filled up with blanks and is read by its length, not up to a NUL.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(volume.params.volumeLabel), 11), "FARFAT     ");
    // The 32-bit field can't hold this start and has all bits set instead, so the place of the
    // volume has to come from its letter.
    EXPECT_EQ(+volume.params.hiddenSectors, 0xFFFFFFFFu);
    machine::closeDisks();
}

}  // namespace
