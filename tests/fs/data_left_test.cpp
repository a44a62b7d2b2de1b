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

using namespace fs_testing;

namespace {

// Whether each cluster of the volume is allocated, as blkls reads $Bitmap.
std::vector<bool> allocation(const std::string& image, uint64_t start) {
    std::vector<bool> allocated;
    std::istringstream lines(commandOutput("blkls -e -l -o " + std::to_string(start) + " '" + image + "' 2>/dev/null"));
    for (std::string line; std::getline(lines, line);) {
        size_t bar = line.find('|');
        if (bar == std::string::npos || line.empty() || !isdigit(static_cast<unsigned char>(line[0]))) continue;
        uint64_t cluster = std::stoull(line);
        if (allocated.size() <= cluster) allocated.resize(cluster + 1);
        allocated[cluster] = line.substr(bar + 1) == "a";
    }
    return allocated;
}

// The clusters istat lists for the record's unnamed $DATA; none for
// resident data.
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
        for (uint64_t c; numbers >> c;) clusters.push_back(c);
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

// Every deleted file of the volume: its figures are istat's clusters
// looked up in blkls's allocation. Answers how many files were compared.
int compareWithSleuthKit(const std::string& image, uint64_t start) {
    std::vector<bool> allocated = allocation(image, start);
    EXPECT_FALSE(allocated.empty());
    FileSource source(image, start * 512);
    NtfsVolume volume(&source, nullptr);
    EXPECT_EQ(volume.isValid(), 1);
    int compared = 0;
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
        ++compared;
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
        EXPECT_GE(compareWithSleuthKit(image, 0), i.deleted) << i.xz;
    }
    std::string vss = windowsArchiveImage("dfir_ntfs/vss_2003.tgz", "vss_2003.raw");
    if (vss.empty()) TEST_DATA_MISSING();
    EXPECT_GE(compareWithSleuthKit(vss, 63), 30);
}
