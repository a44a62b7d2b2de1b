// $MFT dumps from Windows volumes, wrapped into a volume of their own:
// hard links, WOF placeholders, extension records and damaged records.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "fs/ntfs_volume.h"
#include "image_source.h"
#include "test_data.h"

using namespace fs_testing;

namespace {

// Error output is discarded, so a missing or unreadable archive shows up only as an empty vector;
// the tests ask source.ready() before they open the volume.
std::vector<uint8_t> unpacked(const std::string& relativeXz) {
    std::string out = commandOutput("xz -dc '" + testing_support::testDataPath(relativeXz) + "' 2>/dev/null");
    return std::vector<uint8_t>(out.begin(), out.end());
}

// Record → (long name, 8.3 name) of one folder's listing.
std::map<uint32_t, std::pair<std::string, std::string>> listing(NtfsVolume& volume, uint32_t folder) {
    // The rows are copied out because the next listFolder call reuses volume.items. Only page 0 is
    // read, so a folder needing more pages would come back incomplete.
    std::map<uint32_t, std::pair<std::string, std::string>> rows;
    volume.listFolder(folder, 0);
    for (uint16_t i = 0; i < volume.itemCount; ++i) {
        if (volume.items[i].shortName[0] == '.') continue;
        rows[volume.items[i].record] = {volume.itemLongName(i).text(), volume.itemDosName(i).text()};
    }
    return rows;
}

std::vector<std::pair<uint32_t, std::string>> scanned;
uint16_t scanHit(uint16_t, uint16_t, uint32_t parent, uint16_t, uint64_t, uint16_t, uint16_t, String name, String path) {
    scanned.push_back({parent, std::string(path.text()) + name.text()});
    return 1;
}

}  // namespace

TEST(MftDumps, HardLinksInTwoFoldersAndWofFiles) {
    MftDumpSource source(unpacked("libfsntfs/mft_metadata_file.1.xz"));
    if (!source.ready()) TEST_DATA_MISSING();
    NtfsVolume volume(&source, nullptr);
    ASSERT_EQ(volume.isValid(), 1);

    // Record 38 is /file_hardlink1 and /testdir1/testfile1.
    auto root = listing(volume, 5);
    auto testdir1 = listing(volume, 37);
    ASSERT_TRUE(root.count(38));
    ASSERT_TRUE(testdir1.count(38));
    EXPECT_EQ(root[38].first, "file_hardlink1");
    EXPECT_EQ(testdir1[38].first, "testfile1");
    // Both links belong to record 38, so both made-up names end in ~38 and only the base tells
    // them apart.
    EXPECT_EQ(root[38].second, "FILE_~38");
    EXPECT_EQ(testdir1[38].second, "TESTF~38");
    scanned.clear();
    volume.scanVolume(scanHit);
    int links = 0;
    for (auto& hit : scanned) {
        // A scan reports the root as parent 0, although listFolder is given 5 for it.
        if (hit.second == "file_hardlink1" && hit.first == 0) ++links;
        // Folders in the path appear under their DOS names, the file itself under its long name.
        if (hit.second == "TESTDIR1\\testfile1" && hit.first == 37) ++links;
    }
    EXPECT_EQ(links, 2);

    // Names that differ only in case, in a case-sensitive folder.
    auto testdir2 = listing(volume, 51);
    EXPECT_EQ(testdir2[52].first, "testfile1");
    EXPECT_EQ(testdir2[53].first, "TestFile1");
    // Both names give the same letters in upper case, so the DOS names must differ in some other
    // way, or a copy would write both files to one name.
    EXPECT_NE(testdir2[52].second, testdir2[53].second);

    // WOF-compressed files: the unnamed stream is an empty placeholder.
    volume.listFolder(37, 0);
    // A record that is not listed reads as false here, so the expectations for 41 to 45 also fail
    // when a row is missing.
    std::map<uint32_t, bool> elsewhere;
    for (uint16_t i = 0; i < volume.itemCount; ++i) elsewhere[volume.itemRecord(i)] = volume.itemDataElsewhere(i) != 0;
    for (uint32_t r : {41u, 43u, 44u, 45u}) EXPECT_TRUE(elsewhere[r]) << r;
    EXPECT_FALSE(elsewhere[38]);
    EXPECT_FALSE(elsewhere[39]);
    ASSERT_EQ(volume.openFile(41), 1);
    EXPECT_EQ(volume.fileDataElsewhere, 1) << "a copy can tell the zeros are not the file";
    volume.closeFile();
    // Closing resets the flag, so it cannot carry over to the next file opened.
    EXPECT_EQ(volume.fileDataElsewhere, 0);
    ASSERT_EQ(volume.openFile(39), 1);
    EXPECT_EQ(volume.fileDataElsewhere, 0);
    volume.closeFile();
}

TEST(MftDumps, ExtensionAndDamagedRecordsAreNoEntries) {
    MftDumpSource source(unpacked("ez-mft/xw.mft.xz"));
    if (!source.ready()) TEST_DATA_MISSING();
    NtfsVolume volume(&source, nullptr);
    ASSERT_EQ(volume.isValid(), 1);
    EXPECT_EQ(ntfs::passed(volume.readItem(432, 0)), 0) << "a piece of record 485";
    auto folder = listing(volume, 467);
    EXPECT_TRUE(folder.count(485));
    EXPECT_FALSE(folder.count(432));
    // BAAD records and records whose update sequence does not verify.
    for (uint32_t r : {500u, 565u, 179u, 540u, 546u, 551u, 554u, 566u, 567u, 568u, 586u, 616u})
        EXPECT_EQ(ntfs::passed(volume.readItem(r, 0)), 0) << r;
    EXPECT_EQ(ntfs::passed(volume.readItem(30, 0)), 1);
}

// Records of 4 KiB (a disk of 4 KiB sectors) carry nine update sequence
// words: every one of them reads, and the root lists what fls lists.
TEST(MftDumps, RecordsOfFourKilobytes) {
    MftDumpSource source(unpacked("dfir_ntfs/mft/4k-large.mft.xz"));
    if (!source.ready()) TEST_DATA_MISSING();
    NtfsVolume volume(&source, nullptr);
    ASSERT_EQ(volume.isValid(), 1);
    EXPECT_EQ(volume.sectorsPerRecord, 8);
    auto root = listing(volume, 5);
    std::map<uint32_t, std::string> expected = {{39, "1.txt"}, {43, "2.txt"}, {36, "System Volume Information"},
                                                {40, "$RECYCLE.BIN"}};
    for (const auto& [record, name] : expected) {
        ASSERT_TRUE(root.count(record)) << name;
        EXPECT_EQ(root[record].first, name);
    }
    EXPECT_EQ(listing(volume, 36).size(), 2u) << "IndexerVolumeGuid and WPSettings.dat";
}
