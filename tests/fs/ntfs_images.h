// Real NTFS volumes for the tests: images Windows wrote (unpacked from the
// shared test data into the build folder) and volumes mkntfs makes.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "test_data.h"

namespace fs_testing {

// The unpacked image, or "" when the shared test data is not there.
std::string windowsImage(const std::string& relativeXz);

// A fresh volume made by mkntfs in `dir`; "" when mkntfs is missing.
std::string makeNtfsVolume(const std::string& dir, const std::string& name, int megabytes);

// Copies a host file into the volume with ntfscp; false on failure.
bool copyIntoVolume(const std::string& image, const std::string& hostFile, const std::string& volumePath);

// The Sleuth Kit's view of a folder: every record fls lists in it.
struct FlsEntry {
    unsigned record;
    bool folder;
    bool deleted;
    bool reallocated;
    std::string name;
};
// `start`: the sector where the volume begins in the image.
std::vector<FlsEntry> flsFolder(const std::string& image, unsigned folder, uint64_t start = 0);
// Every folder of the volume (recursively), the root included.
std::vector<FlsEntry> flsFolders(const std::string& image, uint64_t start = 0);
std::string icat(const std::string& image, unsigned record, uint64_t start = 0);

}  // namespace fs_testing
