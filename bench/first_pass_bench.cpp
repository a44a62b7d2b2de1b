// The two figures of a large volume that rest on one read of every MFT
// record, alone and repeated, so that a profiler sees nothing else:
//
//   first   a fresh volume object (nothing kept of the partition) opened
//           and its root listed page by page: the first pass
//   search  scanVolume with a visitor that matches nothing, on a fresh
//           volume object of a partition whose first pass is kept
//
//   first_pass_bench [--files N] [--runs N] [--only first|search]
#include <cstdio>
#include <string>

#include "bench_support.h"
#include "fixtures/large_mft_disk.h"
#include "fs/mft_summary.h"
#include "fs/name_conversion.h"
#include "fs/ntfs_volume.h"
#include "shell/startup.h"

using namespace bench;

int main(int argc, char** argv) {
    uint32_t files = 100000;
    int runs = 5;
    std::string only;
    if (!readOptions(argc, argv,
                     {numberOption("--files", files), countOption("--runs", runs), pathOption("--only", only)}))
        return 2;
    std::string image = builtImage([&] { return fixtures::buildLargeMftDisk(files); });
    if (image.empty()) return 2;
    const DriveEntry* row = startMachine(image, 'A', QUARRIK_BINARY_DIR);
    if (!row) return 2;
    const uint8_t letter = row->index;
    openUnicodeTable();

    if (only.empty() || only == "first") {
        double first = bestOf(
            runs, [] { dropIdleMftSummaries(); },
            [&] {
                LetterVolume fresh(letter);
                listAll(fresh.volume, NtfsVolume::rootRecord);
            });
        printTime("first listing of the root", first);
    }
    if (only.empty() || only == "search") {
        LetterVolume browse(letter);
        listAll(browse.volume, NtfsVolume::rootRecord);
        double search = bestOf(runs, [&] {
            LetterVolume again(letter);
            again.volume.scanVolume(matchNothing);
        });
        printTime("search matching nothing", search);
    }
    return 0;
}
