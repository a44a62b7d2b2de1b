// The folder index put in order by folder: the same order a comparison
// sort by folder, then record gives, for every shape the first pass can
// make, damaged references among them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "base/memory.h"
#include "fs/folder_sort.h"

namespace {

struct Shape {
    const char* what;
    uint32_t folderCount;
    std::vector<FolderEntry> entries;
};

// `files` records from `first` up, record k in folder `folderOf(k)`.
template <class FolderOf>
std::vector<FolderEntry> records(uint32_t first, uint32_t files, FolderOf folderOf) {
    std::vector<FolderEntry> entries;
    for (uint32_t k = first; k < first + files; ++k) entries.push_back({folderOf(k), k});
    return entries;
}

std::vector<Shape> shapes() {
    std::vector<Shape> all;
    all.push_back({"no entries", 100, {}});
    all.push_back({"one entry", 100, {{5, 12}}});
    all.push_back({"one folder", 3000, records(12, 2900, [](uint32_t) { return 5u; })});
    all.push_back({"many folders, interleaved", 5000, records(12, 4900, [](uint32_t k) { return 12 + k % 37; })});
    all.push_back({"folders in runs", 5000, records(12, 4900, [](uint32_t k) { return 5000 - 1 - k / 100; })});
    // Hard links: one record in several folders, each folder once.
    all.push_back({"hard links", 200, {{5, 12}, {40, 12}, {7, 12}, {5, 13}, {40, 14}, {7, 15}, {5, 15}, {40, 15}}});
    // References a damaged record gives: past the records, at the boundary,
    // the largest there is.
    all.push_back({"folders past the records",
                   50,
                   {{0xFFFFFFFFu, 12},
                    {50, 13},
                    {49, 13},
                    {7000, 14},
                    {50, 15},
                    {0xFFFFFFFFu, 16},
                    {5, 17},
                    {51, 18},
                    {7000, 19},
                    {0, 20}}});
    all.push_back({"no folder below the count", 0, {{5, 12}, {3, 13}, {5, 14}, {1, 15}}});
    // Not made by a pass in record order: sorted all the same.
    all.push_back({"records out of order", 100, {{9, 30}, {5, 20}, {9, 12}, {5, 14}, {200, 13}, {5, 13}}});
    return all;
}

bool byFolderThenRecord(const FolderEntry& a, const FolderEntry& b) {
    return a.parent != b.parent ? a.parent < b.parent : a.record < b.record;
}

}  // namespace

TEST(FolderSort, OrdersByFolderThenRecord) {
    for (const Shape& shape : shapes()) {
        SCOPED_TRACE(shape.what);
        uint32_t count = uint32_t(shape.entries.size());
        uint32_t capacity = count + 10;
        FolderEntry* entries = newArray<FolderEntry>(capacity);
        ASSERT_NE(entries, nullptr);
        std::copy(shape.entries.begin(), shape.entries.end(), entries);

        sortByFolder(entries, count, capacity, shape.folderCount);

        std::vector<FolderEntry> expected = shape.entries;
        std::sort(expected.begin(), expected.end(), byFolderThenRecord);
        EXPECT_GE(capacity, count);
        for (uint32_t k = 0; k < count; ++k) {
            EXPECT_EQ(entries[k].parent, expected[k].parent) << "entry " << k;
            EXPECT_EQ(entries[k].record, expected[k].record) << "entry " << k;
        }
        deleteArray(entries);
    }
}
