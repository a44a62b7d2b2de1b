// Deleted files given back from volumes Windows wrote, in runs of the real
// program: what comes back is checked against what is known of those files
// from elsewhere (the MD5s the images' author published, or The Sleuth
// Kit's reading of the same records), and nothing else may be written,
// neither below the host drive nor to the image.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "browser_driver.h"
#include "entry_times.h"
#include "fixtures/disk_builder.h"
#include "fixtures/mft_inspect.h"
#include "host_commands.h"
#include "run_program.h"
#include "screen_reader.h"
#include "sleuth_kit.h"
#include "test_data.h"

namespace {

namespace stdfs = std::filesystem;
using testing_support::commandOutput;
using testing_support::fileNameModified;
using testing_support::hostModified;
using testing_support::Screen;

// A deleted file and where the unerase must put it, relative to the
// destination folder: under its long names, which the drive keeps.
struct Expected {
    unsigned record;
    std::string path;
    std::string md5;
};

// As 7-undel-ntfs.index.html publishes them. mult1.dat:ADS is a second
// stream of record 32, not a file of its own.
const Expected undelFiles[] = {
    {37, "res1.dat", "9036637712b491904cd0bfbdbe648453"},
    {31, "sing1.dat", "59b20779f69ff9f0ac5fcd2c38835a79"},
    {32, "mult1.dat", "ffd27bd782bdce67750b6b9ee069d2ef"},
    {29, "frag1.dat", "7a3bc5b763bef201202108f4ba128149"},
    {30, "frag2.dat", "0e80ab84ef0087e60dfc67b88a1cf13e"},
    {36, "dir1/mult2.dat", "59cf0e9cd107bc1e75afb7374f6e05bb"},
    {35, "dir1/dir2/frag3.dat", "21121699487f3fbbdb9a4b3391b6d3e0"},
    // Its folder dir3's record now holds res1.dat: an orphan.
    {38, "ORPHANS/sing2.dat", "c229626f6a71b167ad7e50c4f2fccdb1"},
};
// As 8-jpeg-search.index.html publishes them; their folders are live.
const Expected jpegFiles[] = {
    {32, "del1/file6.jpg", "afd55222024a4e22f7f5a3a665320763"},
    {31, "del2/file7.hmm", "0c452c5800fcfa7c66027ae89c4f068a"},
};

// Every volume here starts at sector 63: the bare ones as wrapVolume puts
// them, the Windows Server disk as Windows partitioned it.
constexpr uint64_t volumeStart = 63;
const std::string onVolume = "{Down}";  // the drive tree: the disk, then the partition
const std::string openRoot = onVolume + "{Enter}";
const std::string unerase = "{Ctrl+U}{Enter}";  // the dialog taken as it proposes


std::string md5Of(const std::string& path) {
    if (!stdfs::is_regular_file(path)) return "";
    return commandOutput("md5sum < '" + path + "'").substr(0, 32);
}

// The cells of a browser row between its separators, the frame and the
// deleted mark left out.
std::vector<std::string> rowFields(const std::string& row) {
    std::vector<std::string> fields;
    const std::string bar = "│";
    for (size_t from = 0;;) {
        size_t to = row.find(bar, from);
        std::string field = row.substr(from, to == std::string::npos ? std::string::npos : to - from);
        for (const char* glyph : {"║", "▓"})
            for (size_t g; (g = field.find(glyph)) != std::string::npos;) field.erase(g, std::string(glyph).size());
        field.erase(0, field.find_first_not_of(' '));
        field.erase(field.find_last_not_of(' ') + 1);
        fields.push_back(field);
        if (to == std::string::npos) break;
        from = to + bar.size();
    }
    return fields;
}

// The time a row of the DOS view shows, in hostModified's form; "" for none.
std::string rowTime(const std::string& row) {
    std::vector<std::string> f = rowFields(row);
    if (f.size() < 5 || f[3].empty()) return "";
    return f[3] + " " + f[4];
}

std::set<std::string> filesBelow(const std::string& dir) {
    std::set<std::string> files;
    for (const auto& e : stdfs::recursive_directory_iterator(dir))
        if (e.is_regular_file()) files.insert(stdfs::relative(e.path(), dir).string());
    return files;
}

// sha256sum would read all 128 GiB of the Windows Server disk, nearly all
// holes; a digest of the data and where it lies changes on any write too.
std::string imageDigest(const std::string& path) {
    int fd = open(path.c_str(), O_RDONLY);
    if (fd < 0) return "";
    const off_t size = lseek(fd, 0, SEEK_END);
    size_t digest = std::hash<off_t>{}(size);
    std::vector<char> buffer(1 << 20);
    for (off_t at = lseek(fd, 0, SEEK_DATA); at >= 0 && at < size; at = lseek(fd, at, SEEK_DATA)) {
        const off_t end = lseek(fd, at, SEEK_HOLE);
        digest = digest * 31 + std::hash<off_t>{}(at);
        while (at < end) {
            ssize_t n = pread(fd, buffer.data(), size_t(std::min<off_t>(off_t(buffer.size()), end - at)), at);
            if (n <= 0) break;
            digest = digest * 31 + std::hash<std::string_view>{}(std::string_view(buffer.data(), size_t(n)));
            at += n;
        }
        if (at < end) break;
    }
    close(fd);
    return std::to_string(digest);
}

// A member of a .tgz of the shared test data, unpacked once into the
// fixture cache; "" without the test data.
std::string archiveImage(const std::string& relativeTgz, const std::string& member) {
    std::string source = testing_support::testDataPath(relativeTgz);
    return stdfs::exists(source) ? fixtures::unpackTarMember(source, member) : "";
}

class UneraseImages : public ::testing::Test {
protected:
    void SetUp() override {
        if (!testing_support::toolExists("icat")) GTEST_SKIP() << "The Sleuth Kit is not installed";
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        work = testing_support::freshWorkDir(std::string("unerase_images_") + info->name());
        drive = work + "/w";
        stdfs::create_directories(drive);
        stdfs::create_directories(work + "/outside");
        testing_support::writeFile(work + "/outside/SECRET.TXT", "outside");
        // A zone away from UTC, with summer time in June (the Windows Server
        // files) and not in February (the DFTT ones): a file given the UTC
        // time instead of the local one is an hour or more off.
        if (const char* zone = std::getenv("TZ")) savedZone = zone;
        setenv("TZ", "EST5EDT,M3.2.0,M11.1.0", 1);
        tzset();
    }
    void TearDown() override {
        if (work.empty()) return;
        if (savedZone) setenv("TZ", savedZone->c_str(), 1);
        else unsetenv("TZ");
        tzset();
        for (const auto& [image, digest] : images) EXPECT_EQ(imageDigest(image), digest) << image << " changed";
        EXPECT_EQ(testing_support::readFile(work + "/outside/SECRET.TXT"), "outside");
        for (const auto& entry : stdfs::directory_iterator(work)) {
            std::string leaf = entry.path().filename().string();
            EXPECT_TRUE(leaf == "w" || leaf == "outside" || leaf == "screen.txt") << "written outside: " << leaf;
        }
    }

    // The image the test runs on, its digest kept for TearDown.
    std::string use(const std::string& image) {
        if (!image.empty()) images.emplace_back(image, imageDigest(image));
        return image;
    }
    std::string bareVolume(const char* relativeXz) {
        std::string xz = testing_support::testDataPath(relativeXz);
        if (!stdfs::exists(xz)) return "";
        return use(fixtures::wrapVolume(fixtures::unpackXz(xz)));
    }

    Screen run(const std::string& image, const std::string& keys) {
        std::string screenFile = work + "/screen.txt";
        auto result = testing_support::runProgram("quarrik", {"--disk", "80h=" + image, "--drive", "W=" + drive + driveOptions,
                                                              "--keys", keys, "--screen", screenFile});
        EXPECT_EQ(result.exitCode, 3) << keys << "\n" << result.err;
        return testing_support::readScreen(screenFile);
    }
    void emptyDrive() {
        stdfs::remove_all(drive);
        stdfs::create_directories(drive);
    }

    // The drive holds these files, below `folder`, and no other: each with
    // its bytes and its $FILE_NAME time to the minute.
    void expectRestored(const std::string& image, std::span<const Expected> files, const std::string& folder = "") {
        std::set<std::string> wanted;
        for (const Expected& f : files) {
            std::string path = folder + f.path, host = drive + "/" + path;
            wanted.insert(path);
            EXPECT_EQ(md5Of(host), f.md5) << path;
            EXPECT_EQ(hostModified(host), fileNameModified(image, f.record, volumeStart)) << path;
        }
        EXPECT_EQ(filesBelow(drive), wanted);
    }

    std::string work, drive;
    // ",short" for a drive without long names.
    std::string driveOptions;
    std::vector<std::pair<std::string, std::string>> images;
    std::optional<std::string> savedZone;
};

// The published files of a path and what lies below it.
std::vector<Expected> publishedBelow(const std::string& path) {
    std::vector<Expected> found;
    for (const Expected& f : undelFiles)
        if (f.path == path || f.path.rfind(path + "/", 0) == 0) found.push_back(f);
    return found;
}

}  // namespace

// Each deleted row of the DFTT undelete image's root unerased alone from
// the browser: a file, the deleted folder with its deleted subfolder, and
// the orphans; each gives exactly its published files, and the host entry
// the row became carries the row's time.
TEST_F(UneraseImages, DeletedRowsOfTheUndeleteImageOneByOne) {
    SKIP_WITHOUT_TEST_DATA();
    std::string image = bareVolume("dftt/7-ntfs-undel.dd.xz");
    if (image.empty()) TEST_DATA_MISSING();
    std::vector<std::string> rows = browser_e2e::listRows(run(image, openRoot));

    struct Case {
        const char* row;      // its name cells in the DOS view
        const char* host;     // what it becomes below W:
        const char* summary;  // a folder's
    } cases[] = {
        {"RES1     DAT", "res1.dat", nullptr},
        {"SING1    DAT", "sing1.dat", nullptr},
        {"MULT1    DAT", "mult1.dat", nullptr},
        {"FRAG1    DAT", "frag1.dat", nullptr},
        {"FRAG2    DAT", "frag2.dat", nullptr},
        {"DIR1", "dir1", "Copied/restored 2 of 2."},
        {"<ORPHAN>", "ORPHANS", "Copied/restored 1 of 1."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        int index = 0;
        while (index < int(rows.size()) && rowFields(rows[size_t(index)])[0] != c.row) ++index;
        ASSERT_LT(index, int(rows.size())) << "no row";
        emptyDrive();
        Screen s = run(image, openRoot + testing_support::down(index) + unerase);
        if (c.summary) {
            EXPECT_TRUE(shows(s, c.summary)) << s.all();
        } else {
            EXPECT_FALSE(shows(s, "Copied/restored")) << s.all();
        }
        EXPECT_FALSE(shows(s, "overwritten")) << s.all();
        expectRestored(image, publishedBelow(c.host));
        // The orphans' row has no time, and ORPHANS has none to keep.
        std::string shown = rowTime(rows[size_t(index)]);
        if (!shown.empty()) {
            EXPECT_EQ(hostModified(drive + "/" + c.host), shown);
        }
    }
}

// Ctrl+U on the drive's row unerases every deleted file of the volume
// below W:\DRIVE_C, orphans in ORPHANS, and counts exactly those files.
TEST_F(UneraseImages, WholeVolumeGivesThePublishedFiles) {
    SKIP_WITHOUT_TEST_DATA();
    struct Case {
        const char* xz;
        std::span<const Expected> files;
    } cases[] = {{"dftt/7-ntfs-undel.dd.xz", undelFiles}, {"dftt/8-jpeg-search.dd.xz", jpegFiles}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.xz);
        std::string image = bareVolume(c.xz);
        if (image.empty()) TEST_DATA_MISSING();
        emptyDrive();
        Screen s = run(image, onVolume + unerase);
        EXPECT_TRUE(shows(s, "Logical drive C:")) << s.all();
        std::string count = std::to_string(c.files.size());
        EXPECT_TRUE(shows(s, "Copied/restored " + count + " of " + count + ".")) << s.all();
        expectRestored(image, c.files, "DRIVE_C/");
    }
}

// The Windows Server 2003 disk's deleted records (Cyrillic long names, DOS
// names Windows made): those whose clusters $Bitmap still marks free come
// back with icat's bytes, under their DOS names on a drive without long
// names and under their Cyrillic ones on a drive with them; those whose
// clusters a live file took are counted, asked about, listed, and not
// written.
TEST_F(UneraseImages, WindowsServerDiskGivesBackWhatIsNotOverwritten) {
    SKIP_WITHOUT_TEST_DATA();
    driveOptions = ",short";
    std::string image = use(archiveImage("dfir_ntfs/vss_2003.tgz", "vss_2003.raw"));
    if (image.empty()) TEST_DATA_MISSING();

    std::set<unsigned> deleted;
    for (const testing_support::FlsEntry& folder : testing_support::flsFolders(image, volumeStart))
        for (const testing_support::FlsEntry& e : testing_support::flsFolder(image, folder.record, volumeStart))
            if (e.deleted && e.record != 0) deleted.insert(e.record);
    ASSERT_FALSE(deleted.empty());

    std::string mft = fixtures::readMft(image, volumeStart);
    std::vector<Expected> restorable, restorableLong;
    struct Overwritten {
        std::string dosName;
        unsigned percentFree;
    };
    std::vector<Overwritten> overwritten;
    for (unsigned record : deleted) {
        SCOPED_TRACE(record);
        std::string dosName, longName;
        for (const fixtures::MftFileName& n : fixtures::parseMftRecord(mft, record).names) {
            if (n.nameSpace != 2) longName = n.name;
            if (n.nameSpace != 2 && n.nameSpace != 3) continue;
            ASSERT_EQ(n.parent, 5u) << "only the root holds deleted files on this disk";
            dosName = n.name;
        }
        ASSERT_FALSE(dosName.empty());
        std::vector<uint64_t> clusters = testing_support::dataClusters(image, record, volumeStart);
        unsigned freeClusters = 0;
        for (uint64_t cluster : clusters) freeClusters += !testing_support::clusterAllocated(image, cluster, volumeStart);
        if (freeClusters == clusters.size()) {
            std::string bytes = commandOutput("icat -f ntfs -o " + std::to_string(volumeStart) + " '" + image + "' " +
                                              std::to_string(record) + " 2>/dev/null | md5sum");
            restorable.push_back({record, dosName, bytes.substr(0, 32)});
            restorableLong.push_back({record, longName, bytes.substr(0, 32)});
        } else {
            overwritten.push_back({dosName, unsigned(freeClusters * 100 / clusters.size())});
        }
    }

    // Each overwritten file asks whether to go on.
    const std::string keys = onVolume + unerase + std::string(overwritten.size(), 'y');
    Screen summary = run(image, keys);
    EXPECT_TRUE(shows(summary, "Logical drive C:")) << summary.all();
    EXPECT_TRUE(shows(summary, "Copied/restored " + std::to_string(restorable.size()) + " of " +
                                   std::to_string(deleted.size()) + "."))
        << summary.all();
    expectRestored(image, restorable, "DRIVE_C/");
    driveOptions = "";
    emptyDrive();
    run(image, keys);
    expectRestored(image, restorableLong, "DRIVE_C/");
    driveOptions = ",short";

    if (overwritten.empty()) return;
    emptyDrive();
    Screen pane = run(image, keys + "{Enter}");
    EXPECT_TRUE(shows(pane, "Not restored")) << pane.all();
    EXPECT_TRUE(shows(pane, " " + std::to_string(overwritten.size()) +
                                (overwritten.size() == 1 ? " entry" : " entries") + " could not be written:"))
        << pane.all();
    for (const Overwritten& o : overwritten) {
        std::string line;
        for (const std::string& row : pane.text)
            if (row.find("W:\\DRIVE_C\\" + o.dosName + " ") != std::string::npos) line = row;
        EXPECT_NE(line.find("Overwritten, " + std::to_string(o.percentFree) + "% free"), std::string::npos)
            << o.dosName << "\n" << pane.all();
    }
}
