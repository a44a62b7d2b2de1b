// What is left on the disk of a deleted file's data: NTFS frees a deleted
// file's clusters in $Bitmap, and once another file takes them the bytes
// there are that file's.
#pragma once

#include <cstdint>

struct DataLeft {
    enum State : uint8_t {
        resident,  // in the record itself, which no other file can take while it is the file's
        clusters,  // on clusters, freeClusters of clusterCount still free
        damaged,   // runs that cannot be the file's: outside the volume, over the MFT or over each
                   // other, or too few for its size
    };
    State state = damaged;
    uint64_t clusterCount = 0;
    uint64_t freeClusters = 0;
    // Clusters the bitmap cannot tell of (none read, past its end, a
    // sector that does not read).
    uint64_t unknownClusters = 0;

    // Every byte is there as the file left it.
    bool whole() const { return state == resident || (state == clusters && freeClusters == clusterCount); }
    // Nothing is known to be taken, but not everything is known to be free.
    bool unknown() const {
        return state == clusters && unknownClusters > 0 && freeClusters + unknownClusters == clusterCount;
    }
    // The share of the clusters still free, rounded down (100 for none).
    uint8_t percent() const {
        if (clusterCount == 0) return 100;
        return uint8_t(freeClusters >= clusterCount ? 100 : freeClusters * 100 / clusterCount);
    }
};
