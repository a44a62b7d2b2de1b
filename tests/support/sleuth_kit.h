// The Sleuth Kit as the independent reader of NTFS volumes that the tests
// compare the program with.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace testing_support {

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
// The bytes of a record's data; "" when icat fails.
std::string icat(const std::string& image, unsigned record, uint64_t start = 0);

}  // namespace testing_support
