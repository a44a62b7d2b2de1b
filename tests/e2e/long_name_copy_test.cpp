// Whole volumes copied by the real program onto a host drive that keeps
// long names: every existing file comes back under its whole long path,
// in UTF-8 as The Sleuth Kit reads the names, with icat's bytes and the
// time its row shows; onto a drive without long names, the 8.3 tree.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "entry_times.h"
#include "fixtures/disk_builder.h"
#include "run_program.h"
#include "screen_reader.h"
#include "sleuth_kit.h"
#include "test_data.h"

namespace {

namespace stdfs = std::filesystem;
using testing_support::FlsEntry;
using testing_support::Screen;

struct Image {
    const char* label;
    const char* source;  // below the shared test data
    const char* member;  // of a .tgz; nullptr for an .xz
    bool bare;           // a volume to wrap into a disk at `start`
    uint64_t start;
};

const Image volumes[] = {
    {"Windows 10, a subfolder", "ntfs-samples/ntfs-lastaccess.raw.xz", nullptr, false, 128},
    {"Windows 10, compressed", "ntfs-samples/ntfs-ramslack.raw.xz", nullptr, false, 128},
    {"Windows 10, 120-character names", "dfir_ntfs/ntfs_index.raw.xz", nullptr, false, 128},
    {"Windows 10, 200-character name", "ntfs-samples/ntfs.tgz", "ntfs.raw", false, 2048},
    {"Windows Server 2003, Cyrillic", "dfir_ntfs/vss_2003.tgz", "vss_2003.raw", false, 63},
    {"Windows XP, undelete", "dftt/7-ntfs-undel.dd.xz", nullptr, true, 63},
    {"Windows XP, 8.3 names", "dftt/8-jpeg-search.dd.xz", nullptr, true, 63},
    {"Windows 7", "logfileparser/SampleTinyNtfsVolume-partition.dd.xz", nullptr, true, 128},
    {"Windows 10, free space filled", "ntfs-samples/ntfs-ptrn.raw.xz", nullptr, false, 128},
    {"Windows 10, the smallest volume", "dfir_ntfs/file_4k.bin.xz", nullptr, true, 128},
    {"Windows 10, two volumes", "dfir_ntfs/vss_3_volstor.tar.gz", "vss_3_volstor.raw", false, 2048},
    {"Windows XP, two volumes", "dftt/10-ntfs-disk.dd.xz", nullptr, false, 63},
    {"Linux, 100 hard links", "dfir_ntfs/ntfs3_attrlist.raw.xz", nullptr, true, 63},
};

std::string imageOf(const Image& image) {
    std::string source = testing_support::testDataPath(image.source);
    if (!stdfs::exists(source)) return "";
    std::string raw = image.member ? fixtures::unpackTarMember(source, image.member) : fixtures::unpackXz(source);
    return image.bare ? fixtures::wrapVolume(raw, image.start) : raw;
}

// What a copy of the whole volume must make: every existing file and
// folder fls lists, by its path from the root, but the metadata files and
// what $Extend holds, which the browser does not show, and named streams.
struct Tree {
    std::map<std::string, unsigned> files;  // path → record
    std::set<std::string> folders;
};

Tree liveTree(const std::string& image, uint64_t start) {
    std::set<std::string> hidden;
    for (const FlsEntry& e : testing_support::flsFolder(image, 5, start))
        if (!e.deleted && e.record < 24) hidden.insert(e.name);
    Tree tree;
    for (const FlsEntry& e : testing_support::flsTree(image, start)) {
        if (e.deleted || !e.typed || e.name.find(':') != std::string::npos) continue;
        const std::string top = e.name.substr(0, e.name.find('/'));
        if (hidden.count(top) || top == "$OrphanFiles") continue;
        if (e.folder) tree.folders.insert(e.name);
        else tree.files[e.name] = e.record;
    }
    return tree;
}

Tree hostTree(const std::string& dir) {
    Tree tree;
    for (const auto& e : stdfs::recursive_directory_iterator(dir)) {
        std::string path = stdfs::relative(e.path(), dir).string();
        if (e.is_directory()) tree.folders.insert(path);
        else tree.files[path] = 0;
    }
    return tree;
}

std::set<std::string> keysOf(const std::map<std::string, unsigned>& files) {
    std::set<std::string> keys;
    for (const auto& [path, record] : files) keys.insert(path);
    return keys;
}

// What one set has and the other lacks, one path a line.
std::string differences(const std::set<std::string>& got, const std::set<std::string>& wanted) {
    std::string text;
    for (const std::string& p : got)
        if (!wanted.count(p)) text += "  only copied: " + p + "\n";
    for (const std::string& p : wanted)
        if (!got.count(p)) text += "  only listed: " + p + "\n";
    return text;
}

// Names a host folder takes as they are, and names it cannot: a
// backslash inside a name, a name of points only, a name of 255 CJK
// characters (765 bytes of UTF-8, past the host's 255). Each file holds
// bytes of its own.
const char namesDisk[] = R"(disk 48M name=long-name-copy
primary start=2048 fs=ntfs label=NAMES
  names windows
  time 2011-05-06 07:08
  dir "/Rapports annuels"
  file "/Rapports annuels/Rapport de l'année 2010 (version finale).txt" text=random size=3000
  dir /Документы
  file /Документы/Отчёт.txt text=random size=300
  dir /文件
  file /文件/说明.txt text=random size=20
  file /Ελληνικά.txt text=random size=10
  file /café.txt text=random size=5
  names posix
  file "/back\\slash.txt" text=random size=4
  file /... text=random size=6
  file /@LONG@ text=random size=7
  file /aux.txt text=random size=8
  dir /con
  file /con/in.txt text=random size=9
)";

std::string namesImage() {
    std::string cjk;
    for (int k = 0; k < 255; ++k) cjk += "\xE6\xBC\xA2";  // 漢
    std::string description = namesDisk;
    description.replace(description.find("@LONG@"), 6, cjk);
    static std::string path = fixtures::buildDisk(description);
    return path;
}

class LongNameCopy : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        work = testing_support::freshWorkDir(std::string("long_names_") + info->name());
    }

    // The drive tree's rows from the disk down, until the panel tells of an
    // NTFS volume: the keys that reach it.
    std::string ntfsRow(const std::string& image) {
        for (int n = 1; n <= 3; ++n) {
            Screen s = run(image, testing_support::down(n), "");
            if (testing_support::panelValue(s, 7) == "NTFS") return testing_support::down(n);
        }
        return "";
    }

    // Ctrl+C on the drive's row, the dialog taken as it proposes: DRIVE_C
    // in the host folder `drive`.
    Screen copyVolume(const std::string& image, const std::string& drive, const std::string& options) {
        stdfs::remove_all(drive);
        stdfs::create_directories(drive);
        return run(image, ntfsRow(image) + "{Ctrl+C}{Enter}", "W=" + drive + options);
    }

    Screen run(const std::string& image, const std::string& keys, const std::string& drive) {
        std::string screen = work + "/screen.txt";
        std::vector<std::string> args = {"--disk", "80h=" + image, "--keys", keys, "--screen", screen};
        if (!drive.empty()) args.insert(args.end(), {"--drive", drive});
        auto result = testing_support::runProgram("quarrik", args);
        EXPECT_EQ(result.exitCode, 3) << result.err;
        return testing_support::readScreen(screen);
    }

    std::string work;
};

}  // namespace

// Each volume: the whole tree under its long names, UTF-8 on the
// host, each file icat's bytes with its row's time, and the summary
// counting them all.
TEST_F(LongNameCopy, VolumesComeBackUnderTheirLongPaths) {
    SKIP_WITHOUT_TEST_DATA();
    for (const Image& source : volumes) {
        SCOPED_TRACE(source.label);
        std::string image = imageOf(source);
        ASSERT_FALSE(image.empty());
        const Tree expected = liveTree(image, source.start);
        ASSERT_FALSE(expected.files.empty());
        const std::string drive = work + "/c";
        Screen s = copyVolume(image, drive, "");
        const std::string summary = "Copied/restored " + std::to_string(expected.files.size()) + " of " +
                                    std::to_string(expected.files.size()) + ".";
        EXPECT_TRUE(shows(s, summary)) << s.all();
        const Tree copied = hostTree(drive + "/DRIVE_C");
        EXPECT_TRUE(keysOf(copied.files) == keysOf(expected.files))
            << differences(keysOf(copied.files), keysOf(expected.files));
        EXPECT_TRUE(copied.folders == expected.folders) << differences(copied.folders, expected.folders);
        int timed = 0;
        for (const auto& [path, record] : expected.files) {
            const std::string host = drive + "/DRIVE_C/" + path;
            if (!stdfs::exists(host)) continue;
            EXPECT_EQ(testing_support::readFile(host), testing_support::icat(image, record, source.start)) << path;
            // istat per file is slow: the first files of each volume.
            if (timed++ < 12) {
                EXPECT_EQ(testing_support::hostModified(host),
                          testing_support::fileNameModified(image, record, source.start))
                    << path;
            }
        }
    }
}

// Onto a drive without long names the same volumes come back as today:
// every file under an 8.3 path, with the same bytes.
TEST_F(LongNameCopy, ADriveWithoutLongNamesGetsThe83Tree) {
    SKIP_WITHOUT_TEST_DATA();
    auto is83 = [](const std::string& component) {
        size_t dot = component.find('.');
        std::string base = component.substr(0, dot);
        std::string extension = dot == std::string::npos ? "" : component.substr(dot + 1);
        if (base.empty() || base.size() > 8 || extension.size() > 3 || extension.find('.') != std::string::npos) return false;
        for (char c : component)
            if (c >= 'a' && c <= 'z') return false;
        return true;
    };
    for (const Image& source : {volumes[4], volumes[6]}) {
        SCOPED_TRACE(source.label);
        std::string image = imageOf(source);
        ASSERT_FALSE(image.empty());
        const Tree expected = liveTree(image, source.start);
        const std::string drive = work + "/c";
        copyVolume(image, drive, ",short");
        const Tree copied = hostTree(drive + "/DRIVE_C");
        EXPECT_EQ(copied.files.size(), expected.files.size());
        EXPECT_EQ(copied.folders.size(), expected.folders.size());
        std::multiset<std::string> wanted, got;
        for (const auto& [path, record] : expected.files) wanted.insert(testing_support::icat(image, record, source.start));
        for (const auto& [path, record] : copied.files) {
            for (const auto& part : stdfs::path(path)) EXPECT_TRUE(is83(part.string())) << path;
            got.insert(testing_support::readFile(drive + "/DRIVE_C/" + path));
        }
        EXPECT_TRUE(wanted == got);
    }
}

// Names the host takes come back as they are; a name it cannot take comes
// back under the entry's 8.3 name beside them, and nothing is lost.
// Names DOS takes for a device ("aux.txt", a folder "con") come back with
// a '_' before them: their 8.3 names are devices too.
std::string clearOfDevices(const std::string& path) {
    std::string out;
    for (size_t at = 0; at <= path.size();) {
        size_t slash = path.find('/', at);
        if (slash == std::string::npos) slash = path.size();
        const std::string component = path.substr(at, slash - at);
        const std::string base = component.substr(0, component.find('.'));
        if (!out.empty()) out += '/';
        out += (base == "aux" || base == "con" ? "_" : "") + component;
        at = slash + 1;
    }
    return out;
}

TEST_F(LongNameCopy, NamesTheHostRefusesFallBackToTheir83Names) {
    const std::string image = namesImage();
    Tree expected = liveTree(image, 2048);
    std::set<std::string> folders;
    for (const std::string& folder : expected.folders) folders.insert(clearOfDevices(folder));
    expected.folders = folders;
    std::map<std::string, unsigned> files;
    for (const auto& [path, record] : expected.files) files[clearOfDevices(path)] = record;
    expected.files = files;
    const std::string drive = work + "/c";
    Screen s = copyVolume(image, drive, "");
    const std::string all = std::to_string(expected.files.size());
    EXPECT_TRUE(shows(s, "Copied/restored " + all + " of " + all + ".")) << s.all();
    const Tree copied = hostTree(drive + "/DRIVE_C");
    EXPECT_TRUE(copied.folders == expected.folders) << differences(copied.folders, expected.folders);
    EXPECT_TRUE(stdfs::exists(drive + "/DRIVE_C/_aux.txt"));
    EXPECT_TRUE(stdfs::exists(drive + "/DRIVE_C/_con/in.txt"));
    std::map<std::string, std::string> byContent;  // bytes → host path
    for (const auto& [path, record] : copied.files)
        byContent[testing_support::readFile(drive + "/DRIVE_C/" + path)] = path;
    std::set<std::string> fallenBack;
    for (const auto& [path, record] : expected.files) {
        const std::string bytes = testing_support::icat(image, record, 2048);
        ASSERT_TRUE(byContent.count(bytes)) << path << " was not copied";
        const std::string& got = byContent[bytes];
        const bool refused = path.find('\\') != std::string::npos || path == "..." || path.size() > 255;
        if (!refused) {
            EXPECT_EQ(got, path);
            continue;
        }
        // An 8.3 name, in the root like the entry.
        EXPECT_EQ(got.find('/'), std::string::npos) << got;
        EXPECT_LE(got.size(), 12u) << got;
        EXPECT_TRUE(fallenBack.insert(got).second) << got;
    }
    EXPECT_EQ(fallenBack.size(), 3u);
}

// A single file's copy: on a drive with long names the dialog offers the
// long name, and the copy takes it; on one without, the 8.3 name.
TEST_F(LongNameCopy, TheDialogOffersTheLongNameWhereTheDriveKeepsIt) {
    const std::string image = namesImage();
    const std::string drive = work + "/c";
    // The root's rows: ".", then Rapports annuels, ... café.txt among the
    // files; found by its 8.3 name.
    const std::string root = ntfsRow(image) + "{Enter}";
    Screen rows = run(image, root, "");
    int cafe = -1;
    for (int row = 0; row < 18; ++row)
        if (rows.cells(4 + row, 27, 12).find("CAF") != std::string::npos) cafe = row;
    ASSERT_GE(cafe, 0) << rows.all();
    for (const char* options : {"", ",short"}) {
        SCOPED_TRACE(options);
        stdfs::remove_all(drive);
        stdfs::create_directories(drive);
        Screen dialog = run(image, root + testing_support::down(cafe) + "{Ctrl+C}", "W=" + drive + options);
        const std::string offered = *options ? "CAF" : "café.txt";
        EXPECT_TRUE(shows(dialog, offered)) << dialog.all();
        run(image, root + testing_support::down(cafe) + "{Ctrl+C}{Enter}", "W=" + drive + options);
        std::vector<std::string> names;
        for (const auto& e : stdfs::directory_iterator(drive)) names.push_back(e.path().filename().string());
        ASSERT_EQ(names.size(), 1u);
        if (*options) {
            EXPECT_NE(names[0], "café.txt");
            EXPECT_LE(names[0].size(), 13u) << names[0];
        } else {
            EXPECT_EQ(names[0], "café.txt");
        }
    }
}
