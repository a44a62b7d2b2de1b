// Damaged volumes: records with bytes changed at random are read, listed,
// walked, scanned and opened. Nothing may read outside a buffer (the
// sanitizer build checks that), loop forever or crash.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "fs/attribute_list.h"
#include "fs/ntfs_volume.h"
#include "image_source.h"
#include "ntfs_images.h"
#include "outcome_print.h"
#include "support/run_program.h"

using namespace fs_testing;

namespace {

// Every subfolder costs the walk a pass over the MFT; a few are enough.
int visitsLeft = 0;
uint16_t anyVisit(uint16_t, uint32_t, uint64_t, uint16_t, uint16_t, String) { return --visitsLeft > 0; }
uint16_t anyHit(uint16_t, uint16_t, uint32_t, uint16_t, uint64_t, uint16_t, uint16_t, String, String) { return 1; }

void exercise(NtfsVolume& volume) {
    if (!volume.isValid()) return;
    for (uint32_t folder : {5u, 68u}) {
        for (uint16_t page = 0; page < 4; ++page)
            if (volume.listFolder(folder, page) != listingMore) break;
        volume.sortItems();
        for (uint16_t i = 0; i < volume.itemCount; ++i) {
            volume.formatRow(i, 1);
            volume.formatRow(i, 0);
        }
        volume.listDeletedFolder(folder, 0);
    }
    visitsLeft = 40;
    volume.walkTree(5, anyVisit);
    volume.scanVolume(anyHit);
    for (uint32_t record = 0; record < 90; ++record) {
        if (!volume.openFile(record)) continue;
        uint32_t sectors = volume.currentItem.size / 512 + 1;
        for (uint32_t s = 0; s < sectors && s < 64; ++s) volume.readFileSector(s);
        uint64_t first;
        uint32_t count, unit;
        volume.compressedUnitAt(0, first, count, unit);
        volume.closeFile();
    }
}

}  // namespace

TEST(DamagedVolumes, RandomBytesInTheMft) {
    std::string image = windowsImage("rust-ntfs/testfs1.xz");
    if (image.empty()) TEST_DATA_MISSING();
    std::string bytes = testing_support::readFile(image);
    MemorySource pristine(std::vector<uint8_t>(bytes.begin(), bytes.end()));
    NtfsVolume reference(&pristine, nullptr);
    ASSERT_EQ(reference.isValid(), 1);
    // The sectors of records 0 to 90: the metadata files, the root and the
    // first subfolders.
    std::vector<size_t> sectors;
    for (uint32_t s = 0; s < 91 * reference.sectorsPerRecord; ++s) sectors.push_back(reference.mftRuns->mapSector(s));

    std::mt19937 random(20240229);
    for (int round = 0; round < 100; ++round) {
        MemorySource damaged(pristine.bytes);
        int changes = 1 + int(random() % 40);
        for (int k = 0; k < changes; ++k) {
            size_t sector = sectors[random() % sectors.size()];
            size_t at = sector * 512 + random() % 512;
            // Mostly small values and all-ones: lengths, counts and offsets
            // are where damage does harm.
            static const uint8_t values[] = {0, 1, 0x7F, 0x80, 0xFF, 0x10, 0x48};
            damaged.bytes[at] = random() % 3 ? values[random() % 7] : uint8_t(random());
        }
        NtfsVolume volume(&damaged, nullptr);
        exercise(volume);
    }
}

TEST(DamagedVolumes, AttributeListEntriesStayInsideTheList) {
    // Entries whose length runs past the end of the list end it.
    std::vector<uint8_t> list(0x20 + 0x1A, 0);
    list[0] = 0x80;
    list[4] = 0x20;
    list[0x10] = 40;
    list[0x20] = 0x80;
    list[0x24] = 0x40;  // longer than what is left
    uint16_t offset = 0;
    ntfs::ListEntry entry;
    const ByteView whole(list.data(), list.size());
    ASSERT_TRUE(ntfs::nextListEntry(whole, offset, entry) == ntfs::ListStep::entry);
    EXPECT_EQ(entry.record, 40u);
    EXPECT_EQ(offset, 0x20);
    EXPECT_FALSE(ntfs::nextListEntry(whole, offset, entry) == ntfs::ListStep::entry);
    EXPECT_EQ(offset, 0x20) << "a refused entry leaves the offset where it was";
    offset = 0;
    EXPECT_FALSE(ntfs::nextListEntry(ByteView(list.data(), 0x19), offset, entry) == ntfs::ListStep::entry)
        << "no complete entry";
}

// Bytes left that hold no whole entry are damage, told from the list's
// end; zeros after the last entry are an end like any other.
TEST(DamagedVolumes, AttributeListTellsACutEntryFromItsEnd) {
    std::vector<uint8_t> list(0x20 + 0x20, 0);
    list[0] = 0x80;
    list[4] = 0x20;
    uint16_t offset = 0;
    ntfs::ListEntry entry;
    ASSERT_EQ(ntfs::nextListEntry(ByteView(list.data(), 0x20), offset, entry), ntfs::ListStep::entry);
    EXPECT_EQ(ntfs::nextListEntry(ByteView(list.data(), 0x20), offset, entry), ntfs::ListStep::end);
    EXPECT_EQ(ntfs::nextListEntry(ByteView(list.data(), list.size()), offset, entry), ntfs::ListStep::end)
        << "zeros";
    list[0x20] = 0x30;
    list[0x24] = 0x28;  // past the list's end
    EXPECT_EQ(ntfs::nextListEntry(ByteView(list.data(), list.size()), offset, entry), ntfs::ListStep::cut);
    EXPECT_EQ(ntfs::nextListEntry(ByteView(list.data(), 0x30), offset, entry), ntfs::ListStep::cut)
        << "shorter than an entry's fields";
    EXPECT_EQ(offset, 0x20);
}

// The checks must refuse only damage: on a sound volume every record
// reads, or is turned away as what it soundly is (a piece of another
// record, a record without a name in its folder).
TEST(DamagedVolumes, ChecksPassEveryRecordOfASoundVolume) {
    std::string image = windowsImage("rust-ntfs/testfs1.xz");
    if (image.empty()) GTEST_SKIP() << "no test data";
    std::string bytes = testing_support::readFile(image);
    MemorySource pristine(std::vector<uint8_t>(bytes.begin(), bytes.end()));
    NtfsVolume volume(&pristine, nullptr);
    ASSERT_EQ(volume.openOutcome, ntfs::Outcome::ok);
    for (uint32_t record = 0; record < volume.recordCount; ++record) {
        ntfs::Outcome outcome = volume.readItem(record, 1);
        EXPECT_EQ(ntfs::passed(volume.readItem(record, 0)), outcome == ntfs::Outcome::ok ? 1 : 0) << record;
        if (outcome == ntfs::Outcome::ok || outcome == ntfs::Outcome::extensionRecord ||
            outcome == ntfs::Outcome::unnamed)
            continue;
        ADD_FAILURE() << "record " << record << " refused by check " << int(outcome);
    }
    EXPECT_EQ(volume.readItem(66, 0), ntfs::Outcome::ok) << "1000-bytes-file";
    volume.closeFile();
}
