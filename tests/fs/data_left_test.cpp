// What is left of deleted files, against The Sleuth Kit: for every deleted
// file, the clusters istat gives its data and the allocation blkls reads
// from $Bitmap; the share still free is the figure the volume answers.
#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "fixtures/disk_builder.h"
#include "fs/ntfs_volume.h"
#include "image_source.h"
#include "ntfs_images.h"
#include "unerase_volumes.h"

using namespace fs_testing;

namespace {

// The clusters istat lists for the record's unnamed $DATA, holes left out
// (istat lists a hole's clusters as 0, the boot sector's, which no file's
// data lies in); none for resident data.
std::vector<uint64_t> dataClusters(const std::string& image, uint64_t start, unsigned record, bool& resident) {
    std::istringstream lines(
        commandOutput("istat -o " + std::to_string(start) + " '" + image + "' " + std::to_string(record) + " 2>/dev/null"));
    std::vector<uint64_t> clusters;
    bool inData = false;
    resident = false;
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("Type: ", 0) == 0) {
            inData = line.rfind("Type: $DATA (", 0) == 0 && line.find("Name: N/A") != std::string::npos;
            if (inData && line.find("Non-Resident") == std::string::npos) resident = true;
            continue;
        }
        if (!inData) continue;
        std::istringstream numbers(line);
        for (uint64_t c; numbers >> c;)
            if (c != 0) clusters.push_back(c);
    }
    return clusters;
}

struct DeletedFile {
    unsigned record;
    std::string path;
};

// Deleted files as fls -r -p lists them (not reallocated, not a stream).
std::vector<DeletedFile> deletedFiles(const std::string& image, uint64_t start) {
    std::vector<DeletedFile> files;
    std::istringstream lines(commandOutput("fls -r -p -o " + std::to_string(start) + " '" + image + "' 2>/dev/null"));
    for (std::string line; std::getline(lines, line);) {
        size_t tab = line.find('\t');
        if (tab == std::string::npos || line.size() < 6 || line[2] != 'r' || line.compare(4, 2, "* ") != 0) continue;
        std::string head = line.substr(6, tab - 6);
        std::string path = line.substr(tab + 1);
        if (head.find("realloc") != std::string::npos || path.find(':') != std::string::npos) continue;
        unsigned record = unsigned(std::stoul(head));
        if (record >= 12) files.push_back({record, path});
    }
    return files;
}

struct Compared {
    std::string path;
    DataLeft left;
};

// Every deleted file of the volume: its figures are istat's clusters
// looked up in blkls's allocation. Answers the files compared, with the
// figures the volume gave them.
std::vector<Compared> compareWithSleuthKit(const std::string& image, uint64_t start) {
    std::vector<bool> allocated = testing_support::clusterAllocation(image, start);
    EXPECT_FALSE(allocated.empty());
    FileSource source(image, start * 512);
    NtfsVolume volume(&source, nullptr);
    EXPECT_EQ(volume.isValid(), 1);
    std::vector<Compared> compared;
    for (const DeletedFile& f : deletedFiles(image, start)) {
        if (!volume.openFile(f.record)) continue;  // unnamed in its folder: never listed
        DataLeft left = volume.dataLeft();
        volume.closeFile();
        bool resident = false;
        std::vector<uint64_t> clusters = dataClusters(image, start, f.record, resident);
        uint64_t freeCount = 0;
        for (uint64_t c : clusters) freeCount += c < allocated.size() && !allocated[c];
        if (resident) {
            EXPECT_EQ(left.state, DataLeft::resident) << f.path;
        } else {
            EXPECT_EQ(left.state, DataLeft::clusters) << f.path;
            EXPECT_EQ(left.clusterCount, clusters.size()) << f.path;
            EXPECT_EQ(left.freeClusters, freeCount) << f.path;
            EXPECT_EQ(left.unknownClusters, 0u) << f.path;
        }
        compared.push_back({f.path, left});
    }
    return compared;
}

}  // namespace

TEST(DataLeft, DeletedFilesOfWindowsVolumesAsTheSleuthKitSeesThem) {
    if (!toolExists("blkls")) GTEST_SKIP() << "The Sleuth Kit is not installed";
    struct Image {
        const char* xz;
        int deleted;  // at least
    };
    for (const Image& i : {Image{"dftt/7-ntfs-undel.dd.xz", 7}, Image{"dftt/8-jpeg-search.dd.xz", 2}}) {
        std::string image = windowsImage(i.xz);
        if (image.empty()) TEST_DATA_MISSING();
        EXPECT_GE(compareWithSleuthKit(image, 0).size(), size_t(i.deleted)) << i.xz;
    }
    std::string vss = windowsArchiveImage("dfir_ntfs/vss_2003.tgz", "vss_2003.raw");
    if (vss.empty()) TEST_DATA_MISSING();
    EXPECT_GE(compareWithSleuthKit(vss, 63).size(), 30u);
}

// The volumes the unerase tests give files back from: every deleted file
// there, the orphans too, as The Sleuth Kit sees it; among them files whose
// clusters other files took, all or some, and sparse and compressed files,
// whose holes hold no clusters.
TEST(DataLeft, DeletedFilesOfBuiltVolumesAsTheSleuthKitSeesThem) {
    if (!toolExists("blkls")) GTEST_SKIP() << "The Sleuth Kit is not installed";
    constexpr uint64_t start = 2048;
    const std::string filesImage = fixtures::buildDisk(testing_support::unereaseFilesDisk);
    std::vector<Compared> files;
    for (const std::string& image : {filesImage, fixtures::buildDisk(testing_support::unereaseOrphansDisk)}) {
        std::vector<Compared> compared = compareWithSleuthKit(image, start);
        EXPECT_GE(compared.size(), 4u) << image;
        // Records ntfs-3g keeps unused stand in $OrphanFiles without a name;
        // every other deleted file must have been compared.
        for (const DeletedFile& f : deletedFiles(image, start)) {
            if (f.path.rfind("$OrphanFiles/OrphanFile-", 0) == 0) continue;
            bool found = false;
            for (const Compared& c : compared) found = found || c.path == f.path;
            EXPECT_TRUE(found) << f.path << " was not opened";
        }
        if (image == filesImage) files = compared;
    }

    // The figures the comparison must have met on the files volume, as its
    // description makes them (clusters of 4 KiB).
    auto figures = [&](const std::string& path) {
        for (const Compared& c : files)
            if (c.path == path) return c.left;
        ADD_FAILURE() << path << " was not compared";
        return DataLeft{};
    };
    struct Case {
        const char* path;
        DataLeft::State state;
        uint64_t clusters, free;
    } cases[] = {
        {"WHOLE.BIN", DataLeft::clusters, 8, 0},      // all taken
        {"PART.BIN", DataLeft::clusters, 8, 3},       // 5 of 8 taken
        {"THIRD.BIN", DataLeft::clusters, 3, 2},      // 1 of 3 taken
        {"MIXED/HIT.BIN", DataLeft::clusters, 8, 3},  // in a deleted folder
        {"SPLIT.BIN", DataLeft::clusters, 5, 3},      // 2 of its 5 pieces taken
        {"HOLEY.BIN", DataLeft::clusters, 2, 2},      // 1 MiB, its first and last 4 KiB written
        {"SPARSE2.BIN", DataLeft::clusters, 2, 1},    // the same, one of the two taken
        {"SMALL.TXT", DataLeft::resident, 0, 0},
    };
    for (const Case& c : cases) {
        DataLeft left = figures(c.path);
        EXPECT_EQ(int(left.state), int(c.state)) << c.path;
        EXPECT_EQ(left.clusterCount, c.clusters) << c.path;
        EXPECT_EQ(left.freeClusters, c.free) << c.path;
    }
    // Compressed: fewer clusters than the size takes, all of them free;
    // the large one's runs lie in extension records.
    for (const auto& [path, sizeClusters] : {std::pair{"PACKED.TXT", 100u}, std::pair{"HUGE.TXT", 4096u}}) {
        DataLeft left = figures(path);
        EXPECT_EQ(int(left.state), int(DataLeft::clusters)) << path;
        EXPECT_LT(left.clusterCount, sizeClusters) << path;
        EXPECT_GT(left.clusterCount, 0u) << path;
        EXPECT_EQ(left.freeClusters, left.clusterCount) << path;
    }
}
