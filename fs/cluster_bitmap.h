// $Bitmap: one bit for each cluster of an NTFS volume, set while a file
// holds the cluster. NTFS clears a deleted file's bits at once; once
// another file takes the clusters, their bits are set again and the
// deleted file's bytes are gone. The bitmap of a large volume is large
// (32 MiB for 1 TiB in 4 KiB clusters), so it is read a sector at a time
// as questions need it, and the sectors read are kept, a bounded number,
// for the volume object.
#pragma once

#include <cstdint>

#include "disk/sector_source.h"
#include "fs/run_list.h"

class ClusterBitmap {
public:
    // Sectors of the bitmap kept at once (4096 clusters each).
    static constexpr uint16_t keptSectors = 256;

    // Over the bitmap stream's `runs` (taken over), `bytes` long, or over
    // its resident value (copied), for a volume of `clusters` clusters.
    ClusterBitmap(SectorSource* source, RunList* runs, uint64_t bytes, uint64_t clusters);
    ClusterBitmap(const uint8_t* resident, uint32_t bytes, uint64_t clusters);
    ~ClusterBitmap();
    ClusterBitmap(const ClusterBitmap&) = delete;
    ClusterBitmap& operator=(const ClusterBitmap&) = delete;

    // False when memory for the kept sectors was short: nothing can be told.
    bool usable() const { return slots != nullptr; }

    // Of the `count` clusters from `first`: how many the bitmap marks free,
    // and how many it cannot tell of (past its end or the volume's, or in a
    // sector that does not read).
    void tally(uint64_t first, uint64_t count, uint64_t& freeClusters, uint64_t& unknownClusters);

private:
    struct Slot {
        uint64_t sector;  // stream sector held, noSlot for none
        bool readable;
        uint8_t bits[512];
    };
    static constexpr uint64_t noSlot = ~uint64_t(0);

    // The 512 bytes of stream sector `index`, null when they do not read.
    const uint8_t* sectorBits(uint64_t index);

    SectorSource* source;
    RunList* runs;
    uint8_t* resident;
    uint64_t bytes;
    uint64_t clusters;
    Slot* slots;
};
