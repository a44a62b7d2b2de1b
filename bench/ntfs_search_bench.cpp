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
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "browser/folder_browser.h"
#include "browser/search.h"
#include "disk/bios_disk.h"
#include "disk/partitions.h"
#include "disk/sector_source.h"
#include "fixtures/large_mft_disk.h"
#include "fs/folder_path_memo.h"
#include "fs/name_conversion.h"
#include "fs/ntfs_volume.h"
#include "pc/disk_images.h"
#include "pc/host_options.h"
#include "shell/startup.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

double bestOf(int runs, const std::function<void()>& work) {
    work();
    double best = 1e30;
    for (int i = 0; i < runs; ++i) {
        Clock::time_point start = Clock::now();
        work();
        best = std::min(best, std::chrono::duration<double>(Clock::now() - start).count());
    }
    return best;
}

bool runQuiet(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    int failed = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (failed) return false;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The search's visitor without its windows: the mask test of every entry.
uint32_t entries = 0;
uint32_t matches = 0;
uint16_t maskOnly(uint16_t, uint16_t, uint32_t, uint16_t, uint32_t, uint16_t, uint16_t, String name, String) {
    ++entries;
    if (maskMatches(name, lastSearchMask)) ++matches;
    return 1;
}

struct OpenVolume {
    explicit OpenVolume(uint8_t letter) : source(letter), volume(&source, nullptr) {}
    LetterSource source;
    NtfsVolume volume;
};

void printTime(const char* what, double seconds, const char* note = "") {
    std::printf("  %-34s %9.1f ms  %s\n", what, seconds * 1e3, note);
}

}  // namespace

int main(int argc, char** argv) {
    uint32_t files = 100000;
    int runs = 3;
    std::string image;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--files" && i + 1 < argc) files = uint32_t(std::strtoul(argv[++i], nullptr, 10));
        else if (arg == "--runs" && i + 1 < argc) runs = std::max(1, std::atoi(argv[++i]));
        else if (arg == "--image" && i + 1 < argc) image = argv[++i];
        else {
            std::fprintf(stderr, "usage: %s [--files N] [--runs N] [--image PATH]\n", argv[0]);
            return 2;
        }
    }
    if (image.empty()) {
        try {
            image = fixtures::buildLargeMftDisk(files);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "cannot build the disk: %s\n", e.what());
            return 2;
        }
    }
    std::string diskOption = "--disk=80h=" + image;
    std::string driveOption = std::string("--drive=A=") + QUARRIK_BINARY_DIR;
    std::vector<char*> hostArgs = {argv[0], diskOption.data(), driveOption.data()};
    std::vector<char*> dosArgs;
    std::string error;
    if (pc::parseHostCommandLine(int(hostArgs.size()), hostArgs.data(), dosArgs, error) != pc::HostParse::run) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 2;
    }
    BiosDisk::detect();
    buildLetterTable();
    if (!buildDriveTable(0)) return 2;
    const DriveEntry* row = nullptr;
    for (uint8_t i = 0; i < driveCount && !row; ++i) {
        const DriveEntry& e = DriveTable[i];
        if (e.kind == kindPrimary && e.hasLetter && fsCode(e.type) == fsNtfs) row = &e;
    }
    if (!row) {
        std::fprintf(stderr, "%s: no NTFS primary partition\n", image.c_str());
        return 2;
    }
    const uint8_t letter = row->index;
    const std::string startText = std::to_string(row->start);
    openUnicodeTable();
    lastSearchMask = "NOTHING.XYZ";

    OpenVolume opened(letter);
    if (!opened.volume.isValid()) return 2;
    entries = matches = 0;
    opened.volume.scanVolume(maskOnly);
    std::printf("image %s\n%u MFT records; the scan visits %u entries, %u match %s; Unicode.dat %s\n",
                image.c_str(), opened.volume.recordCount, entries, matches, lastSearchMask.text(),
                unicodeHandle ? "open" : "missing");

    std::printf("best of %d runs:\n", runs);
    double scan = bestOf(runs, [&] { opened.volume.scanVolume(maskOnly); });
    double search = bestOf(runs, [&] {
        OpenVolume fresh(letter);
        fresh.volume.scanVolume(maskOnly);
    });
    uint32_t limit = folderPathMemoLimit;
    folderPathMemoLimit = 0;
    double readAgain = bestOf(runs, [&] { opened.volume.scanVolume(maskOnly); });
    folderPathMemoLimit = limit;
    bool flsFailed = false;
    double fls = bestOf(runs, [&] { flsFailed |= !runQuiet({"fls", "-r", "-p", "-o", startText, image}); });
    printTime("scan (scanVolume)", scan, "one read of every record, folders once");
    printTime("search (open + gather + scan)", search, "what Ctrl+F costs");
    printTime("scan, ancestors read again", readAgain, "every entry's folders read again");
    printTime("fls -r -p -o START IMAGE", fls);
    std::printf("  scan / fls = %.2f   search / fls = %.2f   read again / scan = %.2f\n", scan / fls, search / fls,
                readAgain / scan);
    if (flsFailed) std::printf("  (fls failed: its time means nothing)\n");
    return 0;
}
