// walkI30Index over the $I30 indexes of real volumes, one mkntfs and
// ntfs-3g made and images Windows wrote: every live folder's index names
// what fls lists there as live (fls's deleted names come from the slack,
// which the walk must never hand on), each name as its record holds it. A
// damaged index, one field at a time, answers the check that refused the
// piece, and the rest still reads.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "disk/bios_disk.h"
#include "fixtures/disk_builder.h"
#include "fixtures/mft_inspect.h"
#include "fs/attribute.h"
#include "fs/i30_index.h"
#include "fs/ntfs_volume.h"
#include "fs/record_names.h"
#include "image_source.h"
#include "ntfs_images.h"
#include "outcome_print.h"
#include "support/run_program.h"

using namespace fs_testing;
using ntfs::Outcome;

namespace {

using NamePair = std::pair<uint32_t, std::string>;

std::string utf8(const ntfs::IndexName& n) {
    std::string out;
    for (unsigned k = 0; k < n.length; ++k) {
        uint32_t c = n.units[2 * k] | n.units[2 * k + 1] << 8;
        if (c >= 0xD800 && c < 0xDC00 && k + 1 < n.length) {
            uint32_t low = n.units[2 * k + 2] | n.units[2 * k + 3] << 8;
            c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
            ++k;
        }
        if (c < 0x80) {
            out += char(c);
        } else if (c < 0x800) {
            out += char(0xC0 | c >> 6);
            out += char(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += char(0xE0 | c >> 12);
            out += char(0x80 | (c >> 6 & 0x3F));
            out += char(0x80 | (c & 0x3F));
        } else {
            out += char(0xF0 | c >> 18);
            out += char(0x80 | (c >> 12 & 0x3F));
            out += char(0x80 | (c >> 6 & 0x3F));
            out += char(0x80 | (c & 0x3F));
        }
    }
    return out;
}

struct Walked {
    Outcome answer = Outcome::ok;
    ntfs::IndexTally tally{};
    std::vector<ntfs::IndexName> names;

    // (record, name) of every entry, or only of those fls lists: it
    // leaves out the DOS names of records that have a long name beside.
    std::set<NamePair> pairs(bool withDosNames = true) const {
        std::set<NamePair> out;
        for (const ntfs::IndexName& n : names)
            if (withDosNames || n.nameSpace != ntfs::nameSpaceDos) out.insert({n.record, utf8(n)});
        return out;
    }
};

Walked walk(NtfsVolume& volume, uint32_t folder, uint32_t stopAfter = ~0u) {
    struct Context {
        Walked* walked;
        uint32_t stopAfter;
    } context{nullptr, stopAfter};
    Walked w;
    context.walked = &w;
    w.answer = ntfs::walkI30Index(
        volume, folder,
        [](void* c, const ntfs::IndexName& n) {
            auto* into = static_cast<Context*>(c);
            into->walked->names.push_back(n);
            return into->walked->names.size() < into->stopAfter;
        },
        &context, w.tally);
    return w;
}

// The live entries fls lists in `folder`. It lists a name once for each of
// the record's streams, "NAME:STREAM" beside the name itself (a record of
// index streams only, $Extend's $ObjId:$O, without it); NTFS names hold no
// colon, so the name is what comes before one. The root's index names the
// root itself ".", which fls leaves out.
std::set<NamePair> flsLive(const std::string& image, unsigned folder, uint64_t start) {
    std::set<NamePair> out;
    if (folder == NtfsVolume::rootRecord) out.insert({folder, "."});
    for (const FlsEntry& e : flsFolder(image, folder, start))
        if (!e.deleted) out.insert({e.record, e.name.substr(0, e.name.find(':'))});
    return out;
}

// What the fixture builder fills: a folder of three files, one of 300
// files whose index takes blocks, and names made as Windows makes them
// (a DOS name beside each long one), enough of them for blocks too. Files
// are deleted from the last two, so their blocks keep deleted names in
// their slack.
std::string builtContent() {
    std::string s = R"(dir /three
file /three/one.txt size=10
file /three/two.bin size=20000 text=random
file "/three/Third one.txt" size=100
bulk /many count=300 per-folder=300
bulk-delete /many every=9
names windows
dir /DOCS
file /DOCS/REPORT.DOC size=3000
file /DOCS/readme.txt text="resident" dos=README.TXT
file /DOCS/frag1.dat size=900 dos=merged
link /DOCS/LINKED.DOC /DOCS/REPORT.DOC
dir "/DOCS/Sub folder"
file "/DOCS/Sub folder/inner file.txt" size=30
)";
    for (int k = 1; k <= 60; ++k) s += "file \"/DOCS/Long report number " + std::to_string(k) + ".txt\" size=50\n";
    for (int k = 5; k <= 60; k += 11) s += "delete \"/DOCS/Long report number " + std::to_string(k) + ".txt\"\n";
    return s;
}

struct Opened {
    std::string image;
    uint64_t start = 0;  // sectors
};

Opened builtVolume() {
    std::string indented;
    std::istringstream in(builtContent());
    for (std::string line; std::getline(in, line);) indented += "  " + line + "\n";
    return {fixtures::buildDisk("disk 48M name=i30-index\nprimary start=2048 fs=ntfs label=I30\n" + indented), 2048};
}

struct IndexVolume {
    const char* label;
    const char* testdata;  // relative .xz path; nullptr for the built volume
    bool partitioned;      // the volume is the disk's first partition
};

void PrintTo(const IndexVolume& v, std::ostream* out) { *out << v.label; }

Opened open(const IndexVolume& v) {
    if (!v.testdata) return builtVolume();
    Opened o{windowsImage(v.testdata), 0};
    if (!o.image.empty() && v.partitioned) {
        std::string mbr = testing_support::readFileAt(o.image, 0, 512);
        o.start = uint8_t(mbr[0x1C6]) | uint8_t(mbr[0x1C7]) << 8 | uint8_t(mbr[0x1C8]) << 16 |
                  uint32_t(uint8_t(mbr[0x1C9])) << 24;
    }
    return o;
}

class I30Index : public ::testing::TestWithParam<IndexVolume> {};

}  // namespace

TEST_P(I30Index, NamesWhatFlsListsLiveInEveryFolder) {
    if (!toolExists("fls")) GTEST_SKIP() << "The Sleuth Kit is not installed";
    Opened o = open(GetParam());
    if (o.image.empty()) GTEST_SKIP() << "no test data";
    FileSource source(o.image, o.start * 512);
    NtfsVolume volume(&source, nullptr);
    ASSERT_EQ(volume.isValid(), 1);
    const std::string mft = fixtures::readMft(o.image, o.start);

    // A file open before the walks reads the same afterwards.
    uint32_t openRecord = 0;
    std::vector<uint64_t> openSectors;
    for (const FlsEntry& e : flsFolder(o.image, NtfsVolume::rootRecord, o.start)) {
        if (e.folder || e.deleted || e.name.find(':') != std::string::npos || !volume.openFile(e.record)) continue;
        openRecord = e.record;
        for (uint32_t s = 0; s < 8; ++s) openSectors.push_back(volume.readFileSector(s));
        break;
    }
    ASSERT_NE(openRecord, 0u);
    const DirItem openItem = volume.currentItem;

    uint32_t blocksRead = 0, dosNames = 0, slackNames = 0;
    for (const FlsEntry& f : flsFolders(o.image, o.start)) {
        if (!f.folder || f.deleted) continue;
        SCOPED_TRACE("folder " + std::to_string(f.record) + " /" + f.name);
        Walked w = walk(volume, f.record);
        ASSERT_EQ(w.answer, Outcome::ok);
        EXPECT_EQ(w.tally.damaged, 0u);
        EXPECT_EQ(w.tally.firstDamage, Outcome::ok);
        EXPECT_EQ(w.tally.blocksRead, w.tally.blocksInUse);
        EXPECT_EQ(w.tally.names, w.names.size());
        blocksRead += w.tally.blocksRead;

        EXPECT_EQ(w.pairs(false), flsLive(o.image, f.record, o.start));
        for (const FlsEntry& e : flsFolder(o.image, f.record, o.start))
            if (e.deleted && !w.pairs().count({e.record, e.name})) ++slackNames;

        // Each record's names in the folder, namespaces and all, are the
        // ones its $FILE_NAMEs give, and the reference is the record's.
        std::map<uint32_t, std::multiset<std::pair<int, std::string>>> indexed;
        for (const ntfs::IndexName& n : w.names) {
            EXPECT_EQ(n.parent, f.record) << utf8(n);
            indexed[n.record].insert({n.nameSpace, utf8(n)});
            if (n.nameSpace == ntfs::nameSpaceDos) ++dosNames;
        }
        for (const auto& [record, names] : indexed) {
            fixtures::MftRecord r = fixtures::parseMftRecord(mft, record);
            ASSERT_TRUE(r.valid) << "record " << record;
            // Names that lie in extension records are not this record's own.
            if (std::any_of(r.attributes.begin(), r.attributes.end(),
                            [](const fixtures::MftAttribute& a) { return a.type == ntfs::typeAttributeList; }))
                continue;
            std::multiset<std::pair<int, std::string>> held;
            for (const fixtures::MftFileName& n : r.names)
                if (n.parent == f.record) held.insert({n.nameSpace, n.name});
            EXPECT_EQ(names, held) << "record " << record;
            for (const ntfs::IndexName& n : w.names) {
                if (n.record != record) continue;
                EXPECT_EQ(n.sequence, r.sequence) << utf8(n);
                EXPECT_EQ(n.folder, r.directory) << utf8(n);
            }
        }
    }
    // What each volume is in the table for.
    EXPECT_GT(blocksRead, 0u) << "no index took blocks";
    EXPECT_GT(slackNames, 0u) << "fls lists no deleted name the walk could have handed on";
    if (std::string(GetParam().label) == "built") {
        EXPECT_GT(dosNames, 0u);
    }

    EXPECT_EQ(volume.currentItem.record, openItem.record);
    for (uint32_t s = 0; s < 8; ++s) EXPECT_EQ(volume.readFileSector(s), openSectors[s]) << "sector " << s;

    // A sink that asks to stop ends the walk there.
    Walked first = walk(volume, NtfsVolume::rootRecord, 1);
    EXPECT_EQ(first.answer, Outcome::ok);
    EXPECT_EQ(first.names.size(), 1u);
    EXPECT_TRUE(first.tally.stopped);
    volume.closeFile();
}

INSTANTIATE_TEST_SUITE_P(Volumes, I30Index,
                         ::testing::Values(IndexVolume{"built", nullptr, false},
                                           IndexVolume{"dftt_undel", "dftt/7-ntfs-undel.dd.xz", false},
                                           // Four blocks in the root's index.
                                           IndexVolume{"dfir_index", "dfir_ntfs/ntfs_index.raw.xz", true}),
                         [](const ::testing::TestParamInfo<IndexVolume>& param) {
                             return std::string(param.param.label);
                         });

namespace {

// A sector source over the partition's bytes held in memory, whose bytes a
// case changes and puts back, and whose sectors may be made to fail.
class EditableSource : public SectorSource {
public:
    uint16_t readSector(uint64_t lba) override {
        if (failing.count(lba) || lba >= bytes.size() / 512) return 1;
        std::memcpy(sectorBuffer, bytes.data() + lba * 512, 512);
        return 0;
    }
    void poke(size_t at, const std::vector<uint8_t>& value) {
        for (size_t k = 0; k < value.size(); ++k) {
            saved.push_back({at + k, bytes[at + k]});
            bytes[at + k] = value[k];
        }
    }
    void restore() {
        for (auto it = saved.rbegin(); it != saved.rend(); ++it) bytes[it->first] = it->second;
        saved.clear();
        failing.clear();
    }
    std::vector<uint8_t> bytes;
    std::set<uint64_t> failing;
    std::vector<std::pair<size_t, uint8_t>> saved;
};

uint16_t le16(const std::vector<uint8_t>& b, size_t at) { return uint16_t(b[at] | b[at + 1] << 8); }
uint32_t le32(const std::vector<uint8_t>& b, size_t at) { return le16(b, at) | uint32_t(le16(b, at + 2)) << 16; }
std::vector<uint8_t> bytesOf(uint64_t value, int count) {
    std::vector<uint8_t> out;
    for (int k = 0; k < count; ++k) out.push_back(uint8_t(value >> (8 * k)));
    return out;
}

// A record or an index block with its stride tails put back from the
// update sequence array, so that its fields read as written.
std::vector<uint8_t> unprotected(std::vector<uint8_t> b) {
    size_t array = le16(b, 4), count = le16(b, 6);
    for (size_t k = 1; k < count && k * 512 <= b.size(); ++k) {
        b[k * 512 - 2] = b[array + 2 * k];
        b[k * 512 - 1] = b[array + 2 * k + 1];
    }
    return b;
}

// The clusters of a record's $INDEX_ALLOCATION named $I30, as istat lists
// them.
std::vector<uint64_t> allocationClusters(const std::string& image, uint64_t start, uint32_t record) {
    std::istringstream lines(commandOutput("istat -f ntfs -o " + std::to_string(start) + " '" + image + "' " +
                                           std::to_string(record) + " 2>/dev/null"));
    std::vector<uint64_t> clusters;
    bool in = false;
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("Type: ", 0) == 0) {
            in = line.rfind("Type: $INDEX_ALLOCATION", 0) == 0 && line.find("Name: $I30") != std::string::npos;
            continue;
        }
        std::istringstream words(line);
        for (uint64_t c; in && words >> c;) clusters.push_back(c);
    }
    return clusters;
}

// The built volume's folder of 300 files in memory, where its index lies,
// and what the intact index gives.
class DamagedIndex : public ::testing::Test {
protected:
    void SetUp() override {
        if (!toolExists("istat")) GTEST_SKIP() << "The Sleuth Kit is not installed";
        Opened o = builtVolume();
        std::string bytes = testing_support::readFileAt(o.image, o.start * 512, 48u << 20);
        source.bytes.assign(bytes.begin(), bytes.end());
        volume = std::make_unique<NtfsVolume>(&source, nullptr);
        ASSERT_EQ(volume->isValid(), 1);
        for (const FlsEntry& f : flsFolders(o.image, o.start))
            if (f.name == "many/D0000") folder = f.record;
        ASSERT_NE(folder, 0u);
        for (const FlsEntry& e : flsFolder(o.image, folder, o.start))
            if (!e.folder && !e.deleted) file = e.record;
        recordAt = size_t(volume->mftRuns->mapSector(folder * volume->sectorsPerRecord)) * 512;
        ASSERT_EQ(volume->fetchRecord(folder).outcome, Outcome::ok);
        ntfs::AttributeIterator attributes(volume->currentRecord());
        ntfs::Attribute a;
        while (attributes.next(a)) {
            size_t at = size_t(a.bytes.data() - volume->currentRecord().bytes().data());
            if (a.type == ntfs::typeIndexRoot) rootAttribute = at, rootValue = size_t(a.value.data() - volume->currentRecord().bytes().data());
            if (a.type == ntfs::typeIndexAllocation) allocationAttribute = at;
            if (a.type == ntfs::typeBitmap) bitmapAttribute = at, bitmapValue = size_t(a.value.data() - volume->currentRecord().bytes().data());
        }
        ASSERT_NE(rootValue, 0u);
        ASSERT_NE(allocationAttribute, 0u);
        ASSERT_NE(bitmapValue, 0u);
        // Blocks of 4 KiB, a cluster each.
        ASSERT_EQ(volume->clusterSectors, 8u);
        for (uint64_t c : allocationClusters(o.image, o.start, folder)) blocks.push_back(size_t(c) * 4096);
        ASSERT_GE(blocks.size(), 3u);
        intact = walk(*volume, folder);
        ASSERT_EQ(intact.answer, Outcome::ok);
        ASSERT_EQ(intact.tally.damaged, 0u);
        ASSERT_EQ(intact.tally.blocksRead, blocks.size());
    }

public:
    // Writes `value` at byte `at` of the record or block at `base`, as the
    // disk holds it: a byte at a stride's tail lives in the update
    // sequence array.
    void poke(size_t base, size_t at, const std::vector<uint8_t>& value) {
        for (size_t k = 0; k < value.size(); ++k) {
            size_t o = at + k;
            size_t place = base + o;
            if (o % 512 >= 510) place = base + le16(source.bytes, base + 4) + 2 * (o / 512 + 1) + o % 512 - 510;
            source.poke(place, {value[k]});
        }
    }
    void pokeRecord(size_t at, const std::vector<uint8_t>& value) { poke(recordAt, at, value); }
    void pokeBlock(size_t block, size_t at, const std::vector<uint8_t>& value) { poke(blocks[block], at, value); }
    std::vector<uint8_t> block(size_t k) const {
        return unprotected(std::vector<uint8_t>(source.bytes.begin() + long(blocks[k]),
                                                source.bytes.begin() + long(blocks[k] + 4096)));
    }
    // Where entry `n` of block `k` (or of the root, for k = -1) starts: in
    // the block, or in the record.
    size_t entry(int k, int n) const {
        std::vector<uint8_t> b = k < 0 ? unprotected(std::vector<uint8_t>(source.bytes.begin() + long(recordAt),
                                                                           source.bytes.begin() + long(recordAt + 1024)))
                                       : block(size_t(k));
        size_t node = k < 0 ? rootValue + 0x10 : 0x18;
        size_t at = node + le32(b, node);
        for (int i = 0; i < n; ++i) at += le16(b, at + 8);
        return at;
    }

    EditableSource source;
    std::unique_ptr<NtfsVolume> volume;
    uint32_t folder = 0, file = 0, target = 0;
    size_t recordAt = 0, rootAttribute = 0, rootValue = 0, allocationAttribute = 0, bitmapAttribute = 0,
           bitmapValue = 0;
    std::vector<size_t> blocks;
    Walked intact;
};

}  // namespace

TEST_F(DamagedIndex, EachDamageAnswersItsOutcomeAndTheRestStillReads) {
    enum class Lost { none, one, some };
    struct Case {
        const char* what;
        void (*damage)(DamagedIndex&);
        Outcome answer;      // walkI30Index's
        Outcome first;       // the first damage tallied; ok for none
        int unreadBlocks;    // blocks the intact index reads that this one does not; -1 for all
        Lost lost;           // names the intact index gives that this one does not
    };
    const Case cases[] = {
        {"intact", [](DamagedIndex&) {}, Outcome::ok, Outcome::ok, 0, Lost::none},
        {"a torn sector in block 1",
         [](DamagedIndex& d) { d.source.poke(d.blocks[1] + 3 * 512 - 2, {0x5A, 0xA5}); }, Outcome::ok,
         Outcome::tornSector, 1, Lost::some},
        {"block 0 without its signature", [](DamagedIndex& d) { d.pokeBlock(0, 0, {'X'}); }, Outcome::ok,
         Outcome::noIndexSignature, 1, Lost::some},
        {"a sector of block 2 that does not read",
         [](DamagedIndex& d) { d.source.failing.insert(d.blocks[2] / 512 + 5); }, Outcome::ok, Outcome::readFailed,
         1, Lost::some},
        {"an entry of block 1 that runs past its node",
         [](DamagedIndex& d) { d.pokeBlock(1, d.entry(1, 3) + 8, {0xF0, 0xFF}); }, Outcome::ok,
         Outcome::indexEntryOutside, 0, Lost::some},
        {"an entry of block 1 shorter than an entry header",
         [](DamagedIndex& d) { d.pokeBlock(1, d.entry(1, 2) + 8, {0x08, 0x00}); }, Outcome::ok,
         Outcome::indexEntryOutside, 0, Lost::some},
        {"block 2's bytes in use past the block", [](DamagedIndex& d) { d.pokeBlock(2, 0x1C, {0, 0x20, 0, 0}); },
         Outcome::ok, Outcome::indexNodeOutside, 0, Lost::some},
        {"block 0's entries inside its node header", [](DamagedIndex& d) { d.pokeBlock(0, 0x18, {8, 0, 0, 0}); },
         Outcome::ok, Outcome::indexNodeOutside, 0, Lost::some},
        {"a name longer than its key", [](DamagedIndex& d) { d.pokeBlock(0, d.entry(0, 1) + 0x10 + 0x40, {0xFF}); },
         Outcome::ok, Outcome::fileNameCut, 0, Lost::one},
        {"a key longer than its entry", [](DamagedIndex& d) { d.pokeBlock(0, d.entry(0, 1) + 0x0A, {0xF0, 0x0F}); },
         Outcome::ok, Outcome::fileNameCut, 0, Lost::one},
        {"a reference past 32-bit record numbers", [](DamagedIndex& d) { d.pokeBlock(0, d.entry(0, 2) + 4, {1}); },
         Outcome::ok, Outcome::recordOutOfReach, 0, Lost::one},
        {"a root entry that runs past the root",
         [](DamagedIndex& d) { d.pokeRecord(d.entry(-1, 0) + 8, {0xF0, 0x0F}); }, Outcome::ok,
         Outcome::indexEntryOutside, 0, Lost::none},
        {"a sub-node VCN past the allocation",
         [](DamagedIndex& d) {
             size_t last = d.entry(-1, 0);
             std::vector<uint8_t> r = unprotected(std::vector<uint8_t>(
                 d.source.bytes.begin() + long(d.recordAt), d.source.bytes.begin() + long(d.recordAt + 1024)));
             while (!(r[last + 0x0C] & ntfs::entryIsLast)) last += le16(r, last + 8);
             d.pokeRecord(last + le16(r, last + 8) - 8, bytesOf(0x7FFFFFFF, 8));
         },
         Outcome::ok, Outcome::subNodeOutside, 0, Lost::none},
        {"a $BITMAP shorter than the allocation",
         [](DamagedIndex& d) { d.pokeRecord(d.bitmapAttribute + 0x10, bytesOf(0, 4)); }, Outcome::ok,
         Outcome::indexBitmapShort, -1, Lost::some},
        {"no $BITMAP", [](DamagedIndex& d) { d.pokeRecord(d.bitmapAttribute, bytesOf(0x1000, 4)); }, Outcome::ok,
         Outcome::indexBitmapShort, -1, Lost::some},
        {"a bitmap that leaves block 1 free",
         [](DamagedIndex& d) {
             std::vector<uint8_t> r = unprotected(std::vector<uint8_t>(
                 d.source.bytes.begin() + long(d.recordAt), d.source.bytes.begin() + long(d.recordAt + 1024)));
             d.pokeRecord(d.bitmapValue, {uint8_t(r[d.bitmapValue] & ~2u)});
         },
         Outcome::ok, Outcome::ok, 1, Lost::some},
        {"an allocation that claims more blocks than its runs hold, all in use",
         [](DamagedIndex& d) {
             d.pokeRecord(d.allocationAttribute + 0x30, bytesOf(64 * 4096, 8));
             d.pokeRecord(d.bitmapValue, bytesOf(~uint64_t(0), 8));
         },
         Outcome::ok, Outcome::indexBlockUnmapped, 0, Lost::none},
        {"an allocation run list that does not decode",
         [](DamagedIndex& d) {
             std::vector<uint8_t> r = unprotected(std::vector<uint8_t>(
                 d.source.bytes.begin() + long(d.recordAt), d.source.bytes.begin() + long(d.recordAt + 1024)));
             d.pokeRecord(d.allocationAttribute + le16(r, d.allocationAttribute + 0x20), {0x09});
         },
         Outcome::ok, Outcome::runFieldTooWide, -1, Lost::some},
        {"a resident allocation", [](DamagedIndex& d) { d.pokeRecord(d.allocationAttribute + 8, {0}); }, Outcome::ok,
         Outcome::indexAllocationUnusable, -1, Lost::some},
        {"a block size of 256 MiB", [](DamagedIndex& d) { d.pokeRecord(d.rootValue + 8, bytesOf(1u << 28, 4)); },
         Outcome::ok, Outcome::indexBlockSizeUnusable, -1, Lost::some},
        {"a block size of 4097 bytes", [](DamagedIndex& d) { d.pokeRecord(d.rootValue + 8, bytesOf(4097, 4)); },
         Outcome::ok, Outcome::indexBlockSizeUnusable, -1, Lost::some},
        {"a block size of 256 bytes", [](DamagedIndex& d) { d.pokeRecord(d.rootValue + 8, bytesOf(256, 4)); },
         Outcome::ok, Outcome::indexBlockSizeUnusable, -1, Lost::some},
        // What leaves nothing to walk.
        {"a root that indexes something but names", [](DamagedIndex& d) { d.pokeRecord(d.rootValue, {0x80}); },
         Outcome::indexRootUnusable, Outcome::ok, -1, Lost::some},
        {"a root shorter than its headers",
         [](DamagedIndex& d) { d.pokeRecord(d.rootAttribute + 0x10, bytesOf(0x1F, 4)); },
         Outcome::indexRootUnusable, Outcome::ok, -1, Lost::some},
        {"a root of another name", [](DamagedIndex& d) { d.pokeRecord(d.rootAttribute + 9, {3}); },
         Outcome::noFolderIndex, Outcome::ok, -1, Lost::some},
        {"a torn sector in the folder's record", [](DamagedIndex& d) { d.source.poke(d.recordAt + 510, {0x5A}); },
         Outcome::tornSector, Outcome::ok, -1, Lost::some},
        {"the folder's record in a sector that does not read",
         [](DamagedIndex& d) { d.source.failing.insert(d.recordAt / 512 + 1); }, Outcome::readFailed, Outcome::ok,
         -1, Lost::some},
        {"an extension record", [](DamagedIndex& d) { d.pokeRecord(0x20, bytesOf(5, 4)); },
         Outcome::extensionRecord, Outcome::ok, -1, Lost::some},
        {"a file's record", [](DamagedIndex& d) { d.target = d.file; }, Outcome::noFolderIndex, Outcome::ok, -1,
         Lost::some},
    };
    const std::set<NamePair> all = intact.pairs();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        target = folder;
        c.damage(*this);
        Walked w = walk(*volume, target);
        source.restore();
        EXPECT_EQ(w.answer, c.answer);
        if (c.first == Outcome::ok) {
            EXPECT_EQ(w.tally.damaged, 0u);
        } else {
            EXPECT_GE(w.tally.damaged, 1u);
            EXPECT_EQ(w.tally.firstDamage, c.first);
        }
        uint32_t read = c.unreadBlocks < 0 ? 0 : intact.tally.blocksRead - uint32_t(c.unreadBlocks);
        EXPECT_EQ(w.tally.blocksRead, read);
        // Damage never makes up a name, nor hands on one twice.
        std::set<NamePair> got = w.pairs();
        EXPECT_EQ(got.size(), w.names.size());
        EXPECT_TRUE(std::includes(all.begin(), all.end(), got.begin(), got.end()));
        size_t lost = all.size() - got.size();
        if (c.lost == Lost::none) {
            EXPECT_EQ(lost, 0u);
        } else if (c.lost == Lost::one) {
            EXPECT_EQ(lost, 1u);
        } else {
            EXPECT_GT(lost, 0u);
        }
    }
    EXPECT_EQ(walk(*volume, folder).pairs(), all) << "every damage was put back";
}

namespace {

// The update sequence number back over each stride's tail, the tails into
// the array: a record as the disk holds it.
std::vector<uint8_t> protectedRecord(std::vector<uint8_t> b) {
    size_t array = le16(b, 4), count = le16(b, 6);
    for (size_t k = 1; k < count; ++k) {
        b[array + 2 * k] = b[k * 512 - 2];
        b[array + 2 * k + 1] = b[k * 512 - 1];
        b[k * 512 - 2] = b[array];
        b[k * 512 - 1] = b[array + 1];
    }
    return b;
}

void put(std::vector<uint8_t>& b, size_t at, uint64_t value, int count) {
    std::vector<uint8_t> bytes = bytesOf(value, count);
    std::copy(bytes.begin(), bytes.end(), b.begin() + long(at));
}

}  // namespace

// The folder's $INDEX_ALLOCATION moved into a free record that becomes its
// extension record, and an $ATTRIBUTE_LIST naming it put in its place: as
// Windows leaves a folder whose record grew too full.
TEST_F(DamagedIndex, TakesTheAllocationFromTheExtensionRecordItsAttributeListNames) {
    auto raw = [&](size_t at) {
        return std::vector<uint8_t>(source.bytes.begin() + long(at), source.bytes.begin() + long(at + 1024));
    };
    auto recordByte = [&](uint32_t record) {
        return size_t(volume->mftRuns->mapSector(record * volume->sectorsPerRecord)) * 512;
    };
    uint32_t extension = 0;
    for (uint32_t r = NtfsVolume::firstUserRecord; r < volume->recordCount && !extension; ++r) {
        std::vector<uint8_t> b = raw(recordByte(r));
        if (std::memcmp(b.data(), "FILE", 4) == 0 && !(b[0x16] & 1)) extension = r;
    }
    ASSERT_NE(extension, 0u);
    const size_t extensionAt = recordByte(extension);

    std::vector<uint8_t> base = unprotected(raw(recordAt));
    const uint32_t length = le32(base, allocationAttribute + 4);
    const uint16_t identifier = le16(base, allocationAttribute + 0x0E);
    const std::vector<uint8_t> allocation(base.begin() + long(allocationAttribute),
                                          base.begin() + long(allocationAttribute + length));

    std::vector<uint8_t> moved = unprotected(raw(extensionAt));
    const size_t first = le16(moved, 0x14);
    std::fill(moved.begin() + long(first), moved.begin() + 1022, 0);
    std::copy(allocation.begin(), allocation.end(), moved.begin() + long(first));
    put(moved, first + length, 0xFFFFFFFFu, 4);
    put(moved, 0x18, first + length + 8, 4);
    put(moved, 0x16, 1, 2);
    put(moved, 0x20, folder | uint64_t(le16(base, 0x10)) << 48, 8);
    put(moved, 0x2C, extension, 4);

    // The list's one entry: type, length, name length and offset, first
    // VCN, the holding record's reference, the attribute's identifier, its
    // name.
    std::vector<uint8_t> entry(0x28, 0);
    put(entry, 0x00, ntfs::typeIndexAllocation, 4);
    put(entry, 0x04, entry.size(), 2);
    entry[0x06] = 4;
    entry[0x07] = 0x1A;
    put(entry, 0x10, extension | uint64_t(le16(moved, 0x10)) << 48, 8);
    put(entry, 0x18, identifier, 2);
    const char name[] = {'$', 0, 'I', 0, '3', 0, '0', 0};
    std::copy(name, name + 8, entry.begin() + 0x1A);
    std::vector<uint8_t> list(0x18, 0);
    put(list, 0x00, ntfs::typeAttributeList, 4);
    put(list, 0x04, 0x18 + entry.size(), 4);
    put(list, 0x0A, 0x18, 2);
    put(list, 0x0E, 0x7E, 2);
    put(list, 0x10, entry.size(), 4);
    put(list, 0x14, 0x18, 2);
    list.insert(list.end(), entry.begin(), entry.end());

    std::vector<uint8_t> listed = base;
    listed.erase(listed.begin() + long(allocationAttribute), listed.begin() + long(allocationAttribute + length));
    listed.insert(listed.begin() + long(allocationAttribute), list.begin(), list.end());
    listed.resize(1024);
    put(listed, 0x18, le32(base, 0x18) - length + list.size(), 4);
    ASSERT_LE(le32(listed, 0x18), 1022u - 2 * 3);

    struct Case {
        const char* what;
        void (*damage)(DamagedIndex&, size_t extensionAt);
        Outcome first;  // ok for none
        bool blocksRead;
    };
    const Case cases[] = {
        {"as the list says", [](DamagedIndex&, size_t) {}, Outcome::ok, true},
        {"in a record that is another file's by now",
         [](DamagedIndex& d, size_t at) { d.poke(at, 0x20, bytesOf(7, 4)); }, Outcome::listedPieceMissing, false},
        {"in a record with a torn sector", [](DamagedIndex& d, size_t at) { d.source.poke(at + 1022, {0x5A}); },
         Outcome::tornSector, false},
        {"in a record that does not read",
         [](DamagedIndex& d, size_t at) { d.source.failing.insert(at / 512); }, Outcome::readFailed, false},
        {"named by an entry that runs past the list",
         [](DamagedIndex& d, size_t) { d.pokeRecord(d.allocationAttribute + 0x18 + 0x04, bytesOf(0x30, 2)); },
         Outcome::listEntryCut, false},
    };
    const std::set<NamePair> all = intact.pairs();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> onDisk = protectedRecord(listed);
        source.poke(recordAt, onDisk);
        source.poke(extensionAt, protectedRecord(moved));
        c.damage(*this, extensionAt);
        Walked w = walk(*volume, folder);
        source.restore();
        EXPECT_EQ(w.answer, Outcome::ok);
        EXPECT_EQ(w.tally.firstDamage, c.first);
        if (c.blocksRead) {
            EXPECT_EQ(w.tally.damaged, 0u);
            EXPECT_EQ(w.tally.blocksRead, intact.tally.blocksRead);
            EXPECT_EQ(w.pairs(), all);
        } else {
            EXPECT_EQ(w.tally.blocksRead, 0u);
            EXPECT_TRUE(w.names.size() < all.size());
        }
    }
}
