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
    // False for a "-/r" line: an entry fls found no type for in its folder
    // (a name it cut, beside the whole one).
    bool typed = true;
};
// `start`: the sector where the volume begins in the image.
std::vector<FlsEntry> flsFolder(const std::string& image, unsigned folder, uint64_t start = 0);
// Every folder of the volume (recursively), the root included.
std::vector<FlsEntry> flsFolders(const std::string& image, uint64_t start = 0);
// Every entry fls -r -p lists, deleted and orphaned ones included, each
// named by its path from the root ("$OrphanFiles/NAME" for an orphan).
std::vector<FlsEntry> flsTree(const std::string& image, uint64_t start = 0);
// The Sleuth Kit's $OrphanFiles: the number fls gives that virtual folder
// (0 when it lists none), and the entries it holds that have names.
unsigned flsOrphanFolder(const std::string& image, uint64_t start = 0);
std::vector<FlsEntry> flsOrphans(const std::string& image, uint64_t start = 0);
// The bytes of a record's data; "" when icat fails.
std::string icat(const std::string& image, unsigned record, uint64_t start = 0);

// What a deleted file's data still has: the clusters of a record's unnamed
// $DATA in run order as istat reads them from the record, a deleted one's
// too (0 for a cluster of a hole); whether $Bitmap marks a cluster in use
// (blkstat); and every record whose run list holds it (ifind -a -d),
// deleted ones included.
std::vector<uint64_t> dataClusters(const std::string& image, unsigned record, uint64_t start = 0);
bool clusterAllocated(const std::string& image, uint64_t cluster, uint64_t start = 0);
// The whole of $Bitmap at once, as blkls reads it: whether each cluster of
// the volume is in use (one call, where clusterAllocated makes one a cluster).
std::vector<bool> clusterAllocation(const std::string& image, uint64_t start = 0);
std::vector<unsigned> clusterOwners(const std::string& image, uint64_t cluster, uint64_t start = 0);

}  // namespace testing_support
