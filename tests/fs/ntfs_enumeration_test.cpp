// Folder pages, tree walks and the volume scan on real volumes.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "fixtures/disk_builder.h"
#include "fixtures/mft_inspect.h"
#include "fs/attribute.h"
#include "fs/attribute_list.h"
#include "fs/ntfs_volume.h"
#include "image_source.h"
#include "ntfs_images.h"
#include "parent_reference.h"
#include "support/run_program.h"
#include "unicode_table_file.h"
#include "base/memory.h"
#include "outcome_print.h"

using namespace fs_testing;

namespace {

std::vector<uint8_t> fileBytes(const std::string& path) {
    std::string bytes = testing_support::readFile(path);
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

std::string shortOf(const DirItem& item) { return std::string(reinterpret_cast<const char*>(item.shortName), 11); }

// The record of the entry listed in `folder` under the DOS name `name`; 0
// when there is none.
uint32_t recordNamed(NtfsVolume& volume, uint32_t folder, const std::string& name) {
    volume.listFolder(folder, 0);
    for (uint16_t i = 0; i < volume.itemCount; ++i)
        if (volume.itemDosName(i).text() == name) return volume.items[i].record;
    return 0;
}

// A disk whose one file has its runs spread over extension records, which
// an attribute list in clusters of its own names.
std::string fragmentedFileDisk() {
    return fixtures::buildDisk(R"(disk 40M name=foreign-piece
primary start=2048 fs=ntfs
  names windows
  file /FRAG.BIN fragments=300
)");
}

struct Visit {
    uint16_t folder;
    uint32_t record;
    std::string name;
};
std::vector<Visit> visits;
uint16_t stopAfter = 0;

uint16_t recordVisit(uint16_t folder, uint32_t record, uint64_t, uint16_t, uint16_t, String name) {
    visits.push_back({folder, record, name.text()});
    return stopAfter == 0 || visits.size() < stopAfter;
}

struct Hit {
    uint32_t parent;
    std::string name;
    std::string path;
    bool deleted;
};
std::vector<Hit> hits;

uint16_t recordHit(uint16_t, uint16_t, uint32_t parent, uint16_t deleted, uint64_t, uint16_t, uint16_t, String name,
                   String path) {
    hits.push_back({parent, name.text(), path.text(), deleted != 0});
    return 1;
}

class Testfs1 : public ::testing::Test {
protected:
    void SetUp() override {
        std::string image = windowsImage("rust-ntfs/testfs1.xz");
        if (image.empty()) TEST_DATA_MISSING();
        source = std::make_unique<MemorySource>(fileBytes(image));
    }
    std::unique_ptr<MemorySource> source;
    static constexpr uint32_t manySubdirs = 68;
};

}  // namespace

TEST_F(Testfs1, PagesOfAFolderWith300Entries) {
    NtfsVolume volume(source.get(), nullptr);
    ASSERT_EQ(volume.isValid(), 1);
    // 512 subfolders; 212 of them are moved to the root.
    std::vector<size_t> fields;
    for (uint32_t r = 69; r < 69 + 512; ++r) fields.push_back(parentField(volume, r));
    for (size_t k = 300; k < 512; ++k) setParent(*source, fields[k], 5);

    EXPECT_EQ(volume.listFolder(manySubdirs, 0), listingMore);
    ASSERT_EQ(volume.itemCount, 256);
    EXPECT_EQ(shortOf(volume.items[0]), ".          ");
    EXPECT_EQ(volume.items[0].record, 0u);
    EXPECT_EQ(shortOf(volume.items[1]), "..         ");
    EXPECT_EQ(volume.items[1].record, 5u);
    EXPECT_EQ(volume.items[2].record, 69u);
    EXPECT_EQ(volume.items[255].record, 69u + 253);
    EXPECT_EQ(volume.listFolder(manySubdirs, 1), listingDone);
    ASSERT_EQ(volume.itemCount, 46);
    EXPECT_EQ(volume.items[0].record, 69u + 254);
    EXPECT_EQ(volume.items[45].record, 69u + 299);
    EXPECT_EQ(volume.listFolder(manySubdirs, 2), listingDone);
    EXPECT_EQ(volume.itemCount, 0);

    // Exactly 254: the dot rows fill page 0 up, and nothing more exists.
    for (size_t k = 254; k < 300; ++k) setParent(*source, fields[k], 5);
    EXPECT_EQ(volume.listFolder(manySubdirs, 0), listingDone);
    EXPECT_EQ(volume.itemCount, 256);

    // The root has no dot rows and takes 256 entries a page.
    EXPECT_EQ(volume.listFolder(0, 0), listingMore);
    EXPECT_EQ(volume.itemCount, 256);
    EXPECT_NE(volume.items[0].shortName[0], '.');
    EXPECT_EQ(volume.listFolder(5, 1), listingDone);
    EXPECT_EQ(volume.itemCount, 5 + 258 - 256) << "four files, many_subdirs and the moved folders";
}

TEST_F(Testfs1, NamesMadeUpForPosixNamesAreUniqueAndStable) {
    NtfsVolume volume(source.get(), nullptr);
    ASSERT_EQ(volume.isValid(), 1);
    std::map<uint32_t, std::string> listed;
    std::set<std::string> names;
    for (uint16_t page = 0;; ++page) {
        uint8_t answer = volume.listFolder(manySubdirs, page);
        for (uint16_t i = 0; i < volume.itemCount; ++i) {
            if (volume.items[i].shortName[0] == '.') continue;
            listed[volume.items[i].record] = volume.itemDosName(i).text();
            EXPECT_TRUE(names.insert(shortOf(volume.items[i])).second) << shortOf(volume.items[i]);
        }
        if (answer != listingMore) break;
    }
    EXPECT_EQ(listed.size(), 512u);
    EXPECT_EQ(listed[69], "1");  // a long name that is a valid 8.3 name stands as it is

    volume.listFolder(5, 0);
    std::map<std::string, std::string> root;
    for (uint16_t i = 0; i < volume.itemCount; ++i) root[volume.itemLongName(i).text()] = volume.itemDosName(i).text();
    EXPECT_EQ(root["empty-file"], "EMPTY~64");
    EXPECT_EQ(root["many_subdirs"], "MANY_~68");
    EXPECT_EQ(root["sparse-file"], "SPARS~67");

    visits.clear();
    stopAfter = 0;
    volume.walkTree(manySubdirs, recordVisit);
    ASSERT_EQ(visits.size(), 512u * 2 + 1) << "every subfolder and its end, then the folder's end";
    for (const Visit& v : visits)
        if (v.record) {
            EXPECT_EQ(v.name, listed[v.record]);
        }

    hits.clear();
    volume.scanVolume(recordHit);
    int inSubdirs = 0;
    for (const Hit& h : hits) {
        if (h.parent != manySubdirs) continue;
        ++inSubdirs;
        EXPECT_EQ(h.path, "MANY_~68\\");
    }
    EXPECT_EQ(inSubdirs, 512);
}

TEST_F(Testfs1, ParentChainsThatLoopEnd) {
    NtfsVolume volume(source.get(), nullptr);
    ASSERT_EQ(volume.isValid(), 1);
    // many_subdirs moves into its own first subfolder.
    setParent(*source, parentField(volume, manySubdirs), 69);
    hits.clear();
    volume.scanVolume(recordHit);
    for (const Hit& h : hits) EXPECT_NE(h.parent, manySubdirs) << "untraceable: " << h.name;
    visits.clear();
    stopAfter = 0;
    volume.walkTree(69, recordVisit);
    ASSERT_GE(visits.size(), 2u);
    EXPECT_EQ(visits[0].record, manySubdirs);
    EXPECT_EQ(visits.back().record, 0u);
    EXPECT_LT(visits.size(), 2000u);
}

TEST_F(Testfs1, SparseFileIsNotCompressed) {
    NtfsVolume volume(source.get(), nullptr);
    ASSERT_EQ(volume.openFile(67), 1);
    EXPECT_EQ(volume.currentItem.flags & itemCompressed, 0) << "a sparse stream carries a compression unit too";
    EXPECT_EQ(volume.currentItem.size, 500005u);
    volume.closeFile();
}

TEST_F(Testfs1, BytesPastTheInitializedSizeAreZeros) {
    NtfsVolume volume(source.get(), nullptr);
    ASSERT_EQ(volume.openFile(66), 1);
    ASSERT_EQ(volume.currentItem.size, 1000u);
    volume.readFileSector(1);
    std::vector<uint8_t> whole(sectorBuffer, sectorBuffer + 512);
    // The initialized size of 1000-bytes-file drops to 600.
    ntfs::AttributeIterator walk(volume.currentRecord());
    ntfs::Attribute a;
    size_t field = 0;
    while (walk.next(a))
        if (a.type == ntfs::typeData) field = size_t(a.bytes.data() - volume.currentRecord().bytes().data()) + 0x38;
    ASSERT_NE(field, 0u);
    uint32_t sector = volume.mftRuns->mapSector(66 * volume.sectorsPerRecord + uint32_t(field / 512));
    size_t at = size_t(sector) * 512 + field % 512;
    source->bytes[at] = 600 & 0xFF;
    source->bytes[at + 1] = 600 >> 8;
    ASSERT_EQ(volume.openFile(66), 1);
    volume.readFileSector(1);
    for (int k = 0; k < 88; ++k) EXPECT_EQ(sectorBuffer[k], whole[size_t(k)]);
    for (int k = 88; k < 512; ++k) ASSERT_EQ(sectorBuffer[k], 0) << k;
    volume.closeFile();
}

TEST(DeletedFolders, WalkAndScanFollowTheChain) {
    std::string image = windowsImage("dftt/7-ntfs-undel.dd.xz");
    if (image.empty()) TEST_DATA_MISSING();
    FileSource source(image);
    NtfsVolume volume(&source, nullptr);
    ASSERT_EQ(volume.isValid(), 1);
    // dir1 (33, deleted) holds dir2 (34) with frag3.dat (35), and mult2.dat (36).
    visits.clear();
    stopAfter = 0;
    volume.walkTree(33, recordVisit);
    std::vector<uint32_t> order;
    for (const Visit& v : visits) order.push_back(v.record);
    EXPECT_EQ(order, (std::vector<uint32_t>{34, 35, 0, 36, 0}));
    // Windows keeps the case of a name that is valid 8.3 as typed; DOS
    // knows it, and a copy makes it, in upper case.
    EXPECT_EQ(visits[0].name, "DIR2");
    EXPECT_EQ(visits[1].name, "FRAG3.DAT");

    visits.clear();
    stopAfter = 2;
    volume.walkTree(33, recordVisit);
    EXPECT_EQ(visits.size(), 2u) << "a visitor's 0 ends the walk";

    hits.clear();
    volume.scanVolume(recordHit);
    bool found = false;
    for (const Hit& h : hits) {
        if (h.name != "frag3.dat") continue;
        found = true;
        EXPECT_EQ(h.path, "DIR1\\DIR2\\");
        EXPECT_EQ(h.parent, 34u);
        EXPECT_TRUE(h.deleted);
    }
    EXPECT_TRUE(found);

    // dir1's name still lies in the root: it goes up there; dir2 goes up
    // to dir1, deleted too, and its up row says so.
    EXPECT_EQ(volume.listDeletedFolder(33, 0), listingDone);
    ASSERT_EQ(volume.itemCount, 4);
    EXPECT_EQ(shortOf(volume.items[0]), ".          ");
    EXPECT_EQ(shortOf(volume.items[1]), "..         ");
    EXPECT_EQ(volume.items[1].record, 5u);
    EXPECT_EQ(volume.items[2].record, 34u);
    EXPECT_EQ(volume.items[2].flags & (itemDeleted | itemFolder), itemDeleted | itemFolder);
    volume.sortItems();
    EXPECT_EQ(volume.items[2].record, 34u) << "folders first";
    EXPECT_EQ(volume.listDeletedFolder(34, 0), listingDone);
    ASSERT_GE(volume.itemCount, 2);
    EXPECT_EQ(volume.items[1].record, 33u);
    EXPECT_EQ(volume.items[1].flags & itemDeleted, itemDeleted);
    // sing2.dat's folder dir3 is gone: the orphans are the way up.
    EXPECT_EQ(volume.listDeletedFolder(orphanFolderRecord, 0), listingDone);
}

TEST(DosNames, AsTheVolumeHoldsThem) {
    std::string image = windowsImage("logfileparser/SampleTinyNtfsVolume-partition.dd.xz");
    if (image.empty()) TEST_DATA_MISSING();
    FileSource source(image);
    NtfsVolume volume(&source, nullptr);
    ASSERT_EQ(volume.isValid(), 1);
    volume.listFolder(34, 0);  // $RECYCLE.BIN
    ASSERT_EQ(volume.itemCount, 3);
    EXPECT_EQ(shortOf(volume.items[2]), "S-1-5-~1   ");
    EXPECT_EQ(volume.itemLongName(2).length(), 36) << "cut to 36 characters";
    volume.listFolder(5, 0);
    std::map<uint32_t, std::string> root;
    for (uint16_t i = 0; i < volume.itemCount; ++i) root[volume.items[i].record] = shortOf(volume.items[i]);
    EXPECT_EQ(root[37], "FILE1   TXT") << "a Win32-and-DOS name, split, in DOS's upper case";
    EXPECT_EQ(root[34], "$RECYCLEBIN");
}

TEST(LargeClusters, TwoMegabyteClustersWrittenAsAnExponent) {
    std::string image = windowsImage("ntfs-samples/ntfs-2m.raw.xz");
    if (image.empty()) TEST_DATA_MISSING();
    FileSource source(image, 128 * 512);
    NtfsVolume volume(&source, nullptr);
    ASSERT_EQ(volume.isValid(), 1);
    EXPECT_EQ(volume.params.sectorsPerCluster, 0xF4);
    EXPECT_EQ(volume.clusterSectors, 4096u);
    EXPECT_EQ(volume.clusterToSector(170), 170u * 4096);
    volume.listFolder(5, 0);
    std::vector<std::string> names;
    for (uint16_t i = 0; i < volume.itemCount; ++i) names.push_back(volume.itemLongName(i).text());
    EXPECT_EQ(names, std::vector<std::string>{"System Volume Information"});
}

namespace {
int progressCalls = 0;
int stopAtCall = 0;
uint16_t countingProgress(uint8_t percent) {
    EXPECT_LE(percent, 99);
    return ++progressCalls != stopAtCall;
}
}  // namespace

TEST_F(Testfs1, ProgressStopsAListing) {
    NtfsVolume volume(source.get(), countingProgress);
    ASSERT_EQ(volume.isValid(), 1);
    progressCalls = 0;
    stopAtCall = 1;
    EXPECT_EQ(volume.listFolder(manySubdirs, 0), listingDone);
    EXPECT_EQ(volume.itemCount, 2) << "stopped before any entry was found";
    EXPECT_EQ(volume.firstPassDone, 0);

    // One pass gathers the names that made-up ones must avoid, the next
    // lists; stopped halfway through the listing, the rows found stay.
    progressCalls = 0;
    stopAtCall = -1;
    volume.listFolder(manySubdirs, 0);
    int callsForBoth = progressCalls;
    progressCalls = 0;
    volume.listFolder(manySubdirs, 0);
    int callsForOne = progressCalls;
    EXPECT_EQ(callsForBoth - callsForOne, int(volume.recordCount) - 12) << "one call per record of the extra pass";
    progressCalls = 0;
    stopAtCall = 150;
    EXPECT_EQ(volume.listFolder(manySubdirs, 0), listingDone);
    EXPECT_GT(volume.itemCount, 2);
    EXPECT_LT(volume.itemCount, 256);
}

// Entries without DOS names whose long names are valid 8.3 names keep them,
// unless another entry of the folder has that name already: a real DOS
// name, or an earlier record of the same spelling in another case.
TEST(DosNames, LongNamesThatFit83KeepThemUnlessTaken) {
    std::string image = fixtures::buildDisk(R"(disk 40M name=plain-names
primary start=2048 fs=ntfs
  names windows
  dir /DATA
  file /DATA/REPORT.DOC size=100
  file "/DATA/Long report.doc" size=150
  names posix
  file /DATA/report.doc size=200
  file /DATA/readme.txt size=300
  file /DATA/README.TXT size=400
  file /DATA/IMG_0001.JPG size=500
  file /DATA/con.txt size=600
  file /DATA/longre~1.doc size=700
)");
    FileSource source(image, 2048 * 512);
    NtfsVolume volume(&source, nullptr);
    ASSERT_EQ(volume.isValid(), 1);
    uint32_t data = recordNamed(volume, 5, "DATA");
    ASSERT_NE(data, 0u);
    volume.listFolder(data, 0);
    std::map<uint32_t, std::string> bySize;
    std::set<std::string> names;
    for (uint16_t i = 0; i < volume.itemCount; ++i) {
        if (volume.items[i].shortName[0] == '.') continue;
        bySize[volume.items[i].size] = volume.itemDosName(i).text();
        EXPECT_TRUE(names.insert(volume.itemDosName(i).text()).second) << volume.itemDosName(i).text();
    }
    EXPECT_EQ(bySize[100], "REPORT.DOC");  // the real DOS names are kept
    EXPECT_EQ(bySize[150], "LONGRE~1.DOC");
    EXPECT_EQ(bySize[300], "README.TXT");      // the earlier record of the spelling
    EXPECT_EQ(bySize[500], "IMG_0001.JPG");
    EXPECT_NE(bySize[200].find('~'), std::string::npos) << bySize[200] << ": REPORT.DOC is a real DOS name here";
    EXPECT_NE(bySize[400].find('~'), std::string::npos) << bySize[400];
    EXPECT_NE(bySize[600].find('~'), std::string::npos) << bySize[600] << ": a device name";
    EXPECT_NE(bySize[700], "LONGRE~1.DOC") << "the real DOS name of \"Long report.doc\"";
}

namespace {

// The partition of a disk the fixture builder made, in memory.
std::unique_ptr<MemorySource> partitionOf(const std::string& image) {
    std::string bytes = testing_support::readFile(image).substr(2048 * 512);
    return std::make_unique<MemorySource>(std::vector<uint8_t>(bytes.begin(), bytes.end()));
}

// The rows of `folder` after the sort, without the dot rows: DOS name,
// long name.
std::vector<std::pair<std::string, std::string>> sortedRows(NtfsVolume& volume, uint32_t folder) {
    volume.listFolder(folder, 0);
    volume.sortItems();
    std::vector<std::pair<std::string, std::string>> rows;
    for (uint16_t i = 0; i < volume.itemCount; ++i)
        if (volume.items[i].shortName[0] != '.')
            rows.emplace_back(volume.itemDosName(i).text(), volume.itemLongName(i).text());
    return rows;
}

}  // namespace

// A made-up 8.3 name comes from the whole long name, also where it runs
// past the 36 characters a row shows: the extension follows its last dot.
TEST(DosNames, MadeUpNamesOfLongNamesTakeTheExtensionAfterTheLastDot) {
    std::string image = fixtures::buildDisk(R"(disk 40M name=long-posix-names
primary start=2048 fs=ntfs
  names posix
  dir /L
  file "/L/a rather long name for the report of 2024.text" size=100
  file "/L/another.long.name.with.many.points.in.it.md" size=200
  file "/L/short name.doc" size=300
)");
    std::unique_ptr<MemorySource> source = partitionOf(image);
    NtfsVolume volume(source.get(), nullptr);
    ASSERT_EQ(volume.isValid(), 1);
    uint32_t folder = recordNamed(volume, 5, "L");
    ASSERT_NE(folder, 0u);
    volume.listFolder(folder, 0);
    std::map<uint32_t, std::string> bySize;
    for (uint16_t i = 0; i < volume.itemCount; ++i) bySize[volume.items[i].size] = volume.itemDosName(i).text();
    struct Case {
        uint32_t size;
        const char* basis;
        const char* extension;
    } cases[] = {{100, "ARATH~", ".TEX"}, {200, "ANOTH~", ".MD"}, {300, "SHORT~", ".DOC"}};
    for (const Case& c : cases) {
        const std::string& name = bySize[c.size];
        SCOPED_TRACE(name);
        std::string basis(c.basis);
        std::string extension(c.extension);
        EXPECT_EQ(name.substr(0, basis.size()), basis);
        ASSERT_GE(name.size(), extension.size());
        EXPECT_EQ(name.substr(name.size() - extension.size()), extension);
    }
}

// Windows XP to 7 keep the case a name that fits 8.3 was typed in, in one
// Win32-and-DOS name; DOS knows it in upper case only, so the row, the
// sort, a walk's (a copy's) names and a scan's paths have it so, code page
// 437 letters included. The long name stays as typed.
TEST(DosNames, NamesKeptInTheCaseTypedAreDosNamesInUpperCase) {
    std::string image = fixtures::buildDisk(R"(disk 40M name=typed-case
primary start=2048 fs=ntfs
  names windows
  dir /XP
  file /XP/zeta.txt size=10 dos=merged
  file /XP/ALPHA.TXT size=20
  file /XP/beta.txt size=30 dos=merged
  file /XP/cafe.txt size=40 dos=merged
  dir /XP/sub dos=merged
  file /XP/sub/deep.dat size=50 dos=merged
)");
    std::unique_ptr<MemorySource> source = partitionOf(image);
    uint32_t xp = 0, cafe = 0;
    {
        NtfsVolume volume(source.get(), nullptr);
        ASSERT_EQ(volume.isValid(), 1);
        xp = recordNamed(volume, 5, "XP");
        ASSERT_NE(xp, 0u);
        cafe = recordNamed(volume, xp, "CAFE.TXT");
        ASSERT_NE(cafe, 0u);
        // cafe.txt becomes café.txt (its fourth character U+00E9).
        size_t field = parentField(volume, cafe) + 0x42 + 2 * 3;
        ASSERT_EQ(source->bytes[field], 'e');
        source->bytes[field] = 0xE9;
    }
    std::vector<uint8_t> table(65536, '?');
    for (int c = 0; c < 128; ++c) table[size_t(c)] = uint8_t(c);
    table[0xE9] = 0x82;  // é in code page 437
    TableFile unicodeDat(table);
    NtfsVolume volume(source.get(), nullptr);
    ASSERT_EQ(volume.isValid(), 1);

    using Rows = std::vector<std::pair<std::string, std::string>>;
    EXPECT_EQ(sortedRows(volume, xp), (Rows{{"SUB", "sub"},
                                            {"ALPHA.TXT", "ALPHA.TXT"},
                                            {"BETA.TXT", "beta.txt"},
                                            {"CAF\x90.TXT", "caf\x82.txt"},
                                            {"ZETA.TXT", "zeta.txt"}}));
    std::map<uint32_t, std::string> listed;
    for (uint16_t i = 0; i < volume.itemCount; ++i) listed[volume.items[i].record] = volume.itemDosName(i).text();
    EXPECT_EQ(listed[cafe], "CAF\x90.TXT");

    visits.clear();
    stopAfter = 0;
    volume.walkTree(xp, recordVisit);
    bool deep = false;
    for (const Visit& v : visits) {
        if (v.record == 0) continue;
        if (listed.count(v.record)) {
            EXPECT_EQ(v.name, listed[v.record]);
        } else {
            deep = v.name == "DEEP.DAT";
        }
    }
    EXPECT_TRUE(deep);

    hits.clear();
    volume.scanVolume(recordHit);
    bool found = false;
    for (const Hit& h : hits) {
        if (h.name != "deep.dat") continue;
        found = true;
        EXPECT_EQ(h.path, "XP\\SUB\\");
    }
    EXPECT_TRUE(found);
}

TEST(DosNames, WindowsXpVolumesShowAndSortDosNamesInUpperCase) {
    using Rows = std::vector<std::pair<std::string, std::string>>;
    struct Case {
        const char* image;
        Rows root;
    } cases[] = {
        {"dftt/7-ntfs-undel.dd.xz",
         {{"DIR1", "dir1"},
          {"SYSTEM~1", "System Volume Information"},
          {"FRAG1.DAT", "frag1.dat"},
          {"FRAG2.DAT", "frag2.dat"},
          {"MULT1.DAT", "mult1.dat"},
          {"RES1.DAT", "res1.dat"},
          {"SING1.DAT", "sing1.dat"},
          // sing2.dat's folder dir3 gave its record to res1.dat.
          {"<ORPHAN>", "<Orphan files>"}}},
        {"dftt/8-jpeg-search.dd.xz",
         {{"ALLOC", "alloc"},
          {"ARCHIVE", "archive"},
          {"DEL1", "del1"},
          {"DEL2", "del2"},
          {"INVALID", "invalid"},
          {"MISC", "misc"},
          {"RECYCLER", "RECYCLER"},
          {"SYSTEM~1", "System Volume Information"}}},
    };
    for (const Case& c : cases) {
        std::string image = windowsImage(c.image);
        if (image.empty()) TEST_DATA_MISSING();
        FileSource source(image);
        NtfsVolume volume(&source, nullptr);
        ASSERT_EQ(volume.isValid(), 1) << c.image;
        EXPECT_EQ(sortedRows(volume, 5), c.root) << c.image;
    }
}

// Two entries of a folder without DOS names that both spell a valid 8.3
// name: a live one keeps it before a deleted one, since it is the one a
// copy makes; a deleted entry's real DOS name is free again for a live one.
TEST(DosNames, LiveEntriesKeepTheirPlainNamesBeforeDeletedOnes) {
    std::string image = fixtures::buildDisk(R"(disk 40M name=live-plain-names
primary start=2048 fs=ntfs
  names posix
  dir /D
  file /D/dupe.txt size=100
  delete /D/dupe.txt
  file /D/dupe.txt size=200
  file /D/keep.txt size=300
  file /D/KEEP.TXT size=400
  delete /D/KEEP.TXT
  file /D/old.txt size=500
  file /D/OLD.TXT size=600
  delete /D/old.txt
  delete /D/OLD.TXT
  names windows
  file /D/FREED.TXT size=700
  delete /D/FREED.TXT
  file /D/HELD.TXT size=900
  names posix
  file /D/freed.txt size=800
  file /D/held.txt size=1000
  delete /D/held.txt
  names windows
  file /D/GONE.TXT size=1100
  delete /D/GONE.TXT
  names posix
  file /D/gone.txt size=1200
  delete /D/gone.txt
)");
    std::unique_ptr<MemorySource> source = partitionOf(image);
    NtfsVolume volume(source.get(), nullptr);
    ASSERT_EQ(volume.isValid(), 1);
    uint32_t folder = recordNamed(volume, 5, "D");
    ASSERT_NE(folder, 0u);
    volume.listFolder(folder, 0);
    struct Row {
        std::string name;
        bool deleted;
    };
    std::map<uint32_t, Row> bySize;
    std::map<uint32_t, std::string> byRecord;
    for (uint16_t i = 0; i < volume.itemCount; ++i) {
        if (volume.items[i].shortName[0] == '.') continue;
        bySize[volume.items[i].size] = {volume.itemDosName(i).text(), volume.itemIsDeleted(i) != 0};
        byRecord[volume.items[i].record] = volume.itemDosName(i).text();
    }
    struct Case {
        uint32_t size;
        bool deleted;
        const char* name;  // "~": a made-up name
    } cases[] = {
        {100, true, "~"},          {200, false, "DUPE.TXT"},  // the deleted one has the lower record
        {300, false, "KEEP.TXT"},  {400, true, "~"},          // and here the live one
        {500, true, "OLD.TXT"},    {600, true, "~"},          // two deleted: the lower record
        {700, true, "FREED.TXT"},  {800, false, "FREED.TXT"}, // a deleted entry's real DOS name
        {900, false, "HELD.TXT"},  {1000, true, "~"},         // a live entry's real DOS name
        {1100, true, "GONE.TXT"},  {1200, true, "~"},         // a deleted one's, for a deleted entry
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(bySize.count(c.size)) << c.size;
        const Row& row = bySize[c.size];
        EXPECT_EQ(row.deleted, c.deleted) << c.size;
        if (std::string(c.name) == "~") {
            EXPECT_NE(row.name.find('~'), std::string::npos) << c.size << ": " << row.name;
        } else {
            EXPECT_EQ(row.name, c.name) << c.size;
        }
    }

    // The same names in a walk, which a folder copy names its files by.
    visits.clear();
    stopAfter = 0;
    volume.walkTree(folder, recordVisit);
    for (const Visit& v : visits)
        if (v.record) {
            EXPECT_EQ(v.name, byRecord[v.record]) << v.record;
        }
}

// A deleted file's extension records may go to another file; once their
// base reference names that file, they are no piece of this one.
TEST(ExtensionRecords, APieceOfAnotherFileIsNotTaken) {
    std::string image = fragmentedFileDisk();
    std::string bytes = testing_support::readFile(image).substr(2048 * 512);
    MemorySource source(std::vector<uint8_t>(bytes.begin(), bytes.end()));
    std::string mft = fixtures::readMft(image, 2048);
    NtfsVolume volume(&source, nullptr);
    ASSERT_EQ(volume.isValid(), 1);
    uint32_t frag = recordNamed(volume, 5, "FRAG.BIN");
    ASSERT_NE(frag, 0u);
    auto sectorsOf = [&](uint32_t record) {
        if (!volume.openFile(record)) return -1L;
        long count = 0;
        for (const ::Run* run = volume.fileRuns ? volume.fileRuns->first : nullptr; run; run = run->next)
            count += long(run->sectorCount);
        volume.closeFile();
        return count;
    };
    long whole = sectorsOf(frag);
    ASSERT_GT(whole, 0);

    // Hand the file's last extension record to a record of its own.
    uint32_t extension = 0;
    for (uint32_t r = 16; r < volume.recordCount && r < 200; ++r)
        if ((fixtures::parseMftRecord(mft, r).baseRecord & 0xFFFFFFFFFFFFu) == frag) extension = r;
    ASSERT_NE(extension, 0u) << "the run list did not spread over extension records";
    size_t field = size_t(volume.mftRuns->mapSector(extension * volume.sectorsPerRecord)) * 512 + 0x20;
    source.bytes[field] = uint8_t(extension);
    source.bytes[field + 1] = uint8_t(extension >> 8);

    long without = sectorsOf(frag);
    EXPECT_GT(without, 0) << "the file's other pieces still read";
    EXPECT_LT(without, whole) << "the foreign piece's runs are not the file's";
    volume.listFolder(5, 0);
    bool listed = false;
    for (uint16_t i = 0; i < volume.itemCount; ++i) listed = listed || volume.items[i].record == frag;
    EXPECT_TRUE(listed);
}

// An attribute list entry cut by the list's end names pieces that are lost:
// the record is damaged and refused, not read as a file with fewer runs.
TEST(ExtensionRecords, AListEntryCutByTheListsEndRefusesTheRecord) {
    std::unique_ptr<MemorySource> disk = partitionOf(fragmentedFileDisk());
    MemorySource& source = *disk;
    NtfsVolume volume(&source, nullptr);
    ASSERT_EQ(volume.isValid(), 1);
    uint32_t frag = recordNamed(volume, 5, "FRAG.BIN");
    ASSERT_NE(frag, 0u);
    ASSERT_EQ(volume.fetchRecord(frag).outcome, ntfs::Outcome::ok);
    // The list lies in clusters of its own; its last entry is made longer
    // than what is left of the list.
    size_t at = 0;
    {
        ntfs::AttributeIterator walk(volume.currentRecord());
        ntfs::Attribute a;
        while (walk.next(a) && a.type != ntfs::typeAttributeList) {
        }
        ASSERT_EQ(a.type, ntfs::typeAttributeList);
        ASSERT_TRUE(a.nonResident);
        uint8_t* list = nullptr;
        uint16_t length = 0;
        ASSERT_EQ(ntfs::loadAttributeList(&source, a, volume.clusterSectors, list, length), ntfs::Outcome::ok);
        uint16_t offset = 0, lastEntry = 0;
        ntfs::ListEntry entry;
        for (uint16_t start = 0; ntfs::nextListEntry(ByteView(list, length), offset, entry) == ntfs::ListStep::entry;
             start = offset)
            lastEntry = start;
        deleteArray(list);
        ASSERT_NE(lastEntry, 0u);
        ASSERT_LT(lastEntry % 512, 500u);
        RunList runs;
        ASSERT_EQ(ntfs::appendRuns(a.runs, volume.clusterSectors, &runs), ntfs::Outcome::ok);
        at = size_t(runs.mapSector(lastEntry / 512u)) * 512 + lastEntry % 512 + 4;
    }
    EXPECT_EQ(ntfs::passed(volume.readItem(frag, 0)), 1);
    source.bytes[at] = 0xF8;
    source.bytes[at + 1] = 0x3F;
    EXPECT_EQ(volume.readItem(frag, 0), ntfs::Outcome::listEntryCut);
    EXPECT_EQ(ntfs::passed(volume.readItem(frag, 0)), 0);
}

namespace {

// A volume made by hand: 4 KiB clusters, an MFT of `count` 1 KiB records
// at cluster 2, record 0 holding only the MFT's $DATA; each record listed
// in `folders` is an in-use folder with a Win32-and-DOS name "Fnn" in
// each of the folders given.
std::vector<uint8_t> handMadeVolume(uint32_t count, const std::map<uint32_t, std::vector<uint32_t>>& folders) {
    auto put = [](uint8_t* p, uint64_t v, int n) {
        for (int k = 0; k < n; ++k) p[k] = uint8_t(v >> (8 * k));
    };
    std::vector<uint8_t> volume(8192 + size_t(count) * 1024, 0);
    uint8_t* boot = volume.data();
    std::memcpy(boot + 3, "NTFS    ", 8);
    put(boot + 0x0B, 512, 2);
    boot[0x0D] = 8;
    boot[0x15] = 0xF8;
    put(boot + 0x28, volume.size() / 512 - 1, 4);
    put(boot + 0x30, 2, 8);
    boot[0x40] = 0xF6;
    put(boot + 510, 0xAA55, 2);
    auto record = [&](uint32_t number, uint16_t flags) {
        uint8_t* r = volume.data() + 8192 + size_t(number) * 1024;
        std::memcpy(r, "FILE", 4);
        put(r + 4, 0x30, 2);
        put(r + 6, 3, 2);
        put(r + 0x14, 0x38, 2);
        put(r + 0x16, flags, 2);
        put(r + 0x1C, 1024, 4);
        put(r + 0x30, 1, 2);  // update sequence number; the tails hold it
        put(r + 510, 1, 2);
        put(r + 1022, 1, 2);
        return r;
    };
    auto finish = [&](uint8_t* r, uint32_t used) {
        put(r + used, 0xFFFFFFFFu, 4);
        put(r + 0x18, used + 8, 4);
    };
    uint8_t* mft = record(0, 1);
    uint8_t* data = mft + 0x38;
    put(data, ntfs::typeData, 4);
    put(data + 4, 0x48, 4);
    data[8] = 1;
    put(data + 0x20, 0x40, 2);
    put(data + 0x30, uint64_t(count) * 1024, 8);
    put(data + 0x38, uint64_t(count) * 1024, 8);
    data[0x40] = 0x21;  // count/4 clusters at cluster 2
    put(data + 0x41, count / 4, 1);
    put(data + 0x42, 2, 2);
    finish(mft, 0x38 + 0x48);
    for (const auto& [number, parents] : folders) {
        uint8_t* r = record(number, 3);
        uint32_t at = 0x38;
        for (uint32_t parent : parents) {
            uint8_t* a = r + at;
            put(a, ntfs::typeFileName, 4);
            put(a + 4, 0x18 + 0x48, 4);
            put(a + 0x10, 0x42 + 6, 4);
            put(a + 0x14, 0x18, 2);
            uint8_t* value = a + 0x18;
            put(value, parent, 4);
            value[0x40] = 3;
            value[0x41] = 3;
            const char name[3] = {'F', char('0' + number / 10 % 10), char('0' + number % 10)};
            for (int k = 0; k < 3; ++k) value[0x42 + 2 * k] = uint8_t(name[k]);
            at += 0x18 + 0x48;
        }
        finish(r, at);
    }
    return volume;
}

}  // namespace

TEST(DamagedFolders, FolderWithNamesInSeveralFoldersIsEnteredOnce) {
    // Folder 16 + k has a name in the root and in the two folders before
    // it: entered from each, the walk would take a Fibonacci number of
    // passes over the MFT, about 10^6 for the last.
    constexpr uint32_t chain = 30;
    std::map<uint32_t, std::vector<uint32_t>> folders;
    for (uint32_t k = 0; k < chain; ++k) {
        std::vector<uint32_t> parents{5};
        if (k >= 2) parents.push_back(16 + k - 2);
        if (k >= 1) parents.push_back(16 + k - 1);
        folders[16 + k] = parents;
    }
    MemorySource source(handMadeVolume(64, folders));
    NtfsVolume volume(&source, nullptr);
    ASSERT_EQ(volume.isValid(), 1);
    ASSERT_EQ(volume.listFolder(5, 0), listingDone);
    EXPECT_EQ(volume.itemCount, chain) << "every folder is listed in the root";

    visits.clear();
    stopAfter = 5000;
    volume.walkTree(5, recordVisit);
    ASSERT_LT(visits.size(), 5000u) << "the walk did not end by itself";
    // Each folder is reported in every folder it has a name in, but entered
    // only from the folder its last name is in: the chain 16, 17, ... .
    std::map<uint32_t, int> reported;
    int folderEnds = 0;
    for (const Visit& v : visits) {
        if (v.record == 0) ++folderEnds;
        else ++reported[v.record];
    }
    int reportedFolders = 0;
    for (uint32_t k = 0; k < chain; ++k) {
        EXPECT_EQ(reported[16 + k], int(k < 2 ? k + 1 : 3)) << 16 + k;
        reportedFolders += reported[16 + k];
    }
    // Every folder reported is ended, entered or not, and the start folder
    // too: a visitor that went into a folder on its entry always comes out.
    EXPECT_EQ(folderEnds, reportedFolders + 1);
}
