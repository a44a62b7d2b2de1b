// The copy engine in-process: volumes the fixture builder fills and images
// Windows wrote, opened as the current volume, copied onto a host folder
// that is DOS drive C:, and compared with what The Sleuth Kit's icat reads
// from the same records.
#include "copy/copy_engine.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "copy/dos_file_layer.h"
#include "fixtures/disk_builder.h"
#include "fs/current_volume.h"
#include "fs/image_source.h"
#include "fs/ntfs_volume.h"
#include "pc/dos_files.h"
#include "pc/host_options.h"
#include "support/host_commands.h"
#include "support/run_program.h"
#include "support/sleuth_kit.h"
#include "support/test_data.h"
#include "ui/key_feeder.h"
#include "ui/screen_access.h"

namespace {

namespace stdfs = std::filesystem;
using testing_support::commandOutput;
using testing_support::icat;
using testing_support::readFile;
using testing_support::toolExists;
using testing_support::writeFile;

std::string checksum(const std::string& path) {
    std::string line = commandOutput("sha256sum '" + path + "'");
    return line.substr(0, 64);
}

// Every entry below `folder`: "NAME/" for folders, "NAME" with its bytes
// for files; paths relative, '/' separated.
void snapshot(const std::string& folder, const std::string& prefix, std::map<std::string, std::string>& out) {
    for (const auto& entry : stdfs::directory_iterator(folder)) {
        std::string rel = prefix + entry.path().filename().string();
        if (entry.is_directory()) {
            out[rel + "/"] = "";
            snapshot(entry.path().string(), rel + "/", out);
        } else {
            out[rel] = readFile(entry.path().string());
        }
    }
}

std::map<std::string, std::string> snapshot(const std::string& folder) {
    std::map<std::string, std::string> out;
    if (stdfs::is_directory(folder)) snapshot(folder, "", out);
    return out;
}

// The whole text page, one line per row.
std::string pageText(const Page& page) {
    std::string text;
    for (int row = 0; row < 25; ++row) {
        std::string line = textAt(page, row, 0, 80);
        for (char& c : line)
            if (c == 0) c = ' ';
        text += line + "\n";
    }
    return text;
}

// How many of the pages the program waited on show `text`.
bool anyPageShows(const KeyFeeder& keys, const std::string& text) {
    for (const Page& page : keys.pagesAtWait())
        if (pageText(page).find(text) != std::string::npos) return true;
    return false;
}

std::string lastWaitPage(const KeyFeeder& keys) {
    return keys.pagesAtWait().empty() ? "" : pageText(keys.pagesAtWait().back());
}

// DOS keeps names in upper case.
std::string dosUpper(std::string name) {
    for (char& c : name)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    return name;
}

// 64 KiB that LZNT1 cannot shrink, printable so that it fits a fill script.
std::string incompressibleText() {
    std::mt19937 random(1234);
    std::string text;
    const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
    while (text.size() < 65536) text += alphabet[random() % 64];
    return text;
}

// Every kind of data a copy meets: resident, plain, sparse, fragmented
// over an attribute list, empty, compressed units of all sorts, deleted
// files and folders, entries after a deleted folder.
std::string contentVolume() {
    // Units of 64 KiB alternate: one shrinks to a few clusters, the next
    // stays whole, and the shrunk one after it shares a run with it.
    std::string mixed = std::string(65536, 'A') + incompressibleText();
    static std::string image = fixtures::buildDisk(std::string(R"(disk 64M name=copy-content
primary start=2048 fs=ntfs label=COPY
  names windows
  time 2004-06-01 10:30
  dir /DOCS
  file /DOCS/REPORT.DOC size=3000
  file "/DOCS/Annual report 2004.doc" size=70000 text=random
  file /DOCS/readme.txt text="short and resident"
  dir /DOCS/EMPTYDIR
  file /EMPTY.TXT size=0
  file /ODD.BIN size=513 text=random
  file /SPARSE.BIN size=2M sparse
  file /FRAG.BIN fragments=300
  file /lower.txt size=100 dos=merged
  dir /TRASH
  file "/TRASH/Thrown away.txt" size=600
  dir /TRASH/INNER
  file /TRASH/INNER/DEEP.TXT size=2000
  delete "/TRASH/Thrown away.txt"
  delete /TRASH/INNER/DEEP.TXT
  delete /TRASH/INNER
  delete /TRASH
  file /AFTER.TXT size=700
  dir /OLD
  file /OLD/GONE.TXT size=8000 text=random
  file /OLD/KEPT.TXT size=100
  delete /OLD/GONE.TXT
  dir /PACKED compressed
  file /PACKED/LOG.TXT size=300K
  file /PACKED/RANDOM.BIN size=70000 text=random
  file /PACKED/ODD.TXT size=12345
  file /PACKED/TINY.TXT size=600
  file /PACKED/HOLEY.BIN size=400K sparse
  file /PACKED/MIXED.BIN size=300000 text=")") + mixed + R"("
  dir /PACKED/INNER
  file /PACKED/INNER/DEEP.TXT size=70000
)");
    return image;
}

struct CopyVolume {
    const char* label;
    const char* testdata;  // .xz below the shared test data, or nullptr for contentVolume()
    uint64_t start;        // sector of the volume in the image
};

void PrintTo(const CopyVolume& v, std::ostream* out) { *out << v.label; }

// DOS drive C: is a fresh host folder beside one that nothing may touch;
// the volume under test is the current volume.
class CopyEngine : public ::testing::Test {
protected:
    void SetUp() override {
        pc::resetDosFiles();
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string("copy_") + info->test_suite_name() + "_" + info->name();
        for (char& c : name)
            if (c == '/') c = '_';
        work = testing_support::freshWorkDir(name);
        root = work + "/c";
        stdfs::create_directories(root);
        stdfs::create_directories(work + "/outside");
        writeFile(work + "/outside/SECRET.TXT", "outside");
        // A drive without long names: the copies here are the 8.3 trees a
        // plain DOS gets (the long-name ones are the end-to-end tests').
        map("C=" + root + ",short");
        copySession.overwritePolicy = 0;
        copySession.folderMode = 0;
        copySession.skipping = 0;
    }
    void TearDown() override {
        if (currentVolume) currentVolume->closeFile();
        currentVolume = nullptr;
        currentSource = nullptr;
        volume.reset();
        source.reset();
        pc::resetDosFiles();
        EXPECT_EQ(readFile(work + "/outside/SECRET.TXT"), "outside");
        for (const auto& entry : stdfs::directory_iterator(work)) {
            std::string leaf = entry.path().filename().string();
            EXPECT_TRUE(leaf == "c" || leaf == "d" || leaf == "outside") << "written outside the drive: " << leaf;
        }
    }

    static void map(const std::string& option) {
        std::string error;
        ASSERT_TRUE(pc::applyDriveOption(option.c_str(), error)) << error;
    }

    // A volume whose partition sectors in `bad` do not read.
    struct FailingSource : fs_testing::FileSource {
        FailingSource(const std::string& path, uint64_t offset, std::set<uint64_t> unreadable)
            : FileSource(path, offset), bad(std::move(unreadable)) {}
        uint16_t readSector(uint64_t lba) override { return bad.count(lba) ? 1 : FileSource::readSector(lba); }
        std::set<uint64_t> bad;
    };

    void open(const std::string& path, uint64_t start, std::set<uint64_t> bad = {}) {
        image = path;
        imageStart = start;
        source = std::make_unique<FailingSource>(path, start * 512, std::move(bad));
        volume = std::make_unique<NtfsVolume>(source.get(), nullptr);
        ASSERT_EQ(volume->isValid(), 1) << path;
        currentVolume = volume.get();
        currentSource = source.get();
    }

    // Row `index` of the volume's items made the root folder, so that
    // copyFolder takes the whole volume.
    uint16_t rootRow() {
        DirItem& row = volume->items[0];
        std::memset(&row, 0x20, sizeof row);
        row.flags = itemFolder;
        row.record = NtfsVolume::rootRecord;
        return 0;
    }

    // Every existing entry reachable through existing folders, under its
    // 8.3 names, with icat's bytes: what a copy of the folder must give.
    void expectedTree(uint32_t folder, const std::string& prefix, std::map<std::string, std::string>& out,
                      uint32_t& files) {
        std::vector<std::pair<std::string, DirItem>> rows;
        for (uint16_t page = 0;; ++page) {
            uint8_t answer = volume->listFolder(folder, page);
            for (uint16_t i = 0; i < volume->itemCountValue(); ++i) {
                String name = volume->itemDosName(i);
                std::string text(name.text());
                if (text == "." || text == "..") continue;
                rows.push_back({text, volume->items[i]});
            }
            if (answer != listingMore) break;
        }
        for (const auto& [name, item] : rows) {
            if (item.flags & itemDeleted) continue;
            std::string path = prefix + dosUpper(name);
            if (item.flags & itemFolder) {
                out[path + "/"] = "";
                expectedTree(item.record, path + "/", out, files);
            } else {
                out[path] = icat(image, item.record, imageStart);
                ++files;
            }
        }
    }

    // Opens the file of record `record` and copies it alone.
    uint16_t copyOne(uint32_t record, const std::string& destination) {
        EXPECT_EQ(volume->openFile(record), 1);
        uint32_t size = volume->currentItem.size;
        copySession.sourceCompressed = (volume->currentItem.flags & itemCompressed) ? 1 : 0;
        uint16_t result = copyFile(size, String(destination.c_str()));
        volume->closeFile();
        return result;
    }

    // The record of the entry named `name` (8.3) in the root.
    uint32_t recordOf(uint32_t folder, const std::string& name) {
        volume->listFolder(folder, 0);
        for (uint16_t i = 0; i < volume->itemCountValue(); ++i)
            if (std::string(volume->itemDosName(i).text()) == name) return volume->itemRecord(i);
        ADD_FAILURE() << name << " not found";
        return 0;
    }

    // The row of the root entry `name`, the root listed as copyFolder
    // takes its rows.
    uint16_t rootRowOf(const std::string& name) {
        volume->listFolder(NtfsVolume::rootRecord, 0);
        for (uint16_t i = 0; i < volume->itemCountValue(); ++i)
            if (std::string(volume->itemDosName(i).text()) == name) return i;
        ADD_FAILURE() << name << " not found";
        return 0;
    }

    std::string host(const std::string& relative) const { return root + "/" + relative; }

    std::string work, root;
    std::string image;
    uint64_t imageStart = 0;
    std::unique_ptr<fs_testing::FileSource> source;
    std::unique_ptr<NtfsVolume> volume;
};

class CopyVolumes : public CopyEngine, public ::testing::WithParamInterface<CopyVolume> {};

}  // namespace

// The whole volume copied as one folder tree: every existing file as icat
// reads it (decompressed, holes as zeros, fragments in order), every
// existing folder, nothing deleted, and the summary counts them all. The
// image is not changed by it.
TEST_P(CopyVolumes, TreeCopyGivesIcatsBytes) {
    if (!toolExists("icat")) GTEST_SKIP() << "The Sleuth Kit is not installed";
    const CopyVolume& v = GetParam();
    if (v.testdata) SKIP_WITHOUT_TEST_DATA();
    std::string path = v.testdata ? fixtures::unpackXz(testing_support::testDataPath(v.testdata))
                                  : contentVolume();
    std::string before = checksum(path);
    open(path, v.start);
    std::map<std::string, std::string> expected;
    uint32_t files = 0;
    expectedTree(NtfsVolume::rootRecord, "", expected, files);
    ASSERT_GT(files, 0u);

    KeyFeeder keys("{Enter}");
    copyFolder(rootRow(), String("C:\\VOLUME"));
    EXPECT_EQ(keys.keysLeft(), 0u);
    std::string summary = "Copied/restored " + std::to_string(files) + " of " + std::to_string(files) + ".";
    EXPECT_NE(lastWaitPage(keys).find(summary), std::string::npos) << lastWaitPage(keys);
    EXPECT_EQ(keys.pagesAtWait().size(), 1u) << "a question or an error came up:\n" << pageText(keys.pagesAtWait()[0]);

    std::map<std::string, std::string> got = snapshot(host("VOLUME"));
    for (const auto& [name, bytes] : expected) {
        auto it = got.find(name);
        if (it == got.end()) {
            ADD_FAILURE() << name << " missing";
            continue;
        }
        EXPECT_EQ(it->second.size(), bytes.size()) << name;
        EXPECT_TRUE(it->second == bytes) << name << " differs from icat";
    }
    for (const auto& [name, bytes] : got) EXPECT_TRUE(expected.count(name)) << name << " copied but not expected";
    volume.reset();
    currentVolume = nullptr;
    EXPECT_EQ(checksum(path), before) << "the image changed";
}

INSTANTIATE_TEST_SUITE_P(Volumes, CopyVolumes,
                         ::testing::Values(CopyVolume{"filled", nullptr, 2048},
                                           CopyVolume{"undel", "dftt/7-ntfs-undel.dd.xz", 0},
                                           CopyVolume{"jpeg_search", "dftt/8-jpeg-search.dd.xz", 0},
                                           CopyVolume{"ramslack", "ntfs-samples/ntfs-ramslack.raw.xz", 128},
                                           CopyVolume{"lastaccess", "ntfs-samples/ntfs-lastaccess.raw.xz", 128},
                                           CopyVolume{"tiny", "logfileparser/SampleTinyNtfsVolume-partition.dd.xz", 0},
                                           CopyVolume{"attrlist", "dfir_ntfs/ntfs3_attrlist.raw.xz", 0}),
                         [](const ::testing::TestParamInfo<CopyVolume>& p) { return std::string(p.param.label); });

// Each file of the filled volume copied alone (outside a folder copy)
// gives icat's bytes and asks nothing.
TEST_F(CopyEngine, SingleFilesGiveIcatsBytes) {
    if (!toolExists("icat")) GTEST_SKIP() << "The Sleuth Kit is not installed";
    open(contentVolume(), 2048);
    uint32_t packed = recordOf(NtfsVolume::rootRecord, "PACKED");
    struct Case {
        uint32_t folder;
        const char* name;
    } cases[] = {{NtfsVolume::rootRecord, "EMPTY.TXT"}, {NtfsVolume::rootRecord, "ODD.BIN"},
                 {NtfsVolume::rootRecord, "SPARSE.BIN"}, {NtfsVolume::rootRecord, "FRAG.BIN"},
                 {packed, "MIXED.BIN"}, {packed, "HOLEY.BIN"}, {packed, "TINY.TXT"}, {packed, "ODD.TXT"}};
    KeyFeeder keys("");
    for (const Case& c : cases) {
        uint32_t record = recordOf(c.folder, c.name);
        EXPECT_EQ(copyOne(record, std::string("C:\\") + c.name), 1) << c.name;
        std::string got = readFile(host(c.name));
        std::string expected = icat(image, record, imageStart);
        EXPECT_EQ(got.size(), expected.size()) << c.name;
        EXPECT_TRUE(got == expected) << c.name;
    }
    EXPECT_TRUE(keys.pagesAtWait().empty()) << pageText(keys.pagesAtWait()[0]);
}

// A file that exists at the destination: the question, and what each
// answer leaves; with a folder copy's policy no question comes.
TEST_F(CopyEngine, ExistingFileIsReplacedOnlyOnYes) {
    open(contentVolume(), 2048);
    uint32_t record = recordOf(NtfsVolume::rootRecord, "ODD.BIN");
    struct Case {
        uint8_t policy;
        const char* keys;
        bool replaced;
        bool asked;
    } cases[] = {{0, "y", true, true}, {0, "n", false, true}, {0, "{Esc}", false, true},
                 {1, "", false, false}, {2, "", true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("policy ") + std::to_string(c.policy) + " keys " + c.keys);
        writeFile(host("ODD.BIN"), "old bytes");
        copySession.overwritePolicy = c.policy;
        KeyFeeder keys(c.keys);
        EXPECT_EQ(copyOne(record, "C:\\ODD.BIN"), 1);
        EXPECT_EQ(anyPageShows(keys, "File already exists. Replace? [Y/N]"), c.asked);
        std::string got = readFile(host("ODD.BIN"));
        if (c.replaced) {
            EXPECT_EQ(got.size(), 513u);
        } else {
            EXPECT_EQ(got, "old bytes");
        }
    }
    copySession.overwritePolicy = 0;
}

// Data that cannot be brought over whole is reported, and neither a file
// is made for it nor an existing one given up.
TEST_F(CopyEngine, UncopyableDataIsReportedAndWritesNothing) {
    open(contentVolume(), 2048);
    uint32_t record = recordOf(NtfsVolume::rootRecord, "ODD.BIN");
    struct Case {
        const char* label;
        uint16_t Volume::*mark;
        const char* destination;
        const char* message;
    } cases[] = {
        {"kept elsewhere by Windows", &Volume::fileDataElsewhere, "ODD.BIN", "Error decompressing file."},
        {"4 GiB or more", &Volume::fileOversized, "ODD.BIN", "Error writing file. Too large for DOS."},
        {"a device name", nullptr, "AUX.BIN", "Error writing file. Path not found."},
        {"a name DOS refuses", nullptr, "A+B.BIN", "Error writing file. Path not found."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        for (int folderMode = 0; folderMode < 2; ++folderMode) {
            for (const bool existing : {false, true}) {
                for (const auto& entry : stdfs::directory_iterator(root)) stdfs::remove_all(entry.path());
                if (existing && c.mark) writeFile(host(c.destination), "old bytes");
                copySession.folderMode = uint8_t(folderMode);
                KeyFeeder keys(folderMode ? "n" : "{Enter}");
                ASSERT_EQ(volume->openFile(record), 1);
                if (c.mark) (*volume).*(c.mark) = 1;
                copySession.sourceCompressed = 0;
                uint16_t result = copyFile(volume->currentItem.size, String((std::string("C:\\") + c.destination).c_str()));
                volume->closeFile();
                EXPECT_EQ(result, folderMode ? 0 : 1);
                std::string shown = std::string(c.message) + (folderMode ? " Continue process ? [Y/N]" : "");
                EXPECT_TRUE(anyPageShows(keys, shown)) << lastWaitPage(keys);
                EXPECT_FALSE(anyPageShows(keys, "Replace?"));
                if (existing && c.mark) {
                    EXPECT_EQ(readFile(host(c.destination)), "old bytes");
                } else {
                    EXPECT_FALSE(stdfs::exists(host(c.destination)));
                }
                EXPECT_EQ(snapshot(root).size(), (existing && c.mark) ? 1u : 0u);
            }
        }
    }
    copySession.folderMode = 0;
}

// A drive that fills up: outside a folder copy the message, inside it the
// question, both with the cause; the cut file is removed, and a file it
// was to replace stays as it was.
TEST_F(CopyEngine, FullDriveIsReported) {
    open(contentVolume(), 2048);
    stdfs::create_directories(work + "/d");
    map("D=" + work + "/d,size=40000");
    uint32_t record = recordOf(recordOf(NtfsVolume::rootRecord, "DOCS"), "ANNUAL~1.DOC");
    {
        KeyFeeder keys("{Enter}");
        EXPECT_EQ(copyOne(record, "D:\\BIG.DOC"), 1);
        EXPECT_TRUE(anyPageShows(keys, "Error writing file. Disk is full.")) << lastWaitPage(keys);
        EXPECT_TRUE(snapshot(work + "/d").empty()) << "no cut file stays";
    }
    {
        writeFile(work + "/d/BIG.DOC", "old bytes");
        KeyFeeder keys("y{Enter}");
        EXPECT_EQ(copyOne(record, "D:\\BIG.DOC"), 1);
        EXPECT_TRUE(anyPageShows(keys, "Error writing file. Disk is full.")) << lastWaitPage(keys);
        EXPECT_EQ(snapshot(work + "/d"), (std::map<std::string, std::string>{{"BIG.DOC", "old bytes"}}));
        stdfs::remove(work + "/d/BIG.DOC");
    }
    copySession.folderMode = 1;
    for (const auto& [answer, result] : {std::pair<const char*, uint16_t>{"y", 1}, {"n", 0}, {"{Esc}", 0}}) {
        KeyFeeder keys(answer);
        EXPECT_EQ(copyOne(record, "D:\\BIG.DOC"), result) << answer;
        EXPECT_TRUE(anyPageShows(keys, "Error writing file. Disk is full. Continue process ? [Y/N]"))
            << lastWaitPage(keys);
        EXPECT_TRUE(snapshot(work + "/d").empty()) << answer;
    }
    copySession.folderMode = 0;
}

// Esc typed while a file is copied stops it and removes what was written
// of it; a folder copy ends with its summary.
TEST_F(CopyEngine, EscStopsTheCopy) {
    open(contentVolume(), 2048);
    uint32_t record = recordOf(NtfsVolume::rootRecord, "SPARSE.BIN");
    {
        KeyFeeder keys("{!Esc}");
        EXPECT_EQ(copyOne(record, "C:\\SPARSE.BIN"), 0);
        EXPECT_EQ(keys.keysLeft(), 0u);
        EXPECT_FALSE(stdfs::exists(host("SPARSE.BIN")));
    }
    // OLD holds one existing file: the walk stops in it.
    uint16_t old = rootRowOf("OLD");
    KeyFeeder keys("{!Esc}{Enter}");
    copyFolder(old, String("C:\\OLD"));
    EXPECT_NE(lastWaitPage(keys).find("Copied/restored 0 of 1."), std::string::npos) << lastWaitPage(keys);
    EXPECT_TRUE(stdfs::is_directory(host("OLD")));
    EXPECT_FALSE(stdfs::exists(host("OLD/KEPT.TXT")));
    EXPECT_EQ(copySession.folderMode, 0);
    EXPECT_EQ(copySession.overwritePolicy, 0);
}

// Copying into a folder that exists: Yes replaces every file, No keeps
// those there and copies the rest, Esc copies nothing; the total counts
// every existing file either way.
TEST_F(CopyEngine, ExistingFolderAnswers) {
    open(contentVolume(), 2048);
    uint32_t docs = recordOf(NtfsVolume::rootRecord, "DOCS");
    std::string report = icat(image, recordOf(docs, "REPORT.DOC"), imageStart);
    uint16_t row = rootRowOf("DOCS");
    struct Case {
        const char* keys;
        const char* report;  // REPORT.DOC afterwards
        bool readmeCopied;
        const char* summary;
    } cases[] = {{"y{Enter}", nullptr, true, "Copied/restored 3 of 3."},
                 {"n{Enter}", "kept", true, "Copied/restored 2 of 3."},
                 {"{Esc}", "kept", false, nullptr}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        stdfs::remove_all(host("DOCS"));
        stdfs::create_directories(host("DOCS/EMPTYDIR"));
        writeFile(host("DOCS/REPORT.DOC"), "kept");
        KeyFeeder keys(c.keys);
        copyFolder(row, String("C:\\DOCS"));
        EXPECT_EQ(keys.keysLeft(), 0u);
        EXPECT_TRUE(anyPageShows(keys, "Folder already exists. Replace existing files? [Y/N]"));
        EXPECT_FALSE(anyPageShows(keys, "File already exists"));
        EXPECT_EQ(readFile(host("DOCS/REPORT.DOC")), c.report ? std::string(c.report) : report);
        EXPECT_EQ(stdfs::exists(host("DOCS/README~1.TXT")), c.readmeCopied);
        if (c.summary) {
            EXPECT_NE(lastWaitPage(keys).find(c.summary), std::string::npos) << lastWaitPage(keys);
        }
        EXPECT_EQ(copySession.overwritePolicy, 0);
    }
}

// A subfolder that cannot be made is reported once; its files count but
// are not copied, and the entries after it go into its parent.
TEST_F(CopyEngine, SubfolderThatCannotBeMadeIsSkipped) {
    open(contentVolume(), 2048);
    uint16_t row = rootRowOf("PACKED");
    // A file where the folder INNER should go: DOS cannot make it.
    stdfs::create_directories(host("PACKED"));
    writeFile(host("PACKED/INNER"), "a file");
    KeyFeeder keys("y{Enter}{Enter}");
    copyFolder(row, String("C:\\PACKED"));
    EXPECT_EQ(keys.keysLeft(), 0u);
    EXPECT_TRUE(anyPageShows(keys, "Error creating folder."));
    EXPECT_NE(lastWaitPage(keys).find("Copied/restored 6 of 7."), std::string::npos) << lastWaitPage(keys);
    EXPECT_EQ(readFile(host("PACKED/INNER")), "a file");
    EXPECT_FALSE(stdfs::exists(host("DEEP.TXT")));
    EXPECT_FALSE(stdfs::exists(host("PACKED/DEEP.TXT")));
    EXPECT_EQ(copySession.skipping, 0);
}

// A top folder that cannot be made copies nothing.
TEST_F(CopyEngine, TopFolderThatCannotBeMade) {
    open(contentVolume(), 2048);
    volume->listFolder(NtfsVolume::rootRecord, 0);
    for (const char* destination : {"C:\\NOWHERE\\DOCS", "C:\\CON", "C:\\A+B"}) {
        KeyFeeder keys("{Enter}");
        copyFolder(0, String(destination));
        EXPECT_TRUE(anyPageShows(keys, "Error creating folder.")) << destination;
        EXPECT_FALSE(anyPageShows(keys, "Copied/restored")) << destination;
    }
    EXPECT_TRUE(snapshot(root).empty());
}

// A compressed stream whose initialized size stops inside a unit: what
// lies past it was never written and is copied as zeros, whatever the
// unit's data decode to.
TEST_F(CopyEngine, CompressedBytesPastTheInitializedSizeAreZeros) {
    if (!toolExists("icat")) GTEST_SKIP() << "The Sleuth Kit is not installed";
    open(contentVolume(), 2048);
    uint32_t record = recordOf(recordOf(NtfsVolume::rootRecord, "PACKED"), "MIXED.BIN");
    std::string original = icat(image, record, imageStart);
    ASSERT_GT(original.size(), 70000u);
    uint32_t recordSector = volume->mftRuns->mapSector(record * volume->sectorsPerRecord);
    std::string bytes = readFile(image);
    size_t at = (imageStart + recordSector) * 512;
    size_t offset = at + (uint8_t(bytes[at + 0x14]) | uint8_t(bytes[at + 0x15]) << 8);
    bool patched = false;
    while (offset + 0x48 < at + 1024 && !patched) {
        uint32_t type = 0, length = 0;
        std::memcpy(&type, &bytes[offset], 4);
        std::memcpy(&length, &bytes[offset + 4], 4);
        if (type == 0xFFFFFFFFu || length == 0) break;
        if (type == 0x80 && bytes[offset + 8] != 0 && bytes[offset + 9] == 0) {
            // Not where the update sequence keeps its check bytes.
            ASSERT_LT((offset + 0x38 - at) % 512, 504u);
            uint64_t initialized = 70000;
            std::memcpy(&bytes[offset + 0x38], &initialized, 8);
            patched = true;
        }
        offset += length;
    }
    ASSERT_TRUE(patched);
    std::string copy = work + "/d/patched.img";
    stdfs::create_directories(work + "/d");
    writeFile(copy, bytes);
    volume.reset();
    source.reset();
    open(copy, 2048);
    KeyFeeder keys("");
    EXPECT_EQ(copyOne(record, "C:\\MIXED.BIN"), 1);
    std::string expected = original.substr(0, 70000) + std::string(original.size() - 70000, '\0');
    std::string got = readFile(host("MIXED.BIN"));
    EXPECT_EQ(got.size(), expected.size());
    EXPECT_TRUE(got == expected);
}

// Deleted files whose bitmap sector does not read: nothing tells whether
// another file has their clusters. Alone, each asks and only Yes gives it
// back; in a folder unerase the question comes once for all of them, and
// those passed over are named after the summary.
TEST_F(CopyEngine, DeletedFilesTheBitmapCannotTellOfAreGivenBackOnlyOnYes) {
    if (!toolExists("icat")) GTEST_SKIP() << "The Sleuth Kit is not installed";
    static std::string disk = fixtures::buildDisk(R"(disk 40M name=copy-unknown-bitmap
primary start=2048 fs=ntfs
  names windows
  dir /D
  file /D/A.BIN size=20000 text=random
  file /D/B.BIN size=9000 text=random
  delete /D/A.BIN
  delete /D/B.BIN
)");
    open(disk, 2048);
    const uint32_t folder = recordOf(NtfsVolume::rootRecord, "D");
    const uint32_t a = recordOf(folder, "A.BIN"), b = recordOf(folder, "B.BIN");
    std::set<uint64_t> bad;
    for (uint32_t record : {a, b}) {
        ASSERT_EQ(volume->openFile(record), 1);
        EXPECT_TRUE(volume->dataLeft().whole());
        uint64_t cluster = volume->fileRuns->first->firstSector / volume->clusterSectors;
        volume->closeFile();
        volume->parseRecord(6, 1);
        bad.insert(volume->fileRuns->mapSector(uint32_t(cluster / 4096)));
        volume->closeFile();
    }
    open(disk, 2048, bad);
    const std::string question = "Cannot tell whether the file is overwritten. Unerase? [Y/N]";
    for (const char* answer : {"n", "y"}) {
        SCOPED_TRACE(answer);
        KeyFeeder keys(answer);
        ASSERT_EQ(volume->openFile(a), 1);
        uint16_t goOn = 0;
        EXPECT_EQ(mayUnerase(String(), goOn), std::string(answer) == "y" ? 1 : 0);
        volume->closeFile();
        EXPECT_TRUE(anyPageShows(keys, question)) << lastWaitPage(keys);
    }
    {
        KeyFeeder keys("n{Enter}{Enter}");
        copyTree(folder, String("C:\\NO"), CopyScope::deletedOnly, 0, 0, 0);
        EXPECT_EQ(keys.keysLeft(), 0u);
        EXPECT_TRUE(anyPageShows(keys, "Copied/restored 0 of 2."));
        EXPECT_TRUE(lastWaitPage(keys).find("Unknown, passed over") != std::string::npos) << lastWaitPage(keys);
        EXPECT_FALSE(stdfs::exists(host("NO"))) << "nothing came back into it";
    }
    {
        KeyFeeder keys("y{Enter}");
        copyTree(folder, String("C:\\YES"), CopyScope::deletedOnly, 0, 0, 0);
        EXPECT_EQ(keys.keysLeft(), 0u) << "one question for both";
        EXPECT_TRUE(anyPageShows(keys, "Copied/restored 2 of 2."));
        EXPECT_EQ(readFile(host("YES/A.BIN")), icat(image, a, imageStart));
        EXPECT_EQ(readFile(host("YES/B.BIN")), icat(image, b, imageStart));
    }
}

// A read-only file at the destination is not replaced, whatever the answer
// to "Replace?": DOS will not remove it. It stays as it was, and nothing
// of the copy is left beside it.
TEST_F(CopyEngine, ReadOnlyFileIsNotReplaced) {
    open(contentVolume(), 2048);
    uint32_t record = recordOf(NtfsVolume::rootRecord, "ODD.BIN");
    writeFile(host("ODD.BIN"), "old bytes");
    stdfs::permissions(host("ODD.BIN"), stdfs::perms::owner_read | stdfs::perms::group_read | stdfs::perms::others_read);
    KeyFeeder keys("y{Enter}");
    EXPECT_EQ(copyOne(record, "C:\\ODD.BIN"), 1);
    EXPECT_TRUE(anyPageShows(keys, "Error writing file. Access denied.")) << lastWaitPage(keys);
    EXPECT_EQ(snapshot(root), (std::map<std::string, std::string>{{"ODD.BIN", "old bytes"}}));
    EXPECT_EQ(stdfs::status(host("ODD.BIN")).permissions() & stdfs::perms::owner_write, stdfs::perms::none);
}
