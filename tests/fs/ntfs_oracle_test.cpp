// Whole volumes against The Sleuth Kit: every folder lists exactly the
// records fls finds in it, and every file reads as icat gives it.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "disk/bios_disk.h"
#include "fs/ntfs_volume.h"
#include "image_source.h"
#include "ntfs_images.h"

using namespace fs_testing;

namespace {

struct Listed {
    std::vector<DirItem> rows;  // without the dot rows, in page order
    bool pagesInRecordOrder = true;
};

Listed listAll(NtfsVolume& volume, unsigned folder, bool deleted) {
    Listed result;
    for (uint16_t page = 0;; ++page) {
        uint8_t answer = deleted ? volume.listDeletedFolder(folder, page) : volume.listFolder(folder, page);
        uint32_t previous = 0;
        for (uint16_t i = 0; i < volume.itemCount; ++i) {
            const DirItem& item = volume.items[i];
            if (item.shortName[0] == '.' && (item.shortName[1] == ' ' || item.shortName[1] == '.')) continue;
            if (item.record <= previous) result.pagesInRecordOrder = false;
            previous = item.record;
            result.rows.push_back(item);
        }
        if (answer != listingMore) break;
        if (page > 1000) break;
    }
    return result;
}

std::string readThrough(NtfsVolume& volume, uint32_t size) {
    std::string data;
    for (uint32_t sector = 0; uint64_t(sector) * 512 < size; ++sector) {
        if (volume.readFileSector(sector) == Volume::failedSector) return data + "<read failed>";
        uint32_t count = std::min<uint32_t>(512, size - sector * 512);
        data.append(reinterpret_cast<const char*>(sectorBuffer), count);
    }
    return data;
}

class WindowsVolumes : public ::testing::TestWithParam<const char*> {};

}  // namespace

TEST_P(WindowsVolumes, EveryFolderListsWhatFlsFinds) {
    if (!toolExists("fls")) GTEST_SKIP() << "The Sleuth Kit is not installed";
    std::string image = windowsImage(GetParam());
    if (image.empty()) GTEST_SKIP() << "no test data";
    FileSource source(image);
    NtfsVolume volume(&source, nullptr);
    ASSERT_EQ(volume.isValid(), 1);
    std::set<unsigned> seenFolders;
    for (const FlsEntry& folder : flsFolders(image)) {
        if (!seenFolders.insert(folder.record).second || folder.reallocated) continue;
        std::set<unsigned> expected;
        for (const FlsEntry& e : flsFolder(image, folder.record))
            if (e.record >= 12 && !e.reallocated) expected.insert(e.record);
        Listed listed = listAll(volume, folder.record, folder.deleted);
        std::set<unsigned> got;
        for (const DirItem& row : listed.rows) {
            EXPECT_TRUE(got.insert(row.record).second) << "record " << row.record << " twice in " << folder.name;
            EXPECT_NE(row.shortName[0], 0);
            EXPECT_NE(row.longName[0], 0);
        }
        EXPECT_TRUE(listed.pagesInRecordOrder) << folder.name;
        EXPECT_EQ(got, expected) << "folder " << folder.record << " " << folder.name;
    }
}

TEST_P(WindowsVolumes, FilesReadAsIcatGivesThem) {
    if (!toolExists("icat")) GTEST_SKIP() << "The Sleuth Kit is not installed";
    std::string image = windowsImage(GetParam());
    if (image.empty()) GTEST_SKIP() << "no test data";
    FileSource source(image);
    NtfsVolume volume(&source, nullptr);
    ASSERT_EQ(volume.isValid(), 1);
    int compared = 0;
    std::set<unsigned> done;
    for (const FlsEntry& folder : flsFolders(image)) {
        if (folder.deleted) continue;
        for (const FlsEntry& e : flsFolder(image, folder.record)) {
            if (e.folder || e.deleted || e.record < 12 || !done.insert(e.record).second) continue;
            ASSERT_EQ(volume.openFile(e.record), 1) << e.name;
            DirItem item = currentItem;
            if (item.flags & itemCompressed) {
                volume.closeFile();
                continue;  // read raw here; decompressed by the copy
            }
            std::string expected = icat(image, e.record);
            std::string got = readThrough(volume, item.size);
            volume.closeFile();
            EXPECT_EQ(got.size(), expected.size()) << e.name;
            EXPECT_TRUE(got == expected) << e.record << " " << e.name;
            ++compared;
        }
    }
    EXPECT_GT(compared, 0);
}

INSTANTIATE_TEST_SUITE_P(Images, WindowsVolumes,
                         ::testing::Values("logfileparser/SampleTinyNtfsVolume-partition.dd.xz",
                                           "dftt/7-ntfs-undel.dd.xz", "dftt/8-jpeg-search.dd.xz",
                                           "rust-ntfs/testfs1.xz", "dfir_ntfs/ntfs3_attrlist.raw.xz"),
                         [](const ::testing::TestParamInfo<const char*>& param) {
                             std::string name = param.param;
                             name = name.substr(name.find('/') + 1);
                             name = name.substr(0, name.find('.'));
                             std::replace_if(name.begin(), name.end(), [](char c) { return !isalnum(c); }, '_');
                             return name;
                         });
