// What browsing, walking and searching a volume of many MFT records costs
// once the first pass has been made, beside the tools that do the same
// job on the same image, at several volume sizes in one run:
//
//   first listing   a fresh volume object (nothing kept of the partition)
//                   opened and its root listed page by page;   fls -o START
//   further listing /BULK/D0000 listed again in the same browse;  ntfsls
//                   -a -F of that folder on the partition alone
//   tree walk       walkTree of the root with a visitor that copies
//                   nothing, in the same browse;                tsk_recover -a
//   search          scanVolume with a mask that matches nothing, on a new
//                   volume object of the browsed partition;     fls -r -p
//
// With several --files sizes the benchmark runs itself once per size and
// prints each figure beside its peer, and the growth from one size to the
// next.
//
//   large_volume_bench [--files N[,N...]] [--runs N]
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "bench_support.h"
#include "fixtures/large_mft_disk.h"
#include "fs/mft_summary.h"
#include "fs/name_conversion.h"
#include "fs/ntfs_volume.h"
#include "shell/startup.h"

using namespace bench;

namespace {

void listAll(NtfsVolume& volume, uint32_t folder) {
    for (uint16_t page = 0; volume.listFolder(folder, page) == listingMore; ++page) {
    }
}

// The record of the entry named `name` in `folder`, 0 when there is none.
uint32_t recordIn(NtfsVolume& volume, uint32_t folder, const char* name) {
    for (uint16_t page = 0;; ++page) {
        uint8_t answer = volume.listFolder(folder, page);
        for (uint16_t i = 0; i < volume.itemCountValue(); ++i)
            if (volume.itemLongName(i).equals(name)) return volume.itemRecord(i);
        if (answer != listingMore) return 0;
    }
}

uint16_t noCopy(uint16_t, uint32_t, uint32_t, uint16_t, uint16_t, String) { return 1; }
uint16_t noMatch(uint16_t, uint16_t, uint32_t, uint16_t, uint32_t, uint16_t, uint16_t, String name, String) {
    return name.equals("no such file.none") ? 0 : 1;
}

// The figures of one size, as "name seconds" lines.
int measure(uint32_t files, int runs) {
    std::string image = builtImage([&] { return fixtures::buildLargeMftDisk(files); });
    if (image.empty()) return 2;
    const DriveEntry* row = startMachine(image, 'A', QUARRIK_BINARY_DIR);
    if (!row) return 2;
    const uint8_t letter = row->index;
    const uint32_t start = row->start;
    openUnicodeTable();

    // ntfsls reads a partition, not a disk.
    std::string partition = image + ".partition";
    if (access(partition.c_str(), R_OK) != 0) {
        std::string command = "dd if='" + image + "' of='" + partition + "' bs=512 skip=" + std::to_string(start) +
                              " status=none";
        if (std::system(command.c_str()) != 0) return 2;
    }
    std::string recovered = image + ".recovered";

    bool failed = false;
    double first = bestOf(
        runs, [] { dropIdleMftSummaries(); },
        [&] {
            LetterVolume fresh(letter);
            listAll(fresh.volume, NtfsVolume::rootRecord);
        });

    LetterVolume browse(letter);
    listAll(browse.volume, NtfsVolume::rootRecord);
    uint32_t bulk = recordIn(browse.volume, NtfsVolume::rootRecord, "BULK");
    uint32_t folder = bulk ? recordIn(browse.volume, bulk, "D0000") : 0;
    if (!folder) {
        std::fprintf(stderr, "%s: no /BULK/D0000\n", image.c_str());
        return 2;
    }
    std::printf("records %u\n", browse.volume.recordCount);
    std::printf("first %.6f\n", first);
    std::printf("fls %.6f\n", bestOf(runs, [&] { failed |= !runTool(flsCommand(image, start)); }));
    std::printf("further %.6f\n", bestOf(runs, [&] { listAll(browse.volume, folder); }));
    std::printf("ntfsls %.6f\n",
                bestOf(runs, [&] { failed |= !runTool({"ntfsls", "-a", "-F", "-p", "/BULK/D0000", partition}); }));
    std::printf("walk %.6f\n", bestOf(runs, [&] { browse.volume.walkTree(0, noCopy); }));
    std::printf("tsk_recover %.6f\n", bestOf(
                                          runs, [&] { std::system(("rm -rf '" + recovered + "'").c_str()); },
                                          [&] {
                                              failed |= !runTool({"tsk_recover", "-a", "-o", std::to_string(start),
                                                                  image, recovered});
                                          }));
    std::printf("search %.6f\n", bestOf(runs, [&] {
                    LetterVolume again(letter);
                    again.volume.scanVolume(noMatch);
                }));
    std::printf("fls-r-p %.6f\n", bestOf(runs, [&] { failed |= !runTool(flsCommand(image, start, {"-r", "-p"})); }));
    std::system(("rm -rf '" + recovered + "'").c_str());
    if (failed) std::printf("failed 1\n");
    return 0;
}

std::map<std::string, double> figuresOf(const std::string& output) {
    std::map<std::string, double> figures;
    std::istringstream in(output);
    std::string name;
    double value;
    while (in >> name >> value) figures[name] = value;
    return figures;
}

}  // namespace

int main(int argc, char** argv) {
    std::string sizes = "100000,300000";
    int runs = 3;
    bool one = false;
    if (!readOptions(argc, argv,
                     {pathOption("--files", sizes), countOption("--runs", runs), flagOption("--one", one)}))
        return 2;
    if (one) return measure(uint32_t(std::stoul(sizes)), runs);

    std::vector<uint32_t> counts;
    std::vector<std::map<std::string, double>> results;
    for (std::stringstream list(sizes); list.good();) {
        std::string size;
        std::getline(list, size, ',');
        std::string command = std::string(argv[0]) + " --one --files " + size + " --runs " + std::to_string(runs);
        std::string output;
        if (FILE* pipe = popen(command.c_str(), "r")) {
            char buffer[4096];
            size_t n;
            while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
            if (pclose(pipe) != 0) return 2;
        }
        counts.push_back(uint32_t(std::stoul(size)));
        results.push_back(figuresOf(output));
    }
    const struct {
        const char* ours;
        const char* peer;
        const char* label;
        double goal;  // ours / peer at most
    } rows[] = {{"first", "fls", "first listing of the root   / fls", 0.5},
                {"further", "ntfsls", "further listing of a folder / ntfsls", 1.0},
                {"walk", "tsk_recover", "walk of every folder        / tsk_recover -a", 1.0},
                {"search", "fls-r-p", "search matching nothing     / fls -r -p", 0.5}};
    std::printf("best of %d runs, milliseconds\n", runs);
    bool met = true;
    for (size_t s = 0; s < results.size(); ++s) {
        auto& r = results[s];
        std::printf("\n%u files (%.0f MFT records)%s\n", counts[s], r["records"], r["failed"] ? "  (a tool failed)" : "");
        for (const auto& row : rows) {
            double ratio = r[row.ours] / r[row.peer];
            met = met && ratio <= row.goal;
            std::printf("  %-46s %9.1f %9.1f   %.2f (goal %.1f)\n", row.label, r[row.ours] * 1e3, r[row.peer] * 1e3,
                        ratio, row.goal);
        }
    }
    for (size_t s = 1; s < results.size(); ++s) {
        std::printf("\nfrom %u to %u files (records x%.2f):\n", counts[s - 1], counts[s],
                    results[s]["records"] / results[s - 1]["records"]);
        for (const auto& row : rows)
            std::printf("  %-10s x%.2f   %-12s x%.2f\n", row.ours, results[s][row.ours] / results[s - 1][row.ours],
                        row.peer, results[s][row.peer] / results[s - 1][row.peer]);
    }
    std::printf("\n%s\n", met ? "every goal met" : "a goal NOT met");
    return met ? 0 : 1;
}
