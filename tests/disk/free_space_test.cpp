// The tree's unallocated rows against the Sleuth Kit's mmls: on disks laid
// out on 1 MiB (or Windows' 64 KiB) boundaries they cover exactly the
// sectors no partition holds; on disks laid out on tracks they stay as the
// track rules make them.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "disk/partitions.h"
#include "fixtures/demo_disk.h"
#include "fixtures/disk_builder.h"
#include "fixtures/tool_runner.h"
#include "support/test_data.h"
#include "tools/disk_machine.h"

namespace {

struct Area {
    uint64_t start, length;
    bool free;
    bool operator==(const Area& o) const { return start == o.start && length == o.length && free == o.free; }
};

std::ostream& operator<<(std::ostream& os, const Area& a) {
    return os << (a.free ? "free " : "part ") << a.start << "+" << a.length;
}

// mmls's partitions and unallocated runs, in disk order; its table and
// extended-partition lines ("Meta") are left out.
std::vector<Area> mmlsAreas(const std::string& image) {
    std::istringstream in(fixtures::runToolChecked({"mmls", image}));
    std::vector<Area> areas;
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string index, slot, start, end, length;
        words >> index >> slot >> start >> end >> length;
        if (index.empty() || index.back() != ':' || slot == "Meta") continue;
        areas.push_back({std::stoull(start), std::stoull(length), slot == "-------"});
    }
    return areas;
}

// The tree's rows in the same terms: the disk and extended rows left out,
// and free rows that meet at an extended partition's edge joined, as mmls
// does not split a run there.
std::vector<Area> treeAreas() {
    std::vector<Area> areas;
    for (int i = 0; i < driveCount; ++i) {
        const DriveEntry& e = DriveTable[i];
        if (e.kind == kindDisk || e.kind == kindExtended) continue;
        bool free = e.kind == kindFree || e.kind == kindExtFree;
        if (free && !areas.empty() && areas.back().free && areas.back().start + areas.back().length == e.start) {
            areas.back().length += e.length;
            continue;
        }
        areas.push_back({e.start, e.length, free});
    }
    return areas;
}

class FreeSpace : public ::testing::Test {
protected:
    void SetUp() override { reset(); }
    void TearDown() override { reset(); }
    static void reset() { machine::closeDisks(); }
    static void scan(const std::string& path) {
        std::string error;
        ASSERT_TRUE(machine::openDiskImage(path, error)) << error;
    }
};

TEST_F(FreeSpace, AlignedDisksMatchMmls) {
    struct Case {
        const char* what;
        std::string image;
    };
    std::vector<Case> cases = {
        // Gaps before, between and after the primaries, at the start of the
        // extended partition (its first EBR), between the logical drives
        // (the second EBR in the middle of one) and across its end.
        {"demo disk", fixtures::buildDisk(fixtures::demoDiskDescription())},
        {"sfdisk", fixtures::buildDisk("disk 96M name=free-sfdisk\n"
                                       "primary size=8M type=07\n"
                                       "primary start=20480 size=8M type=06\n"
                                       "extended size=40M\n"
                                       "logical size=8M type=0b\n"
                                       "logical start=77824 size=4M type=07\n")},
        {"GPT", fixtures::buildDisk("disk 64M table=gpt name=free-gpt\n"
                                    "primary size=8M type=esp\n"
                                    "primary start=22528 size=16M type=basic\n"
                                    "primary size=8M type=linux\n")},
    };
    // Windows on 64 KiB boundaries, each EBR 128 sectors before its drive;
    // without the test data the other disks still count.
    if (testing_support::testDataPresent())
        cases.push_back({"Windows", fixtures::unpackXz(testing_support::testDataPath("dfir_ntfs/mbr-win-512.raw.xz"))});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        reset();
        scan(c.image);
        EXPECT_EQ(treeAreas(), mmlsAreas(c.image));
    }
}

TEST_F(FreeSpace, TrackAlignedDisksKeepTheirRows) {
    // The DOS layout: each EBR a track before its drive, whose track the
    // tree counts with the drive, and ends raised to the next track.
    scan(fixtures::buildDisk(R"(
        disk 64M style=track name=fixture-track
        primary start=63 size=20097 fs=fat16 label=BOOT active
        extended start=20160 size=80000
        logical start=20223 size=30177 fs=ntfs label=LOGIC
        logical start=50463 size=20000 type=0b
    )"));
    std::vector<Area> expected = {{63, 20097, false},   {20223, 30177, false}, {50463, 20000, false},
                                  {70497, 29663, true}, {100170, 30902, true}};
    EXPECT_EQ(treeAreas(), expected);

    // Windows XP: three drives in one extended partition, two of them in
    // its first EBR; mmls sees a free track before the second, the tree
    // does not.
    SKIP_WITHOUT_TEST_DATA();
    reset();
    scan(fixtures::unpackXz(testing_support::testDataPath("dftt/ext-part-test-2.dd.xz")));
    expected = {{63, 52353, false},     {52416, 52416, false},  {104832, 52416, false},
                {157311, 52353, false}, {209727, 52353, false}, {262143, 50337, false}};
    EXPECT_EQ(treeAreas(), expected);
}

}  // namespace
