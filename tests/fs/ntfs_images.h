// Real NTFS volumes for the tests: images Windows wrote (unpacked from the
// shared test data into the build folder) and volumes mkntfs makes.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "support/sleuth_kit.h"
#include "test_data.h"

namespace fs_testing {

// The unpacked image, or "" when the shared test data is not there.
std::string windowsImage(const std::string& relativeXz);
// The image `member` of a .tgz of the shared test data, unpacked as a
// sparse file (the archives hold disks of up to 128 GiB, mostly holes).
std::string windowsArchiveImage(const std::string& relativeTgz, const std::string& member);

// A fresh volume made by mkntfs in `dir`; "" when mkntfs is missing.
std::string makeNtfsVolume(const std::string& dir, const std::string& name, int megabytes);

// Copies a host file into the volume with ntfscp; false on failure.
bool copyIntoVolume(const std::string& image, const std::string& hostFile, const std::string& volumePath);

// What The Sleuth Kit reads from them, under the names these tests use.
using testing_support::FlsEntry;
using testing_support::flsFolder;
using testing_support::flsFolders;
using testing_support::flsOrphans;
using testing_support::icat;

}  // namespace fs_testing
