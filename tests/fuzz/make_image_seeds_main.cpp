// The seeds of the disk-image fuzz targets (fuzz_disk_image.cpp): small
// disks converted by the formats' own tools, each conversion's files put
// into one input, the file --disk is given first.
//   image-fuzz-seeds FOLDER    writes FOLDER/<kind>/<name> for the kinds
//                              ewf, vhd, vmdk, qcow and split
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fixtures/disk_builder.h"
#include "fixtures/image_cache.h"
#include "fixtures/image_conversions.h"
#include "fixtures/tool_runner.h"

namespace {

namespace stdfs = std::filesystem;

constexpr size_t maxSeedBytes = 6u << 20;

// A disk of one FAT12 partition, and a partition image of an NTFS volume:
// small, so that a fuzzer runs its inputs quickly.
const char fatDisk[] = R"(disk 1M name=fuzz-image-fat
primary start=63 fs=fat12
)";
const char ntfsDisk[] = R"(disk 3M name=fuzz-image-ntfs
primary start=63 fs=ntfs
  file /A.TXT size=2000
)";

std::string bytesOf(const stdfs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void putFile(std::string& input, const std::string& name, const std::string& bytes) {
    input += char(name.size());
    input += name;
    for (int i = 0; i < 4; ++i) input += char((bytes.size() >> (8 * i)) & 0xFF);
    input += bytes;
}

// The conversion's folder as one input, its image first.
std::string inputOf(const std::string& image) {
    std::string input;
    putFile(input, stdfs::path(image).filename().string(), bytesOf(image));
    for (const auto& e : stdfs::directory_iterator(stdfs::path(image).parent_path())) {
        std::string name = e.path().filename().string();
        if (e.path() == stdfs::path(image) || name == ".done") continue;
        putFile(input, name, bytesOf(e.path()));
    }
    return input;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    try {
        const std::string out = argv[1];
        const std::string fat = fixtures::buildDisk(fatDisk);
        // The NTFS volume alone: a partition image, kept in the cache as
        // the conversions made of it are.
        const std::string ntfsWhole = fixtures::buildDisk(ntfsDisk);
        const std::string ntfs = fixtures::cachedFile("fuzz-image-volume", ntfsWhole, "img", [&](const std::string& temp) {
            std::ofstream(temp, std::ios::binary) << bytesOf(ntfsWhole).substr(63 * 512);
        });
        int made = 0;
        for (const std::string& conversion : fixtures::allConversions()) {
            if (!fixtures::missingTools(conversion).empty()) continue;
            const std::string kind = conversion.substr(0, conversion.find_first_of("-2"));
            const std::string folder = kind == "e01"    ? "ewf"
                                       : kind == "vhdx" ? "vhd"
                                       : kind == "qcow" ? "qcow"
                                                        : kind;
            stdfs::create_directories(out + "/" + folder);
            for (const std::string& raw : {fat, ntfs}) {
                std::string input = inputOf(fixtures::convertedImage(raw, conversion));
                // Larger inputs (a VHDX of these disks is 16 MiB, nearly
                // all zeros) would slow the fuzzer to a crawl.
                if (input.size() > maxSeedBytes) continue;
                std::ofstream(out + "/" + folder + "/" + conversion + "-" + stdfs::path(raw).stem().string(),
                              std::ios::binary)
                    << input;
                ++made;
            }
        }
        std::printf("%d seeds in %s\n", made, out.c_str());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
