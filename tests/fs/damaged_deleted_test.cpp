// Deleted entries on damaged volumes: runs that cannot be the file's, a
// bitmap that cannot tell, folders that hold each other. Each is judged
// for itself; nothing else changes, and every pass ends.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "fixtures/disk_builder.h"
#include "fs/attribute.h"
#include "fs/ntfs_volume.h"
#include "image_source.h"
#include "parent_reference.h"
#include "support/run_program.h"

using namespace fs_testing;

namespace {

// The volume's bytes, and a few sectors that do not read.
class DamagedSource : public MemorySource {
public:
    using MemorySource::MemorySource;
    uint16_t readSector(uint64_t lba) override { return bad.count(lba) ? 1 : MemorySource::readSector(lba); }
    std::set<uint64_t> bad;
};

// Every file deleted last, so that its clusters are free; FRAG.BIN in
// pieces, so that its runs can be made to overlap.
const char deletedDisk[] = R"(disk 40M name=damaged-deleted
primary start=2048 fs=ntfs
  names windows
  file /KEEP.BIN size=20000 text=random
  file /OUT.BIN size=20000 text=random
  file /MFT.BIN size=20000 text=random
  file /FRAG.BIN size=32K fragments=4
  file /LATE.BIN size=20000 text=random
  dir /A
  dir /A/B
  file /A/B/INSIDE.TXT size=3000
  delete /OUT.BIN
  delete /MFT.BIN
  delete /FRAG.BIN
  delete /LATE.BIN
  delete /A/B/INSIDE.TXT
  delete /A/B
  delete /A
)";

struct Image {
    std::vector<uint8_t> bytes;  // the partition
};

const Image& partition() {
    static Image image = [] {
        std::string disk = fixtures::buildDisk(deletedDisk);
        std::string all = testing_support::readFileAt(disk, 2048 * 512, 40u << 20);
        return Image{std::vector<uint8_t>(all.begin(), all.end())};
    }();
    return image;
}

uint32_t recordOf(NtfsVolume& volume, const char* name) {
    volume.listFolder(5, 0);
    for (uint16_t i = 0; i < volume.itemCount; ++i)
        if (std::string(volume.itemDosName(i).text()) == name) return volume.itemRecord(i);
    ADD_FAILURE() << name << " is not in the root";
    return 0;
}

// The partition offset of record `record`'s byte `at` (recordBuffer offset).
size_t offsetInRecord(NtfsVolume& volume, uint32_t record, size_t at) {
    EXPECT_NE(at % 512, 510u) << "a fix-up place";
    EXPECT_NE(at % 512, 511u) << "a fix-up place";
    return size_t(volume.mftRuns->mapSector(record * volume.sectorsPerRecord + uint32_t(at / 512))) * 512 + at % 512;
}

// Where the run list of record `record`'s unnamed $DATA lies in the partition.
size_t runsOf(NtfsVolume& volume, uint32_t record) {
    volume.parseRecord(record, 0);
    ntfs::AttributeIterator walk(volume.currentRecord());
    ntfs::Attribute a;
    while (walk.next(a))
        if (a.type == ntfs::typeData && a.nameLength == 0 && a.nonResident)
            return offsetInRecord(volume, record, size_t(a.runs.data() - volume.currentRecord().bytes().data()));
    ADD_FAILURE() << "no runs in record " << record;
    return 0;
}

DataLeft judge(NtfsVolume& volume, uint32_t record) {
    EXPECT_EQ(volume.openFile(record), 1) << record;
    DataLeft left = volume.dataLeft();
    volume.closeFile();
    return left;
}

// A run's first cluster, as the run list's first run gives it: the
// header's low nibble counts the length bytes, its high one the offset's.
void setFirstRunStart(std::vector<uint8_t>& bytes, size_t runs, int64_t cluster) {
    uint8_t header = bytes[runs];
    size_t lengthBytes = header & 0x0F, offsetBytes = header >> 4;
    ASSERT_GE(offsetBytes, 2u);
    for (size_t k = 0; k < offsetBytes; ++k) bytes[runs + 1 + lengthBytes + k] = uint8_t(uint64_t(cluster) >> (8 * k));
}

}  // namespace

TEST(DamagedDeletedFiles, RunsThatCannotBeTheFilesAreDamagedAndOthersStayWhole) {
    if (partition().bytes.empty()) GTEST_SKIP() << "no image";
    DamagedSource source(partition().bytes);
    NtfsVolume volume(&source, nullptr);
    ASSERT_EQ(volume.isValid(), 1);
    const uint32_t out = recordOf(volume, "OUT.BIN"), mft = recordOf(volume, "MFT.BIN"),
                   frag = recordOf(volume, "FRAG.BIN"), late = recordOf(volume, "LATE.BIN");
    for (uint32_t record : {out, mft, frag, late}) ASSERT_TRUE(judge(volume, record).whole()) << record;

    // Past the volume's last cluster; onto the MFT's first; the second piece
    // of the fragmented file one cluster into the first (its offset is
    // relative to the first piece's start).
    const size_t outRuns = runsOf(volume, out), mftRuns = runsOf(volume, mft), fragRuns = runsOf(volume, frag);
    const int64_t clusters = int64_t(volume.volumeSectors / volume.clusterSectors);
    setFirstRunStart(source.bytes, outRuns, clusters + 5 < 0x7FFF ? 0x7FFF : clusters + 5);
    setFirstRunStart(source.bytes, mftRuns, int64_t(volume.mftRuns->first->firstSector / volume.clusterSectors));
    {
        uint8_t header = source.bytes[fragRuns];
        size_t second = fragRuns + 1 + (header & 0x0F) + (header >> 4);
        uint8_t secondHeader = source.bytes[second];
        size_t offsetAt = second + 1 + (secondHeader & 0x0F);
        for (size_t k = 0; k < size_t(secondHeader >> 4); ++k) source.bytes[offsetAt + k] = k == 0 ? 1 : 0;
    }
    NtfsVolume damaged(&source, nullptr);
    ASSERT_EQ(damaged.isValid(), 1);
    for (uint32_t record : {out, mft, frag}) EXPECT_EQ(judge(damaged, record).state, DataLeft::damaged) << record;
    EXPECT_TRUE(judge(damaged, late).whole()) << "the others are judged alone";
}

TEST(DamagedDeletedFiles, ABitmapThatCannotTellMakesTheAnswerUnknown) {
    if (partition().bytes.empty()) GTEST_SKIP() << "no image";
    const uint32_t clustersPerBitmapSector = 4096;
    {
        // A sector of $Bitmap that does not read: the clusters it holds are
        // unknown, the others still told.
        DamagedSource source(partition().bytes);
        NtfsVolume volume(&source, nullptr);
        ASSERT_EQ(volume.isValid(), 1);
        uint32_t late = recordOf(volume, "LATE.BIN");
        ASSERT_EQ(volume.openFile(late), 1);
        uint64_t cluster = volume.fileRuns->first->firstSector / volume.clusterSectors;
        volume.closeFile();
        volume.parseRecord(6, 1);
        source.bad.insert(volume.fileRuns->mapSector(uint32_t(cluster / clustersPerBitmapSector)));
        volume.closeFile();
        NtfsVolume blind(&source, nullptr);
        DataLeft left = judge(blind, late);
        EXPECT_TRUE(left.unknown());
        EXPECT_FALSE(left.whole());
        EXPECT_EQ(left.unknownClusters, left.clusterCount);
    }
    {
        // A bitmap whose size says it ends before the file's clusters.
        DamagedSource source(partition().bytes);
        NtfsVolume volume(&source, nullptr);
        uint32_t late = recordOf(volume, "LATE.BIN");
        volume.parseRecord(6, 0);
        ntfs::AttributeIterator walk(volume.currentRecord());
        ntfs::Attribute a;
        size_t sizeField = 0;
        while (walk.next(a))
            if (a.type == ntfs::typeData && a.nonResident)
                sizeField = offsetInRecord(volume, 6, size_t(a.bytes.data() - volume.currentRecord().bytes().data()) + ntfs::attributeHeader::dataSize);
        ASSERT_NE(sizeField, 0u);
        for (size_t k = 0; k < 8; ++k) source.bytes[sizeField + k] = k == 0 ? 1 : 0;  // 8 clusters
        NtfsVolume shortBitmap(&source, nullptr);
        EXPECT_TRUE(judge(shortBitmap, late).unknown());
    }
}

// A and B deleted, and A's name moved into B, sequence number and all: each
// holds the other, and no chain from them reaches the root. One of them is
// taken for an orphan, so what they hold is still found; every listing,
// walk and scan ends.
int visits = 0;
uint16_t countVisit(uint16_t, uint32_t, uint64_t, uint16_t, uint16_t, String) { return ++visits < 10000; }
std::vector<std::string> hits;
uint16_t keepHit(uint16_t, uint16_t, uint32_t, uint16_t, uint64_t, uint16_t, uint16_t, String name, String path) {
    hits.push_back(std::string(path.text()) + name.text());
    return 1;
}

TEST(DamagedDeletedFiles, DeletedFoldersThatHoldEachOtherAreOrphans) {
    if (partition().bytes.empty()) GTEST_SKIP() << "no image";
    DamagedSource source(partition().bytes);
    NtfsVolume volume(&source, nullptr);
    ASSERT_EQ(volume.isValid(), 1);
    uint32_t a = recordOf(volume, "A");
    volume.listDeletedFolder(a, 0);
    uint32_t b = 0;
    for (uint16_t i = 0; i < volume.itemCount; ++i)
        if (std::string(volume.itemDosName(i).text()) == "B") b = volume.itemRecord(i);
    ASSERT_NE(b, 0u);
    size_t field = parentField(volume, a);
    volume.parseRecord(b, 0);
    uint16_t bSequence = volume.currentRecord().sequence();
    setParent(source, field, b);
    // The sequence B had while A was in it, before B was deleted.
    source.bytes[field + 6] = uint8_t(bSequence - 1);
    source.bytes[field + 7] = uint8_t((bSequence - 1) >> 8);

    NtfsVolume looped(&source, nullptr);
    looped.listFolder(5, 0);
    for (uint16_t i = 0; i < looped.itemCount; ++i) EXPECT_NE(looped.itemRecord(i), a) << "A is in no folder of the root";
    std::set<uint32_t> orphans;
    looped.listDeletedFolder(orphanFolderRecord, 0);
    for (uint16_t i = 0; i < looped.itemCount; ++i) orphans.insert(looped.itemRecord(i));
    EXPECT_TRUE(orphans.count(a)) << "the lower record of the loop";
    EXPECT_FALSE(orphans.count(b)) << "B is found in A";
    visits = 0;
    looped.walkTree(orphanFolderRecord, countVisit);
    EXPECT_LT(visits, 100);
    hits.clear();
    looped.scanVolume(keepHit);
    EXPECT_NE(std::find(hits.begin(), hits.end(), "<ORPHAN>\\A\\B\\INSIDE.TXT"), hits.end());
}
