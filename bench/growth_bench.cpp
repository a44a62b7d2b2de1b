// How the figures that rest on a pass over every MFT record grow with the
// records, measured so that the machine's swings fall on both sizes alike.
//
// large_volume_bench times each size in processes of its own, minutes
// apart, and compares the best of each: on a machine whose speed swings
// by a third from one second to the next, that growth lands either side
// of the records' for work that grows exactly as they do. Here both
// volumes are disks of one machine in one process, and each figure is
// timed as pairs, the small volume and the large one straight after each
// other (which goes first alternates). Each pair gives a growth; their
// median is the figure's growth at one moment of the machine, and the
// quartiles show how far single pairs stray.
//
//   first    a fresh volume object (nothing kept of the partition) opened
//            and its root listed page by page: the first pass
//   further  /BULK/D0000 listed again in the same browse
//   walk     walkTree of the root with a visitor that copies nothing
//   search   scanVolume with a visitor that matches nothing, on a fresh
//            volume object of a partition whose first pass is kept
//
//   growth_bench [--files SMALL,LARGE] [--pairs N]
#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "bench_support.h"
#include "fixtures/large_mft_disk.h"
#include "fs/mft_summary.h"
#include "fs/name_conversion.h"
#include "fs/ntfs_volume.h"
#include "shell/startup.h"
#include "tools/disk_machine.h"

using namespace bench;

namespace {

struct Growth {
    double bestSmall = 1e30, bestLarge = 1e30;
    std::vector<double> pairs;
};

// `pairs` pairs of one figure, `time(v)` timing it on volume v (0 small,
// 1 large).
Growth paired(int pairs, const std::function<double(int)>& time) {
    Growth g;
    time(0);
    time(1);
    for (int i = 0; i < pairs; ++i) {
        double small, large;
        if (i % 2) {
            large = time(1);
            small = time(0);
        } else {
            small = time(0);
            large = time(1);
        }
        g.bestSmall = std::min(g.bestSmall, small);
        g.bestLarge = std::min(g.bestLarge, large);
        g.pairs.push_back(large / small);
    }
    std::sort(g.pairs.begin(), g.pairs.end());
    return g;
}

void report(const char* what, const Growth& g, double records) {
    const size_t n = g.pairs.size();
    const double median = n % 2 ? g.pairs[n / 2] : (g.pairs[n / 2 - 1] + g.pairs[n / 2]) / 2;
    std::printf("  %-8s %8.1f %8.1f ms   best x%.2f   pairs: median x%.2f%s  quartiles x%.2f to x%.2f\n", what,
                g.bestSmall * 1e3, g.bestLarge * 1e3, g.bestLarge / g.bestSmall, median, median <= records ? " " : "!",
                g.pairs[n / 4], g.pairs[(3 * n) / 4]);
}

}  // namespace

int main(int argc, char** argv) {
    std::string sizes = "100000,300000";
    int pairs = 25;
    if (!readOptions(argc, argv, {pathOption("--files", sizes), countOption("--pairs", pairs)})) return 2;
    std::vector<uint32_t> counts;
    if (!numberList(sizes, counts) || counts.size() != 2 || !counts[0] || !counts[1]) {
        std::fprintf(stderr, "--files takes two sizes: SMALL,LARGE\n");
        return 2;
    }
    std::string images[2];
    for (int v = 0; v < 2; ++v) {
        images[v] = builtImage([&] { return fixtures::buildLargeMftDisk(counts[v]); });
        if (images[v].empty()) return 2;
    }
    std::string error;
    if (!machine::mapDosDrive('A', QUARRIK_BINARY_DIR, error) ||
        !machine::openDiskImages({{0x80, images[0]}, {0x81, images[1]}}, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 2;
    }
    // The partition of each disk, in disk order.
    const std::vector<const DriveEntry*> partitions = machine::ntfsPartitions();
    if (partitions.size() != 2) {
        std::fprintf(stderr, "each image needs an NTFS primary partition\n");
        return 2;
    }
    const uint8_t letters[2] = {partitions[0]->index, partitions[1]->index};
    openUnicodeTable();

    const Growth first = paired(pairs, [&](int v) {
        return meanOf([] { dropIdleMftSummaries(); },
                      [&] {
                          LetterVolume fresh(letters[v]);
                          listAll(fresh.volume, NtfsVolume::rootRecord);
                      });
    });
    // Each partition's first pass stays kept while its browse lives.
    LetterVolume small(letters[0]), large(letters[1]);
    LetterVolume* browse[2] = {&small, &large};
    uint32_t folders[2] = {};
    double records[2] = {};
    for (int v = 0; v < 2; ++v) {
        NtfsVolume& volume = browse[v]->volume;
        listAll(volume, NtfsVolume::rootRecord);
        uint32_t bulk = recordIn(volume, NtfsVolume::rootRecord, "BULK");
        folders[v] = bulk ? recordIn(volume, bulk, "D0000") : 0;
        if (!folders[v]) {
            std::fprintf(stderr, "%s: no /BULK/D0000\n", images[v].c_str());
            return 2;
        }
        records[v] = volume.recordCount;
    }
    const Growth further = paired(pairs, [&](int v) {
        return meanOf([] {}, [&] { listAll(browse[v]->volume, folders[v]); });
    });
    const Growth walk = paired(pairs, [&](int v) {
        return meanOf([] {}, [&] { browse[v]->volume.walkTree(0, noCopy); });
    });
    const Growth search = paired(pairs, [&](int v) {
        return meanOf([] {},
                      [&] {
                          LetterVolume again(letters[v]);
                          again.volume.scanVolume(matchNothing);
                      });
    });

    const double grown = records[1] / records[0];
    std::printf("%u and %u files (%.0f and %.0f MFT records, x%.2f): %d pairs, each time the mean of runs in a row "
                "that fill %.0f ms\n",
                counts[0], counts[1], records[0], records[1], grown, pairs, sampleSeconds * 1e3);
    report("first", first, grown);
    report("further", further, grown);
    report("walk", walk, grown);
    report("search", search, grown);
    return 0;
}
