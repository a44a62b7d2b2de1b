// The whole-volume scan against The Sleuth Kit: for a mask, the entries
// the scan reports are those `fls -r -p` finds, under the folders a
// listing reaches; and the paths it remembers are those it would read.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "browser/search.h"
#include "fixtures/disk_builder.h"
#include "fs/folder_path_memo.h"
#include "fs/ntfs_volume.h"
#include "image_source.h"
#include "ntfs_images.h"
#include "parent_reference.h"
#include "support/run_program.h"

using namespace fs_testing;

namespace {

struct ScanHit {
    uint16_t percent;
    bool folder;
    uint32_t parent;
    bool deleted;
    uint64_t size;
    uint16_t time, date;
    std::string name, path;
    bool operator==(const ScanHit&) const = default;
};

std::ostream& operator<<(std::ostream& out, const ScanHit& h) {
    return out << h.parent << " " << h.path << h.name << (h.folder ? " <dir>" : "") << (h.deleted ? " <deleted>" : "");
}

std::vector<ScanHit> scanned;
uint16_t keepHit(uint16_t percent, uint16_t folder, uint32_t parent, uint16_t deleted, uint64_t size, uint16_t time,
                 uint16_t date, String name, String path) {
    scanned.push_back({percent, folder != 0, parent, deleted != 0, size, time, date, name.text(), path.text()});
    return 1;
}

std::vector<ScanHit> scanAll(NtfsVolume& volume) {
    scanned.clear();
    volume.scanVolume(keepHit);
    return scanned;
}

struct ScanVolume {
    const char* label;
    const char* testdata;  // relative .xz path, or nullptr
    uint64_t start;        // sectors
    const char* content;   // filler description, or nullptr
};

void PrintTo(const ScanVolume& v, std::ostream* out) { *out << v.label; }

// Deleted folders holding deleted entries, a hard link, names only a
// POSIX namespace holds, and a file whose folder's record went to a file.
const char filledContent[] = R"(names windows
dir /DOCS
file /DOCS/REPORT.DOC size=3000
file "/DOCS/Annual report 2004.doc" size=7000
dir /OLD
file /OLD/KEPT.TXT size=100
link /OLD/LINKED.DOC /DOCS/REPORT.DOC
dir /TRASH
dir /TRASH/INNER
file /TRASH/INNER/DEEP.TXT size=2000
file "/TRASH/Thrown away.txt" size=600
delete /TRASH/INNER/DEEP.TXT
delete /TRASH/INNER
delete "/TRASH/Thrown away.txt"
delete /TRASH
names posix
dir "/Project files"
file "/Project files/Quarterly report 1.txt" size=700
file "/Project files/quarterly REPORT 1.TXT" size=70
file "/Project files/a.b.c.tar.gz" size=200
dir /gone
file /gone/one.txt size=300
delete /gone/one.txt as=ntfs-3g
delete /gone as=ntfs-3g
file /reused.bin size=10 reuse=/gone
)";

struct Opened {
    std::string image;
    uint64_t start = 0;
};

Opened prepare(const ScanVolume& v) {
    if (v.testdata) return {windowsImage(v.testdata), v.start};
    std::string indented;
    std::istringstream in(v.content);
    for (std::string line; std::getline(in, line);) indented += "  " + line + "\n";
    return {fixtures::buildDisk(std::string("disk 48M name=scan-") + v.label + "\nprimary start=2048 fs=ntfs\n" + indented),
            2048};
}

// A name as the scan gives it: each UTF-16 unit one character (the low
// byte, or "?" from 256 up, with no Unicode.dat), whole and trimmed.
std::string asScanned(const std::string& utf8) {
    std::string out;
    for (size_t k = 0; k < utf8.size();) {
        unsigned char c = static_cast<unsigned char>(utf8[k]);
        uint32_t point = c;
        size_t extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
        if (extra) point = c & (0x3F >> extra);
        for (size_t e = 1; e <= extra && k + e < utf8.size(); ++e) point = point << 6 | (utf8[k + e] & 0x3F);
        k += extra + 1;
        if (point >= 0x10000) out += "??";
        else out += point >= 256 ? '?' : char(point);
    }
    size_t first = out.find_first_not_of(' ');
    if (first == std::string::npos) return "";
    return out.substr(first, out.find_last_not_of(' ') - first + 1);
}

// What fls -r -p finds that a listing can reach: entries from record 12 up
// whose folders all lie from record 12 up (or are the root), streams and
// reallocated names left out.
struct FlsGroup {
    uint32_t parent;  // 0 for the root
    bool folder, deleted;
    std::set<std::string> names;
};

struct FlsView {
    std::map<std::pair<uint32_t, unsigned>, FlsGroup> groups;  // by (parent, record)
    std::vector<std::string> belowMetadata;                    // paths left out for a metadata folder
};

FlsView flsView(const std::string& image, uint64_t start) {
    std::string output = commandOutput("fls -f ntfs -r -p -o " + std::to_string(start) + " '" + image + "' 2>/dev/null");
    struct Line {
        bool folder, deleted;
        unsigned record;
        std::string path;
    };
    std::vector<Line> lines;
    // The Sleuth Kit's $OrphanFiles is the orphan folder.
    std::map<std::string, unsigned> folderRecord{{"", 5}, {"$OrphanFiles", orphanFolderRecord}};
    std::istringstream in(output);
    for (std::string line; std::getline(in, line);) {
        size_t tab = line.find('\t');
        if (tab == std::string::npos || line.size() < 5 || line[0] == 'V') continue;
        std::string head = line.substr(4, tab - 4);
        bool deleted = head.rfind("* ", 0) == 0;
        if (deleted) head = head.substr(2);
        if (head.find("(realloc)") != std::string::npos || !isdigit(static_cast<unsigned char>(head[0]))) continue;
        std::string path = line.substr(tab + 1);
        std::string last = path.substr(path.rfind('/') == std::string::npos ? 0 : path.rfind('/') + 1);
        // The Sleuth Kit also lists records without a name among its
        // orphans, under a name of its own.
        if (last.find(':') != std::string::npos || last == "OrphanFile-" + std::to_string(std::stoul(head))) continue;
        Line l{line[2] == 'd', deleted, unsigned(std::stoul(head)), path};
        if (l.folder) folderRecord.emplace(path, l.record);
        lines.push_back(l);
    }
    FlsView view;
    for (const Line& l : lines) {
        if (l.record < 12) continue;
        size_t slash = l.path.rfind('/');
        std::string folderPath = slash == std::string::npos ? "" : l.path.substr(0, slash);
        bool reachable = true;
        for (std::string p = folderPath; !p.empty(); p = p.rfind('/') == std::string::npos ? "" : p.substr(0, p.rfind('/'))) {
            auto it = folderRecord.find(p);
            if (it == folderRecord.end() || it->second < 12) reachable = false;
        }
        if (!reachable) {
            view.belowMetadata.push_back(l.path);
            continue;
        }
        uint32_t parent = folderRecord[folderPath];
        FlsGroup& g = view.groups[{parent == 5 ? 0 : parent, l.record}];
        g.parent = parent == 5 ? 0 : parent;
        g.folder = l.folder;
        g.deleted = l.deleted;
        g.names.insert(asScanned(slash == std::string::npos ? l.path : l.path.substr(slash + 1)));
    }
    return view;
}

class ScannedVolumes : public ::testing::TestWithParam<ScanVolume> {
protected:
    void SetUp() override {
        opened = prepare(GetParam());
        if (opened.image.empty()) TEST_DATA_MISSING();
        source = std::make_unique<FileSource>(opened.image, opened.start * 512);
        volume = std::make_unique<NtfsVolume>(source.get(), nullptr);
        ASSERT_EQ(volume->isValid(), 1);
    }
    Opened opened;
    std::unique_ptr<FileSource> source;
    std::unique_ptr<NtfsVolume> volume;
};

}  // namespace

TEST_P(ScannedVolumes, MasksFindWhatFlsFinds) {
    if (!toolExists("fls")) GTEST_SKIP() << "The Sleuth Kit is not installed";
    FlsView fls = flsView(opened.image, opened.start);
    ASSERT_FALSE(fls.groups.empty());
    std::vector<ScanHit> all = scanAll(*volume);
    for (const char* maskText : {"*", "*.TXT", "?????.*", "$*", "s*.*", "*.", ".DAT", "F?LE*"}) {
        SCOPED_TRACE(maskText);
        String mask(maskText);
        // Every hit is taken up by the entry fls has for it; what is left
        // is an entry fls does not know.
        std::multiset<std::tuple<uint32_t, std::string, bool, bool>> hits;
        for (const ScanHit& h : all)
            if (maskMatches(String(h.name.c_str()), mask)) hits.insert({h.parent, h.name, h.folder, h.deleted});
        // A record with hard links in one folder is found under each of its
        // names there.
        for (const auto& [key, g] : fls.groups) {
            for (const std::string& n : g.names) {
                if (!maskMatches(String(n.c_str()), mask)) continue;
                auto it = hits.find({g.parent, n, g.folder, g.deleted});
                if (it == hits.end()) {
                    ADD_FAILURE() << "record " << key.second << " in " << key.first << ": " << n << " not found";
                    continue;
                }
                hits.erase(it);
            }
        }
        for (const auto& [parent, name, folder, deleted] : hits)
            ADD_FAILURE() << "fls has no " << name << " in " << parent << (deleted ? " (deleted)" : "");
    }
}

// A hit's path is made of the names its folders have in the listings of
// the folders above them.
TEST_P(ScannedVolumes, PathsAreTheNamesListingsShow) {
    std::vector<ScanHit> all = scanAll(*volume);
    std::map<uint32_t, std::string> checked;
    for (const ScanHit& h : all) {
        if (!h.parent || checked.count(h.parent) || checked.size() >= 12) continue;
        std::string listed;
        uint32_t c = h.parent;
        for (int steps = 0; c != 5 && steps < 300; ++steps) {
            // The orphan folder's row is in the root; a deleted folder among
            // the orphans is in the orphan folder.
            uint32_t above = 5;
            if (c != orphanFolderRecord) {
                ASSERT_EQ(ntfs::passed(volume->readItem(c, 0)), 1) << h;
                above = volume->currentParent;
                if ((volume->currentItem.flags & itemDeleted) && volume->isOrphan(c, above)) above = orphanFolderRecord;
            }
            ASSERT_TRUE(above == 5 || above >= 12) << h;
            std::string name;
            for (uint16_t page = 0; name.empty(); ++page) {
                uint8_t answer = volume->listFolder(above, page);
                for (uint16_t i = 0; i < volume->itemCount; ++i)
                    if (volume->items[i].record == c && volume->items[i].shortName[0] != '.')
                        name = volume->itemDosName(i).text();
                if (answer != listingMore) break;
            }
            ASSERT_FALSE(name.empty()) << c << " is not listed in " << above;
            listed = name + "\\" + listed;
            c = above;
        }
        checked[h.parent] = listed;
        EXPECT_EQ(h.path, listed) << h;
    }
}

TEST_P(ScannedVolumes, RememberedPathsAreThoseReadAgain) {
    std::vector<ScanHit> remembered = scanAll(*volume);
    uint32_t limit = folderPathMemoLimit;
    folderPathMemoLimit = 0;  // every ancestor read again for every entry
    std::vector<ScanHit> readAgain = scanAll(*volume);
    folderPathMemoLimit = 300;  // a few folders, then memory is short
    std::vector<ScanHit> short_ = scanAll(*volume);
    folderPathMemoLimit = limit;
    EXPECT_EQ(remembered, readAgain);
    EXPECT_EQ(remembered, short_);
}

INSTANTIATE_TEST_SUITE_P(
    Images, ScannedVolumes,
    ::testing::Values(ScanVolume{"win7_tiny", "logfileparser/SampleTinyNtfsVolume-partition.dd.xz", 0, nullptr},
                      ScanVolume{"xp_undel", "dftt/7-ntfs-undel.dd.xz", 0, nullptr},
                      ScanVolume{"xp_jpeg_search", "dftt/8-jpeg-search.dd.xz", 0, nullptr},
                      ScanVolume{"win10_lastaccess", "ntfs-samples/ntfs-lastaccess.raw.xz", 128, nullptr},
                      ScanVolume{"win10_index", "dfir_ntfs/ntfs_index.raw.xz", 128, nullptr},
                      ScanVolume{"win10_4k", "dfir_ntfs/file_4k.bin.xz", 0, nullptr},
                      ScanVolume{"testfs1", "rust-ntfs/testfs1.xz", 0, nullptr},
                      ScanVolume{"attrlist", "dfir_ntfs/ntfs3_attrlist.raw.xz", 0, nullptr},
                      ScanVolume{"filled", nullptr, 0, filledContent}),
    [](const ::testing::TestParamInfo<ScanVolume>& param) { return std::string(param.param.label); });

// Windows 7 and 10 keep folders below $Extend\$RmMetadata; a chain through
// $Extend (record 11) reaches the root, but no listing ever shows them.
TEST(ScanBelowMetadata, EntriesUnderExtendAreNotReported) {
    if (!toolExists("fls")) GTEST_SKIP() << "The Sleuth Kit is not installed";
    struct Image { const char* xz; uint64_t start; };
    for (const Image& i : {Image{"logfileparser/SampleTinyNtfsVolume-partition.dd.xz", 0},
                           Image{"ntfs-samples/ntfs-lastaccess.raw.xz", 128}, Image{"dfir_ntfs/file_4k.bin.xz", 0}}) {
        SCOPED_TRACE(i.xz);
        std::string image = windowsImage(i.xz);
        if (image.empty()) TEST_DATA_MISSING();
        FlsView fls = flsView(image, i.start);
        bool repair = false;
        for (const std::string& p : fls.belowMetadata) repair = repair || p == "$Extend/$RmMetadata/$Repair";
        EXPECT_TRUE(repair) << "the volume has entries below $Extend";
        FileSource source(image, i.start * 512);
        NtfsVolume volume(&source, nullptr);
        for (const ScanHit& h : scanAll(volume)) {
            EXPECT_NE(h.path.rfind("$Extend\\", 0), 0u) << h;
            EXPECT_NE(h.name, "$Repair");
            EXPECT_NE(h.name, "$Txf");
        }
    }
}

// Damaged chains: a loop, a folder moved below a metadata record, and one
// below record 0, which a chain must not take for the root.
TEST(ScanOfDamagedChains, LoopsAndMetadataParentsAreUntraceable) {
    std::string image = windowsImage("rust-ntfs/testfs1.xz");
    if (image.empty()) TEST_DATA_MISSING();
    std::string bytes = testing_support::readFile(image);
    MemorySource source(std::vector<uint8_t>(bytes.begin(), bytes.end()));
    NtfsVolume volume(&source, nullptr);
    ASSERT_EQ(volume.isValid(), 1);
    // many_subdirs (68) holds the folders 69 to 580. 68 moves into 69 (a
    // loop), 70 below $Extend with 72 inside it, 71 below $MFT with 73.
    setParent(source, parentField(volume, 68), 69);
    setParent(source, parentField(volume, 70), 11);
    setParent(source, parentField(volume, 71), 0);
    setParent(source, parentField(volume, 72), 70);
    setParent(source, parentField(volume, 73), 71);
    for (uint32_t limit : {folderPathMemoLimit, 0u}) {
        uint32_t kept = folderPathMemoLimit;
        folderPathMemoLimit = limit;
        std::vector<ScanHit> hits = scanAll(volume);
        folderPathMemoLimit = kept;
        std::set<uint32_t> parents;
        for (const ScanHit& h : hits) parents.insert(h.parent);
        for (uint32_t untraceable : {68u, 69u, 70u, 71u})
            EXPECT_EQ(parents.count(untraceable), 0u) << untraceable << " with memo limit " << limit;
        EXPECT_FALSE(hits.empty());
    }
}

// Deeper than 255 folders: entries up to that depth are reported, deeper
// ones are not, whether the memo answers or the records are read again.
TEST(ScanOfDeepFolders, ChainsEndAt255Folders) {
    std::string content = "disk 48M name=scan-deep\nprimary start=2048 fs=ntfs\n  names windows\n";
    std::string path;
    for (int depth = 1; depth <= 258; ++depth) {
        path += "/D";
        content += "  dir " + path + "\n";
        if (depth >= 254) content += "  file " + path + "/AT" + std::to_string(depth) + ".TXT size=10\n";
    }
    std::string image = fixtures::buildDisk(content);
    FileSource source(image, 2048 * 512);
    NtfsVolume volume(&source, nullptr);
    ASSERT_EQ(volume.isValid(), 1);
    for (uint32_t limit : {folderPathMemoLimit, 0u}) {
        uint32_t kept = folderPathMemoLimit;
        folderPathMemoLimit = limit;
        std::vector<ScanHit> hits = scanAll(volume);
        folderPathMemoLimit = kept;
        std::set<std::string> files;
        for (const ScanHit& h : hits)
            if (h.name.rfind("AT", 0) == 0) {
                files.insert(h.name);
                std::string expected;
                for (int d = 0; d < std::stoi(h.name.substr(2)); ++d) expected += "D\\";
                EXPECT_EQ(h.path, expected);
            }
        EXPECT_EQ(files, (std::set<std::string>{"AT254.TXT", "AT255.TXT"})) << "memo limit " << limit;
    }
}
