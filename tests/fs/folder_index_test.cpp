// The folder index the first pass keeps: every page, walk and scan it
// answers is the one a pass over every record gives, on volumes with
// deleted entries, reused records, hard links and attribute lists; and a
// volume it cannot hold is enumerated the old way.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "fixtures/disk_builder.h"
#include "fs/mft_summary.h"
#include "fs/ntfs_volume.h"
#include "image_source.h"
#include "ntfs_images.h"

using namespace fs_testing;

namespace {

// A partition image that stays as it is, as the BIOS disks do: volumes
// over it keep what their first pass learned.
// Each image is a disk of its own.
class SteadySource : public FileSource {
public:
    SteadySource(const std::string& path, uint64_t offset)
        : FileSource(path, offset), disk_(uint8_t(0x80 | std::hash<std::string>()(path))) {}
    uint16_t whereFrom(uint8_t& disk, uint64_t& first) const override {
        disk = disk_;
        first = uint32_t(start / 512);
        return 1;
    }

private:
    uint8_t disk_;
};

struct Page {
    uint8_t answer;
    std::vector<std::string> rows;  // each item's bytes
    bool operator==(const Page&) const = default;
};

std::vector<Page> pagesOf(NtfsVolume& volume, uint32_t folder, bool deleted) {
    std::vector<Page> pages;
    for (uint16_t page = 0; page < 1000; ++page) {
        Page p;
        p.answer = deleted ? volume.listDeletedFolder(folder, page) : volume.listFolder(folder, page);
        for (uint16_t i = 0; i < volume.itemCount; ++i)
            p.rows.emplace_back(reinterpret_cast<const char*>(&volume.items[i]), sizeof(DirItem));
        pages.push_back(p);
        if (p.answer != listingMore) break;
    }
    return pages;
}

std::vector<std::string> visits;
uint16_t noteVisit(uint16_t folder, uint32_t record, uint64_t size, uint16_t deleted, uint16_t compressed,
                   String name) {
    visits.push_back(std::to_string(folder) + " " + std::to_string(record) + " " + std::to_string(size) + " " +
                     std::to_string(deleted) + " " + std::to_string(compressed) + " " + name.text());
    return 1;
}

std::vector<std::string> hits;
uint16_t noteHit(uint16_t percent, uint16_t folder, uint32_t parent, uint16_t deleted, uint64_t size, uint16_t time,
                 uint16_t date, String name, String path) {
    hits.push_back(std::to_string(percent) + " " + std::to_string(folder) + " " + std::to_string(parent) + " " +
                   std::to_string(deleted) + " " + std::to_string(size) + " " + std::to_string(time) + " " +
                   std::to_string(date) + " " + name.text() + "|" + path.text());
    return 1;
}

// Everything the browser, a tree copy and a search can ask of a volume:
// every page of every folder a record names (deleted or not, and the
// folders a walk enters), the walk of each of them and the scan.
struct Answers {
    std::vector<std::vector<Page>> pages;
    std::vector<std::vector<std::string>> walks;
    std::vector<std::string> scan;
    bool operator==(const Answers&) const = default;
};

std::vector<uint32_t> foldersOf(NtfsVolume& volume) {
    visits.clear();
    volume.walkTree(0, noteVisit);
    std::vector<uint32_t> folders{NtfsVolume::rootRecord};
    for (uint32_t r = NtfsVolume::firstUserRecord; r < volume.recordCount; ++r)
        if (ntfs::passed(volume.readItem(r, 0)) && (volume.currentItem.flags & itemFolder)) folders.push_back(r);
    return folders;
}

Answers answersOf(NtfsVolume& volume, const std::vector<uint32_t>& folders) {
    Answers a;
    for (uint32_t folder : folders) {
        a.pages.push_back(pagesOf(volume, folder, false));
        a.pages.push_back(pagesOf(volume, folder, true));
        visits.clear();
        volume.walkTree(folder, noteVisit);
        a.walks.push_back(visits);
    }
    // Folders no record is: a listing of them is empty either way.
    a.pages.push_back(pagesOf(volume, 0x123456, false));
    hits.clear();
    volume.scanVolume(noteHit);
    a.scan = hits;
    return a;
}

struct IndexedVolume {
    const char* label;
    const char* testdata;  // relative .xz path, or nullptr
    const char* content;   // fill script for a built volume
};

const char* mixedContent = R"(names windows
dir /Folder
file /Folder/first.txt size=700
file "/Folder/Long file name.doc" size=9000 text=random
dir /Folder/Inner
file /Folder/Inner/deep.bin size=5000 text=random
link "/Folder/Inner/second name.doc" "/Folder/Long file name.doc"
link "/another name.doc" "/Folder/Long file name.doc"
file /pieces.bin fragments=200
dir /gone
file /gone/one.txt size=3000 text=random
file /gone/two.txt size=100
delete /gone/one.txt
delete /gone/two.txt
delete /gone
file /old.txt size=300
delete /old.txt
file /new.txt size=400 reuse=/old.txt
names posix
file /Folder/readme.txt size=30
file /Folder/README.TXT size=40
bulk /many count=700 per-folder=300
)";

std::string imageOf(const IndexedVolume& v, uint64_t& start) {
    start = 0;
    if (v.testdata) return windowsImage(v.testdata);
    std::string indented;
    for (const char* line = v.content; *line;) {
        const char* end = std::strchr(line, '\n');
        if (!end) end = line + std::strlen(line);
        indented += "  " + std::string(line, end) + "\n";
        line = *end ? end + 1 : end;
    }
    start = 2048;
    return fixtures::buildDisk(std::string("disk 48M name=index-") + v.label +
                               "\nprimary start=2048 fs=ntfs label=INDEX\n" + indented);
}

void PrintTo(const IndexedVolume& v, std::ostream* out) { *out << v.label; }

class FolderIndex : public ::testing::TestWithParam<IndexedVolume> {};

}  // namespace

TEST_P(FolderIndex, AnswersAsAPassOverEveryRecord) {
    uint64_t start = 0;
    std::string image = imageOf(GetParam(), start);
    if (image.empty()) GTEST_SKIP() << "no test data";

    FileSource changing(image, start * 512);
    NtfsVolume old(&changing, nullptr);
    ASSERT_EQ(old.isValid(), 1);
    std::vector<uint32_t> folders = foldersOf(old);
    ASSERT_EQ(old.folderIndexed, 0) << "a source that may change keeps nothing";
    Answers expected = answersOf(old, folders);

    SteadySource steady(image, start * 512);
    auto volume = std::make_unique<NtfsVolume>(&steady, nullptr);
    NtfsVolume& indexed = *volume;
    ASSERT_EQ(indexed.isValid(), 1);
    Answers answered = answersOf(indexed, folders);
    EXPECT_EQ(indexed.folderIndexed, 1);
    EXPECT_TRUE(answered == expected);
    for (size_t k = 0; k < expected.pages.size() && k < answered.pages.size(); ++k)
        EXPECT_TRUE(answered.pages[k] == expected.pages[k]) << "listing " << k << " (folder " << folders[k / 2] << ")";
    EXPECT_EQ(answered.walks, expected.walks);
    EXPECT_EQ(answered.scan, expected.scan);

    // Asked again, the index answers from what the first listing marked.
    EXPECT_TRUE(answersOf(indexed, folders) == expected);

    // A later volume object of the same partition takes over what the
    // first one learned, also once that one is gone.
    ASSERT_NE(indexed.summary, nullptr);
    MftSummary* kept = indexed.summary;
    {
        SteadySource again(image, start * 512);
        NtfsVolume second(&again, nullptr);
        EXPECT_TRUE(answersOf(second, folders) == expected);
        EXPECT_EQ(second.summary, kept);
    }
    volume.reset();
    auto later = std::make_unique<NtfsVolume>(&steady, nullptr);
    EXPECT_TRUE(answersOf(*later, folders) == expected);
    EXPECT_EQ(later->summary, kept);

    // Given up when memory is short, it is learned again by the next pass.
    later.reset();
    EXPECT_TRUE(dropIdleMftSummaries());
    later = std::make_unique<NtfsVolume>(&steady, nullptr);
    EXPECT_TRUE(answersOf(*later, folders) == expected);
    EXPECT_EQ(later->folderIndexed, 1);
}

TEST_P(FolderIndex, AVolumeTooLargeForTheIndexIsListedTheOldWay) {
    uint64_t start = 0;
    std::string image = imageOf(GetParam(), start);
    if (image.empty()) GTEST_SKIP() << "no test data";
    FileSource changing(image, start * 512);
    NtfsVolume old(&changing, nullptr);
    std::vector<uint32_t> folders = foldersOf(old);
    Answers expected = answersOf(old, folders);

    // Room for fewer names than the volume has: the pass drops what it
    // gathered and every enumeration reads every record again.
    uint32_t limit = folderIndexLimit;
    folderIndexLimit = 3;
    // A source of its own, so that no summary kept from another test serves.
    struct FreshSource : FileSource {
        using FileSource::FileSource;
        uint16_t whereFrom(uint8_t& disk, uint64_t& first) const override {
            disk = 0x7F;
            first = 0xFFFFFFF0u ^ uint32_t(std::hash<std::string>()(path));
            return 1;
        }
        std::string path;
    } steady(image, start * 512);
    steady.path = image;
    NtfsVolume crowded(&steady, nullptr);
    Answers answered = answersOf(crowded, folders);
    folderIndexLimit = limit;
    EXPECT_EQ(crowded.folderIndexed, 0);
    EXPECT_TRUE(answered == expected);
}

INSTANTIATE_TEST_SUITE_P(Volumes, FolderIndex,
                         ::testing::Values(IndexedVolume{"mixed", nullptr, mixedContent},
                                           IndexedVolume{"tiny", "logfileparser/SampleTinyNtfsVolume-partition.dd.xz",
                                                         nullptr},
                                           IndexedVolume{"undel", "dftt/7-ntfs-undel.dd.xz", nullptr},
                                           IndexedVolume{"jpeg_search", "dftt/8-jpeg-search.dd.xz", nullptr},
                                           IndexedVolume{"testfs1", "rust-ntfs/testfs1.xz", nullptr},
                                           IndexedVolume{"attrlist", "dfir_ntfs/ntfs3_attrlist.raw.xz", nullptr}),
                         [](const ::testing::TestParamInfo<IndexedVolume>& param) {
                             return std::string(param.param.label);
                         });
