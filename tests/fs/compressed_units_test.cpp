// Compression units of an open file: where they start, which are stored
// compressed, and where their compressed sectors lie, on hand-made run
// lists and on compressed files of real volumes, read unit by unit as the
// copy does and compared with what The Sleuth Kit's icat reads.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "base/memory.h"
#include "disk/bios_disk.h"
#include "fixtures/disk_builder.h"
#include "fs/lznt1.h"
#include "fs/ntfs_volume.h"
#include "image_source.h"
#include "ntfs_images.h"
#include "run_program.h"
#include "outcome_print.h"

using namespace fs_testing;

namespace {

struct Piece {
    uint32_t first, count;
};
constexpr uint32_t hole = 0xFFFFFFFFu;  // a Piece starting here is a hole

// A volume whose sector k starts with k as a 32-bit number, with the open
// file's runs built from `pieces`.
struct OpenRuns {
    explicit OpenRuns(const std::vector<Piece>& pieces, uint32_t unit = 128, uint32_t sectors = 0xA000)
        : source(std::vector<uint8_t>(size_t(sectors) * 512)), volume(&source) {
        for (uint32_t k = 0; k < sectors; ++k)
            for (int b = 0; b < 4; ++b) source.bytes[k * 512 + uint32_t(b)] = uint8_t(k >> (8 * b));
        volume.unitSectors = unit;
        volume.fileRuns = newRunList();
        for (const Piece& p : pieces) {
            if (p.first == hole) volume.fileRuns->appendHole(p.count);
            else volume.fileRuns->append(p.first, p.count);
        }
    }
    ~OpenRuns() { volume.closeFile(); }
    MemorySource source;
    Volume volume;
};

struct UnitCase {
    const char* name;
    std::vector<Piece> runs;
    uint32_t index;
    uint16_t answer;
    // unitCompressed: the volume sectors holding the unit's data, in order.
    std::vector<Piece> stored;
};

}  // namespace

// With 8 sectors a cluster, a unit is 128 sectors.
TEST(CompressedUnits, FoundWhereverTheRunsPutThem) {
    std::vector<UnitCase> cases = {
        {"stored clusters, then a hole for the rest", {{0x5000, 40}, {hole, 88}}, 0, unitCompressed,
         {{0x5000, 40}}},
        {"not a unit's first sector", {{0x5000, 40}, {hole, 88}}, 1, unitNone, {}},
        {"inside the hole", {{0x5000, 40}, {hole, 88}}, 64, unitNone, {}},
        {"a unit stored whole", {{0x5000, 128}}, 0, unitNone, {}},
        {"a whole unit after a compressed one", {{0x5000, 40}, {hole, 88}, {0x9000, 128}}, 128, unitNone, {}},
        {"a unit that is all hole", {{0x5000, 40}, {hole, 88 + 128}}, 128, unitNone, {}},
        {"a unit that is a first run's hole", {{hole, 128}, {0x5000, 40}, {hole, 88}}, 0, unitNone, {}},
        {"after an all-hole first unit", {{0, 128}, {0x5000, 40}, {hole, 88}}, 128, unitCompressed,
         {{0x5000, 40}}},
        {"a whole unit and a compressed one merged into one run", {{0x5000, 128 + 40}, {hole, 88}}, 128,
         unitCompressed, {{0x5000 + 128, 40}}},
        {"the whole unit of that merged run", {{0x5000, 128 + 40}, {hole, 88}}, 0, unitNone, {}},
        {"stored clusters split over two runs", {{0x5000, 24}, {0x7000, 16}, {hole, 88}}, 0, unitCompressed,
         {{0x5000, 24}, {0x7000, 16}}},
        {"merged with the unit before and split",
         {{0x3000, 128}, {0x5000, 128 + 24}, {0x7000, 16}, {hole, 88}}, 256, unitCompressed,
         {{0x5000 + 128, 24}, {0x7000, 16}}},
        {"a unit stored whole over two runs", {{0x5000, 100}, {0x7000, 28}, {0x9000, 40}, {hole, 88}}, 0,
         unitNone, {}},
        {"the compressed unit after it", {{0x5000, 100}, {0x7000, 28}, {0x9000, 40}, {hole, 88}}, 128,
         unitCompressed, {{0x9000, 40}}},
        {"an empty run among the stored ones", {{0x5000, 20}, {0x6000, 0}, {0x7000, 20}, {hole, 88}}, 0,
         unitCompressed, {{0x5000, 20}, {0x7000, 20}}},
        {"runs that end inside the unit", {{0x5000, 128 + 40}}, 128, unitCompressed, {{0x5000 + 128, 40}}},
        {"past the end of the runs", {{0x5000, 40}, {hole, 88}}, 128, unitNone, {}},
        {"data after a hole", {{0x5000, 40}, {hole, 40}, {0x6000, 48}}, 0, unitUndecodable, {}},
        {"a unit that starts with a hole", {{0x5000, 128}, {hole, 64}, {0x6000, 64}}, 128, unitUndecodable, {}},
    };
    for (const UnitCase& c : cases) {
        OpenRuns open(c.runs);
        uint64_t first = 7;
        uint32_t count = 7, unit = 7;
        ASSERT_EQ(open.volume.compressedUnitAt(c.index, first, count, unit), c.answer) << c.name;
        if (c.answer != unitCompressed) continue;
        uint32_t total = 0;
        for (const Piece& p : c.stored) total += p.count;
        EXPECT_EQ(first, c.stored[0].first) << c.name;
        EXPECT_EQ(count, total) << c.name;
        EXPECT_EQ(unit, 128u) << c.name;
        // The copy reads the stored sectors through the runs, in order.
        std::vector<uint8_t> block(size_t(count) * 512);
        ASSERT_EQ(open.volume.readUnitSectors(c.index, count, block.data()), 1) << c.name;
        uint32_t k = 0;
        for (const Piece& p : c.stored) {
            for (uint32_t s = p.first; s < p.first + p.count; ++s, ++k) {
                uint32_t got = uint32_t(block[k * 512]) | uint32_t(block[k * 512 + 1]) << 8 |
                               uint32_t(block[k * 512 + 2]) << 16 | uint32_t(block[k * 512 + 3]) << 24;
                ASSERT_EQ(got, s) << c.name << ", stored sector " << k;
            }
        }
    }
}

TEST(CompressedUnits, NoneWithoutACompressedStream) {
    uint64_t first;
    uint32_t count, unit;
    {
        OpenRuns open({{0x5000, 40}, {hole, 88}}, 0);
        EXPECT_EQ(open.volume.compressedUnitAt(0, first, count, unit), unitNone) << "a sparse file's holes";
    }
    MemorySource source(std::vector<uint8_t>(512));
    Volume volume(&source);
    volume.unitSectors = 128;
    EXPECT_EQ(volume.compressedUnitAt(0, first, count, unit), unitNone) << "nothing open";
    volume.fileData = newArray<uint8_t>(16);
    EXPECT_EQ(volume.compressedUnitAt(0, first, count, unit), unitNone) << "resident data";
    volume.closeFile();
    EXPECT_EQ(volume.unitSectors, 0u) << "the next file starts uncompressed";
}

// Units of another size than 16 clusters: Windows writes none, and
// nothing of such a stream is taken for plain data.
TEST(CompressedUnits, AnotherUnitSizeIsUndecodableEverywhere) {
    OpenRuns open({{0x5000, 128}, {0x6000, 40}, {hole, 88}});
    open.volume.unitSectors = 0;
    open.volume.fileUnitUndecodable = 1;
    uint64_t first;
    uint32_t count, unit;
    for (uint32_t index : {0u, 1u, 128u, 200u})
        EXPECT_EQ(open.volume.compressedUnitAt(index, first, count, unit), unitUndecodable) << index;
}

// A long file walked unit by unit in order: every answer agrees with a
// walk that starts from the first run each time (the lookups start where
// the one before ended).
TEST(CompressedUnits, AnInOrderWalkAgreesWithFreshLookups) {
    std::vector<Piece> runs;
    uint32_t sector = 0x100;
    for (int u = 0; u < 150; ++u) {
        uint32_t stored = uint32_t(8 + (u * 37) % 121);  // 8..128
        if (u % 5 == 0) {
            runs.push_back({sector, 64});
            runs.push_back({sector + 0x80, stored > 64 ? stored - 64 : 1});
            stored = 64 + (stored > 64 ? stored - 64 : 1);
        } else {
            runs.push_back({sector, stored});
        }
        if (stored < 128) runs.push_back({hole, 128 - stored});
        sector += 0x100;
    }
    OpenRuns walked(runs);
    for (uint32_t index = 0; index < 150 * 128; index += 64) {
        OpenRuns fresh(runs, 128, 1);
        uint64_t f1 = 0, f2 = 0;
        uint32_t c1 = 0, u1 = 0, c2 = 0, u2 = 0;
        uint16_t a1 = walked.volume.compressedUnitAt(index, f1, c1, u1);
        uint16_t a2 = fresh.volume.compressedUnitAt(index, f2, c2, u2);
        ASSERT_EQ(a1, a2) << index;
        EXPECT_EQ(f1, f2) << index;
        EXPECT_EQ(c1, c2) << index;
        // Reading the unit's sectors moves the lookup on; the next unit
        // must not depend on it.
        if (a1 == unitCompressed) {
            std::vector<uint8_t> block(size_t(c1) * 512);
            ASSERT_EQ(walked.volume.readUnitSectors(index, c1, block.data()), 1);
        }
    }
}

namespace {

struct UnitRead {
    std::string data;
    bool failed = false;
    std::string why;
    int compressedUnits = 0;
};

// The open file's `size` bytes, read as the copy reads a compressed file:
// each unit that holds compressed data decoded from its stored sectors,
// everything else sector by sector.
UnitRead readUnitByUnit(Volume& volume, uint32_t size) {
    UnitRead r;
    uint32_t index = 0;
    uint32_t remaining = size;
    while (remaining > 0) {
        uint64_t first = 0;
        uint32_t count = 0, unit = 0;
        uint16_t answer = volume.compressedUnitAt(index, first, count, unit);
        if (answer == unitUndecodable) {
            r.failed = true;
            r.why = "undecodable at " + std::to_string(index);
            return r;
        }
        if (answer == unitCompressed) {
            std::vector<uint8_t> stored(size_t(count) * 512);
            std::vector<uint8_t> plain(size_t(unit) * 512);
            if (!volume.readUnitSectors(index, count, stored.data())) {
                r.failed = true;
                r.why = "unit read failed at " + std::to_string(index);
                return r;
            }
            uint32_t length = std::min<uint32_t>(unit * 512, remaining);
            if (decompressLznt1(plain.data(), uint32_t(plain.size()), stored.data(), uint32_t(stored.size()),
                                length) != Lznt1Outcome::ok) {
                r.failed = true;
                r.why = "decode failed at " + std::to_string(index);
                return r;
            }
            r.data.append(reinterpret_cast<const char*>(plain.data()), length);
            ++r.compressedUnits;
            remaining -= length;
            index += unit;
            continue;
        }
        if (volume.readFileSector(index) == Volume::failedSector) {
            r.failed = true;
            r.why = "sector read failed at " + std::to_string(index);
            return r;
        }
        uint32_t length = std::min<uint32_t>(512, remaining);
        r.data.append(reinterpret_cast<const char*>(sectorBuffer), length);
        remaining -= length;
        ++index;
    }
    return r;
}

struct CompressedVolume {
    const char* label;
    const char* testdata;  // relative .xz path, or nullptr
    uint64_t start;        // sectors: where the volume begins in the image
    uint32_t clusterBytes;  // filled volumes
};

const char* packedContent = R"(dir /PACKED compressed
file /PACKED/TEXT.TXT size=300000 text="A line that compresses well, said again and again.\r\n"
file /PACKED/RANDOM.BIN size=200000 text=random
file /PACKED/MIXED.BIN size=1000001 text=mixed
file /PACKED/ODD.TXT size=70001
file /PACKED/SMALL.TXT size=5000
file /PACKED/TINY.TXT size=100
file /PACKED/SPARSE.BIN size=300000 sparse
file /PACKED/EMPTY.TXT size=0
)";

std::string imageOf(const CompressedVolume& v) {
    if (v.testdata) return windowsImage(v.testdata);
    std::string indented;
    for (const char* p = packedContent; *p;) {
        const char* end = p;
        while (*end && *end != '\n') ++end;
        indented += "  " + std::string(p, end) + "\n";
        p = *end ? end + 1 : end;
    }
    return fixtures::buildDisk(std::string("disk 48M name=packed-") + v.label + "\nprimary start=2048 fs=ntfs cluster=" +
                               std::to_string(v.clusterBytes) + " label=PACKED\n" + indented);
}

void PrintTo(const CompressedVolume& v, std::ostream* out) { *out << v.label; }

class CompressedFiles : public ::testing::TestWithParam<CompressedVolume> {};

}  // namespace

TEST_P(CompressedFiles, DecodeUnitByUnitAsIcatReadsThem) {
    if (!toolExists("icat")) GTEST_SKIP() << "The Sleuth Kit is not installed";
    const CompressedVolume& v = GetParam();
    std::string image = imageOf(v);
    if (image.empty()) TEST_DATA_MISSING();
    FileSource source(image, v.start * 512);
    NtfsVolume volume(&source, nullptr);
    ASSERT_EQ(volume.isValid(), 1);
    int compressedFiles = 0;
    int compressedUnits = 0;
    for (const FlsEntry& folder : flsFolders(image, v.start)) {
        for (const FlsEntry& e : flsFolder(image, folder.record, v.start)) {
            if (e.folder || e.record < 12 || e.reallocated) continue;
            if (!volume.openFile(e.record)) continue;
            DirItem item = volume.currentItem;
            if (!(item.flags & itemCompressed)) {
                volume.closeFile();
                continue;
            }
            UnitRead got = readUnitByUnit(volume, item.size);
            volume.closeFile();
            std::string expected = icat(image, e.record, v.start);
            // A deleted file whose clusters went elsewhere reads as
            // nothing through icat; there is nothing to compare.
            if (e.deleted && expected.size() != item.size) continue;
            ASSERT_FALSE(got.failed) << e.name << ": " << got.why;
            EXPECT_EQ(got.data.size(), expected.size()) << e.name;
            EXPECT_TRUE(got.data == expected) << e.record << " " << e.name;
            ++compressedFiles;
            compressedUnits += got.compressedUnits;
        }
    }
    EXPECT_GT(compressedFiles, 0) << "the volume holds compressed files";
    EXPECT_GT(compressedUnits, 0) << "some of their units are compressed";
}

INSTANTIATE_TEST_SUITE_P(
    Volumes, CompressedFiles,
    ::testing::Values(CompressedVolume{"ramslack", "ntfs-samples/ntfs-ramslack.raw.xz", 128, 0},
                      CompressedVolume{"filled4k", nullptr, 2048, 4096},
                      CompressedVolume{"filled512", nullptr, 2048, 512},
                      CompressedVolume{"filled2k", nullptr, 2048, 2048}),
    [](const ::testing::TestParamInfo<CompressedVolume>& param) { return std::string(param.param.label); });

// A file Windows 7 compressed, deleted since and its record reused: its
// runs are known from the volume's log. Unit 0 and the last unit hold
// LZNT1 data, units 1 to 165 did not shrink and lie whole in one run.
TEST(CompressedFiles, AFileOfPlainAndCompressedUnitsWindowsWrote) {
    std::string image = windowsImage("logfileparser/SampleTinyNtfsVolume-partition.dd.xz");
    if (image.empty()) TEST_DATA_MISSING();
    FileSource source(image);
    NtfsVolume volume(&source, nullptr);
    ASSERT_EQ(volume.isValid(), 1);
    ASSERT_EQ(volume.clusterSectors, 1u);
    // 21 0F 67 12 | 01 01 | 22 50 0A 30 15 | 21 0D DF EA | 01 03
    volume.fileRuns = newRunList();
    volume.fileRuns->append(0x1267, 15);
    volume.fileRuns->appendHole(1);
    volume.fileRuns->append(0x2797, 0xA50);
    volume.fileRuns->append(0x1276, 13);
    volume.fileRuns->appendHole(3);
    volume.unitSectors = 16;
    UnitRead got = readUnitByUnit(volume, 1365580);
    volume.closeFile();
    ASSERT_FALSE(got.failed) << got.why;
    std::string path = std::string(QUARRIK_TEST_WORK_DIR) + "/suspicious.zip";
    commandOutput("mkdir -p '" + std::string(QUARRIK_TEST_WORK_DIR) + "'");
    FILE* out = std::fopen(path.c_str(), "wb");
    ASSERT_NE(out, nullptr);
    std::fwrite(got.data.data(), 1, got.data.size(), out);
    std::fclose(out);
    EXPECT_EQ(commandOutput("sha256sum < '" + path + "'").substr(0, 64),
              "aa09bae62da5360e7a0a7a368e563c60789cf5288e737a7febc05dc46131b639");
}

namespace {

// Sets the compression-unit field of the unnamed $DATA attribute of
// `record` in the image bytes.
bool setCompressionUnit(std::vector<uint8_t>& bytes, uint32_t recordSector, uint8_t unit) {
    uint8_t* record = bytes.data() + size_t(recordSector) * 512;
    uint32_t offset = uint32_t(record[0x14]) | uint32_t(record[0x15]) << 8;
    while (offset + 0x40 < 1024) {
        uint8_t* a = record + offset;
        uint32_t type = uint32_t(a[0]) | uint32_t(a[1]) << 8 | uint32_t(a[2]) << 16 | uint32_t(a[3]) << 24;
        uint32_t length = uint32_t(a[4]) | uint32_t(a[5]) << 8;
        if (type == 0xFFFFFFFFu || length == 0) return false;
        if (type == 0x80 && a[8] != 0 && a[9] == 0) {
            // Not where the update sequence keeps its check bytes.
            if ((offset + 0x22) % 512 >= 510) return false;
            a[0x22] = unit;
            return true;
        }
        offset += length;
    }
    return false;
}

}  // namespace

// The unit size comes from the stream's own header: 16 clusters decode,
// any other size is not taken for plain data either.
TEST(CompressedFiles, TheUnitSizeIsTheStreams) {
    if (!toolExists("fls")) GTEST_SKIP() << "The Sleuth Kit is not installed";
    CompressedVolume filled{"filled4k", nullptr, 2048, 4096};
    std::string image = imageOf(filled);
    std::string all = testing_support::readFile(image);
    std::vector<uint8_t> pristine(all.begin() + 2048 * 512, all.end());
    uint32_t record = 0;
    for (const FlsEntry& e : flsFolders(image, 2048))
        if (e.name == "PACKED")
            for (const FlsEntry& f : flsFolder(image, e.record, 2048))
                if (f.name == "MIXED.BIN") record = f.record;
    ASSERT_NE(record, 0u);
    uint32_t recordSector;
    {
        MemorySource source(pristine);
        NtfsVolume volume(&source, nullptr);
        ASSERT_EQ(volume.isValid(), 1);
        recordSector = volume.mftRuns->mapSector(record * volume.sectorsPerRecord);
    }
    struct {
        uint8_t field;
        uint16_t answer;
    } cases[] = {{4, unitCompressed}, {3, unitUndecodable}, {5, unitUndecodable}, {0, unitUndecodable}};
    for (const auto& c : cases) {
        std::vector<uint8_t> bytes = pristine;
        ASSERT_TRUE(setCompressionUnit(bytes, recordSector, c.field));
        MemorySource source(bytes);
        NtfsVolume volume(&source, nullptr);
        ASSERT_EQ(volume.openFile(record), 1);
        uint64_t first;
        uint32_t count, unit = 0;
        EXPECT_EQ(volume.compressedUnitAt(0, first, count, unit), c.answer) << int(c.field);
        if (c.answer == unitCompressed) {
            EXPECT_EQ(unit, 128u);
        }
        volume.closeFile();
    }
}
