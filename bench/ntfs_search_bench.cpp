// How long a whole-volume search takes through the program's own path,
// beside The Sleuth Kit walking the same volume in the same run:
//
//   scan        NtfsVolume::scanVolume with the search's mask test as its
//               visitor, for a mask that matches nothing, on a volume
//               opened through the partition's LetterSource (interrupt 13h
//               of the BIOS disk path), Unicode.dat open;
//   search      the same on a freshly opened volume, as every Ctrl+F does
//               it: the pass that gathers the taken 8.3 names, then the scan;
//   read again  the scan with no folder path remembered: each entry's
//               ancestors read again, record by record;
//   fls         fls -r -p -o START IMAGE: every entry with its full path.
//
// Times are the best of --runs runs after one warm-up run of each.
//
//   ntfs_search_bench [--files N] [--runs N] [--image PATH]
#include <cstdio>
#include <string>
#include <vector>

#include "bench_support.h"
#include "browser/folder_browser.h"
#include "browser/search.h"
#include "disk/partitions.h"
#include "fixtures/large_mft_disk.h"
#include "fs/folder_path_memo.h"
#include "fs/name_conversion.h"
#include "fs/ntfs_volume.h"
#include "shell/startup.h"

using namespace bench;

namespace {

// The search's visitor without its windows: the mask test of every entry.
// The mask is taken apart once, as the search takes it.
uint32_t entries = 0;
uint32_t matches = 0;
const SearchMask* mask = nullptr;
uint16_t maskOnly(uint16_t, uint16_t, uint32_t, uint16_t, uint64_t, uint16_t, uint16_t, String name, String) {
    ++entries;
    if (mask->matches(name)) ++matches;
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    uint32_t files = 100000;
    int runs = 3;
    std::string image;
    if (!readOptions(argc, argv,
                     {numberOption("--files", files), countOption("--runs", runs), pathOption("--image", image)}))
        return 2;
    if (image.empty()) image = builtImage([&] { return fixtures::buildLargeMftDisk(files); });
    if (image.empty()) return 2;
    const DriveEntry* row = startMachine(image, 'A', QUARRIK_BINARY_DIR);
    if (!row) return 2;
    const uint8_t letter = row->index;
    openUnicodeTable();
    lastSearchMask = "NOTHING.XYZ";
    const SearchMask compiled(lastSearchMask);
    mask = &compiled;

    LetterVolume opened(letter);
    if (!opened.volume.isValid()) {
        std::fprintf(stderr, "%s: the NTFS volume does not open\n", image.c_str());
        return 2;
    }
    entries = matches = 0;
    opened.volume.scanVolume(maskOnly);
    std::printf("image %s\n%u MFT records; the scan visits %u entries, %u match %s; Unicode.dat %s\n",
                image.c_str(), opened.volume.recordCount, entries, matches, lastSearchMask.text(),
                unicodeHandle ? "open" : "missing");

    std::printf("best of %d runs:\n", runs);
    double scan = bestOf(runs, [&] { opened.volume.scanVolume(maskOnly); });
    double search = bestOf(runs, [&] {
        LetterVolume fresh(letter);
        fresh.volume.scanVolume(maskOnly);
    });
    uint32_t limit = folderPathMemoLimit;
    folderPathMemoLimit = 0;
    double readAgain = bestOf(runs, [&] { opened.volume.scanVolume(maskOnly); });
    folderPathMemoLimit = limit;
    const std::vector<std::string> flsArgs = flsCommand(image, row->start, {"-r", "-p"});
    bool flsFailed = false;
    double fls = bestOf(runs, [&] { flsFailed |= !runTool(flsArgs); });
    printTime("scan (scanVolume)", scan, "one read of every record, folders once");
    printTime("search (open + gather + scan)", search, "what Ctrl+F costs");
    printTime("scan, ancestors read again", readAgain, "every entry's folders read again");
    printTime("fls -r -p -o START IMAGE", fls);
    std::printf("  scan / fls = %.2f   search / fls = %.2f   read again / scan = %.2f\n", scan / fls, search / fls,
                readAgain / scan);
    if (flsFailed) std::printf("  (fls failed: its time means nothing)\n");
    return 0;
}
