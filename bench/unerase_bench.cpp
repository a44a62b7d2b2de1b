// What giving back every deleted file of a volume costs (the main screen's
// Ctrl+U), beside The Sleuth Kit on the same image, in one run:
//
//   unerase        unereaseVolume("G:\UNERASE") on a volume object made
//                  as the main screen makes one for a key (the first pass
//                  over the MFT done once before, as by opening the drive;
//                  $Bitmap not read yet), the destination dialog skipped
//                  and its summary box answered by a scripted key; G: is a
//                  host folder.                          tsk_recover -e -o
//                  START IMAGE DIR into another folder of the same file
//                  system: it writes every file, live ones too, so its time
//                  is also scaled by the deleted files' share of what it
//                  wrote, counted in files and in bytes
//   walk alone     the walk the unerase makes, with a visitor that copies
//                  nothing
//   bitmap checks  dataLeft() alone, over every deleted file: each opened,
//                  judged (only the judging timed) and closed; on a fresh
//                  volume object (the first look, $Bitmap read on the way)
//                  and on one that has judged them all before (later
//                  looks, its kept bitmap sectors used)
//
// The volume: --files files in two bulk sets, /BULK of 100-byte files
// (resident in their records) and /DATA of 3000-byte files (one 4 KiB
// cluster each), half each, 1000 to a folder; then --deleted of them
// deleted, half from each set, spread evenly over every folder. Nothing is
// written after the deletions, so every deleted file's clusters are still
// free and all of them can come back.
//
// Before each timed copy, ours and tsk_recover's, the last run's output is
// removed and the file system's pending writes are flushed. Each time is
// the mean of as many runs in a row as fill 100 ms (one, for work that
// takes longer), after one run untimed, and each figure the best of --runs
// such times; ours and the peer take turns going first. Afterwards, untimed,
// every file the unerase wrote is checked against the same file in
// tsk_recover's output, byte for byte, and the counts against each other
// and the deletions made.
//
//   unerase_bench [--files N] [--deleted N] [--runs N]
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "bench_support.h"
#include "copy/copy_engine.h"
#include "fixtures/disk_builder.h"
#include "fs/current_volume.h"
#include "fs/dir_item.h"
#include "fs/ntfs_volume.h"
#include "pc/key_script.h"
#include "shell/startup.h"
#include "tools/disk_machine.h"

using namespace bench;
namespace stdfs = std::filesystem;

namespace {

constexpr uint32_t residentBytes = 100;
constexpr uint32_t clusterBytes = 3000;

std::string unereaseDiskDescription(uint32_t files, uint32_t deleted) {
    const uint32_t clustered = files / 2, resident = files - clustered;
    // 1 KiB per record and room for the folder indexes, as the large-MFT
    // disk has, and a 4 KiB cluster for each /DATA file, with a quarter
    // more so that ntfs-3g never runs short.
    const uint64_t mib = 32 + uint64_t(files) * 3 / 2048 + uint64_t(clustered) * 5 / 4 / 256;
    std::string text = "disk " + std::to_string(mib + 2) + "M name=unerase\n" + "primary start=2048 size=" +
                       std::to_string(mib) + "M fs=ntfs label=UNERASE\n" + "    time 2010-01-01 12:00\n" +
                       "    bulk /BULK count=" + std::to_string(resident) +
                       " per-folder=1000 size=" + std::to_string(residentBytes) + "\n";
    if (clustered)
        text += "    bulk /DATA count=" + std::to_string(clustered) + " per-folder=1000 size=" +
                std::to_string(clusterBytes) + "\n";
    const uint32_t fromData = std::min(deleted / 2, clustered), fromBulk = deleted - fromData;
    if (fromBulk) text += "    bulk-delete /BULK count=" + std::to_string(fromBulk) + "\n";
    if (fromData) text += "    bulk-delete /DATA count=" + std::to_string(fromData) + "\n";
    return text;
}

// Writes out what the file system holding `folder` has pending, so that
// no timed run pays for the writeback of the one before.
void settle(const std::string& folder) {
    int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    syncfs(fd);
    close(fd);
}

// The deleted files a walk gives, found as the unerase finds them.
std::vector<uint32_t> deletedRecords;
uint16_t noteDeleted(uint16_t folder, uint32_t record, uint64_t, uint16_t deleted, uint16_t, String) {
    if (!folder && deleted) deletedRecords.push_back(record);
    return 1;
}

struct Written {
    uint64_t files = 0;
    uint64_t bytes = 0;
};

// The regular files below `top`, by path relative to it.
std::vector<std::string> filesBelow(const std::string& top, Written& written) {
    std::vector<std::string> paths;
    if (!stdfs::is_directory(top)) return paths;
    for (const auto& entry : stdfs::recursive_directory_iterator(top)) {
        if (!entry.is_regular_file()) continue;
        paths.push_back(entry.path().lexically_relative(top).string());
        ++written.files;
        written.bytes += entry.file_size();
    }
    return paths;
}

std::string contentsOf(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string upperCase(std::string text) {
    for (char& c : text) c = char(std::toupper(uint8_t(c)));
    return text;
}

// The paths of the deleted files fls lists ("-/r * 66-128-2:\tBULK/..."),
// upper-cased: The Sleuth Kit's own view of which of the files it wrote
// are deleted ones. Names it finds in the slack of a folder's index
// ("r/- * 0:") are left out, and so is any path it also lists as a live
// file: a folder whose entries moved up keeps stale copies of live names
// there.
bool deletedPathsOf(const std::string& image, uint32_t start, const std::string& scratch, std::set<std::string>& paths) {
    if (!runTool(flsCommand(image, start, {"-r", "-p", "-F"}), scratch)) return false;
    std::ifstream in(scratch);
    std::set<std::string> live;
    std::string line;
    while (std::getline(in, line)) {
        size_t tab = line.find('\t');
        if (tab == std::string::npos) continue;
        std::string path = upperCase(line.substr(tab + 1));
        size_t star = line.find(" * ");
        if (star == std::string::npos || star > tab) live.insert(path);
        else if (line.compare(star + 3, 2, "0:") != 0) paths.insert(path);
    }
    for (const std::string& path : live) paths.erase(path);
    std::remove(scratch.c_str());
    return true;
}

// One sweep of the bitmap checks over every deleted file: the seconds
// dataLeft() took, the calls alone, less what reading the clock costs.
struct Judged {
    double seconds = 0;
    uint32_t whole = 0, resident = 0;
};

// What one pair of clock reads around nothing adds to a judging time.
double clockPairSeconds() {
    constexpr int pairs = 100000;
    double measured = 0;
    for (int i = 0; i < pairs; ++i) {
        auto before = std::chrono::steady_clock::now();
        measured += std::chrono::duration<double>(std::chrono::steady_clock::now() - before).count();
    }
    return measured / pairs;
}

Judged judgeAll(NtfsVolume& volume, double clockPair) {
    Judged judged;
    for (uint32_t record : deletedRecords) {
        if (!volume.openFile(record)) {
            volume.closeFile();
            continue;
        }
        auto before = std::chrono::steady_clock::now();
        DataLeft left = volume.dataLeft();
        judged.seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - before).count();
        judged.whole += left.whole() ? 1 : 0;
        judged.resident += left.state == DataLeft::resident ? 1 : 0;
        volume.closeFile();
    }
    judged.seconds = std::max(0.0, judged.seconds - clockPair * double(deletedRecords.size()));
    return judged;
}

// The least, over `runs`, of the mean judging time of sweeps in a row that
// fill sampleSeconds of the clock; `volumeFor` gives each sweep's volume.
double bestJudging(int runs, double clockPair, const std::function<NtfsVolume&()>& volumeFor, Judged& last) {
    double best = 1e30;
    for (int run = 0; run < runs; ++run) {
        double judging = 0, wall = 0;
        int sweeps = 0;
        do {
            NtfsVolume& volume = volumeFor();
            wall += secondsOf([&] { last = judgeAll(volume, clockPair); });
            judging += last.seconds;
            ++sweeps;
        } while (wall < sampleSeconds);
        best = std::min(best, judging / sweeps);
    }
    return best;
}

}  // namespace

int main(int argc, char** argv) {
    uint32_t files = 100000, deleted = 3000;
    int runs = 3;
    if (!readOptions(argc, argv,
                     {countOption("--files", files), countOption("--deleted", deleted), countOption("--runs", runs)}))
        return 2;
    if (deleted > files) {
        std::fprintf(stderr, "--deleted %u is more than --files %u\n", deleted, files);
        return 2;
    }
    std::string image = builtImage([&] { return fixtures::buildDisk(unereaseDiskDescription(files, deleted)); });
    if (image.empty()) return 2;
    const DriveEntry* row = startMachine(image, 'A', QUARRIK_BINARY_DIR);
    if (!row) return 2;
    const uint8_t letter = row->index;
    const uint32_t start = row->start;
    openUnicodeTable();

    const std::string work = std::string(QUARRIK_BINARY_DIR) + "/bench-unerase";
    const std::string ours = work + "/ours";
    const std::string oursTop = ours + "/UNERASE";
    const std::string theirs = work + "/recovered";
    stdfs::remove_all(work);
    stdfs::create_directories(ours);
    std::string error;
    if (!machine::mapDosDrive('G', ours, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 2;
    }

    // The first pass, made once as opening the drive makes it; every later
    // volume object of the partition takes what it learned.
    LetterVolume browse(letter);
    listAll(browse.volume, NtfsVolume::rootRecord);
    browse.volume.walkTree(NtfsVolume::rootRecord, noteDeleted);
    browse.volume.walkTree(orphanFolderRecord, noteDeleted);
    const uint32_t records = browse.volume.recordCount;

    bool failed = false;
    std::vector<pc::ScriptedKey> summaryKey;
    // The summary box; the second key is for the list of what could not
    // be written, should there be one (the checks below then fail).
    pc::parseKeyScript("{Enter}{Enter}", summaryKey, error);
    std::unique_ptr<LetterVolume> fresh;
    uint32_t copied = 0, total = 0;
    auto resetOurs = [&] {
        stdfs::remove_all(oursTop);
        settle(work);
        // The main screen makes a new volume object for every key.
        currentVolume = nullptr;
        currentSource = nullptr;
        fresh = std::make_unique<LetterVolume>(letter);
        currentVolume = &fresh->volume;
        currentSource = &fresh->source;
        pc::setKeyScript(summaryKey);
    };
    auto unerase = [&] {
        unereaseVolume(String("G:\\UNERASE"));
        copied = copySession.copiedCount;
        total = copySession.totalCount;
    };
    auto resetTheirs = [&] {
        stdfs::remove_all(theirs);
        stdfs::create_directories(theirs);
        settle(work);
    };
    auto recover = [&] { failed |= !runTool({"tsk_recover", "-e", "-o", std::to_string(start), image, theirs}); };

    resetOurs();
    unerase();
    resetTheirs();
    recover();
    double oursBest = 1e30, theirsBest = 1e30;
    for (int run = 0; run < runs; ++run) {
        auto timeOurs = [&] { oursBest = std::min(oursBest, meanOf(resetOurs, unerase)); };
        auto timeTheirs = [&] { theirsBest = std::min(theirsBest, meanOf(resetTheirs, recover)); };
        if (run % 2) timeTheirs();
        timeOurs();
        if (run % 2 == 0) timeTheirs();
    }
    currentVolume = nullptr;
    currentSource = nullptr;
    fresh.reset();

    // What each side wrote, from the last timed run of each.
    Written oursWrote, theirsWrote, theirsDeleted;
    std::vector<std::string> oursPaths = filesBelow(oursTop, oursWrote);
    std::vector<std::string> theirsPaths = filesBelow(theirs, theirsWrote);
    std::set<std::string> flsDeleted;
    if (!deletedPathsOf(image, start, work + "/fls-deleted.txt", flsDeleted)) failed = true;
    std::set<std::string> theirsByName;
    for (const std::string& path : theirsPaths) {
        std::string key = upperCase(path);
        theirsByName.insert(key);
        if (flsDeleted.count(key)) {
            ++theirsDeleted.files;
            theirsDeleted.bytes += stdfs::file_size(theirs + "/" + path);
        }
    }
    uint32_t same = 0, differing = 0, missing = 0;
    for (const std::string& path : oursPaths) {
        std::string key = upperCase(path);
        if (!theirsByName.count(key) || !flsDeleted.count(key)) {
            ++missing;
            continue;
        }
        // tsk_recover keeps the long names' case; these are all upper case.
        if (contentsOf(oursTop + "/" + path) == contentsOf(theirs + "/" + path)) ++same;
        else ++differing;
    }
    const bool countsAgree = copied == total && total == deleted && oursWrote.files == deleted &&
                             theirsDeleted.files == deleted && deletedRecords.size() == deleted;
    const bool bytesAgree = same == oursWrote.files && differing == 0 && missing == 0;
    stdfs::remove_all(oursTop);
    stdfs::remove_all(theirs);

    // The walk the unerase makes, nothing copied: what of its time the
    // files it writes do not explain.
    std::unique_ptr<LetterVolume> walking;
    const double walkAlone = bestOf(
        runs, [&] { walking = std::make_unique<LetterVolume>(letter); },
        [&] {
            walking->volume.walkTree(NtfsVolume::rootRecord, noCopy);
            walking->volume.walkTree(orphanFolderRecord, noCopy);
        });
    walking.reset();

    // The bitmap checks alone.
    const double clockPair = clockPairSeconds();
    Judged firstJudged, laterJudged;
    std::unique_ptr<LetterVolume> judging;
    const double firstLook = bestJudging(runs, clockPair, [&]() -> NtfsVolume& {
        judging = std::make_unique<LetterVolume>(letter);
        return judging->volume;
    }, firstJudged);
    LetterVolume kept(letter);
    judgeAll(kept.volume, clockPair);
    const double laterLook =
        bestJudging(runs, clockPair, [&]() -> NtfsVolume& { return kept.volume; }, laterJudged);
    judging.reset();
    failed |= firstJudged.whole != deleted || laterJudged.whole != deleted;
    stdfs::remove_all(work);

    const double ratio = oursBest / theirsBest;
    const double fileShare = theirsWrote.files ? double(theirsDeleted.files) / double(theirsWrote.files) : 0;
    const double byteShare = theirsWrote.bytes ? double(theirsDeleted.bytes) / double(theirsWrote.bytes) : 0;
    std::printf("unerase of every deleted file: %u files (%u MFT records), %u of them deleted (%u resident, %u on "
                "clusters), %ld processors\n",
                files, records, deleted, firstJudged.resident, deleted - firstJudged.resident,
                sysconf(_SC_NPROCESSORS_ONLN));
    std::printf("best of %d runs, each the mean of runs in a row that fill %.0f ms: milliseconds\n\n", runs,
                sampleSeconds * 1e3);
    std::printf("  files written    unerase %llu (%llu bytes); tsk_recover -e %llu (%llu bytes), of them deleted "
                "%llu (%llu bytes)\n",
                (unsigned long long)oursWrote.files, (unsigned long long)oursWrote.bytes,
                (unsigned long long)theirsWrote.files, (unsigned long long)theirsWrote.bytes,
                (unsigned long long)theirsDeleted.files, (unsigned long long)theirsDeleted.bytes);
    std::printf("  deleted share    of tsk_recover's files: deleted files it wrote (fls -r: deleted, not also live) "
                "/ all files it wrote = %llu / %llu = %.4f; of its bytes: %llu / %llu = %.4f\n",
                (unsigned long long)theirsDeleted.files, (unsigned long long)theirsWrote.files, fileShare,
                (unsigned long long)theirsDeleted.bytes, (unsigned long long)theirsWrote.bytes, byteShare);
    std::printf("  share-scaled     unerase / (tsk_recover -e x share): %.2f by files, %.2f by bytes\n",
                oursBest / (theirsBest * fileShare), oursBest / (theirsBest * byteShare));
    std::printf("  bitmap checks    dataLeft() alone over the %zu deleted files: first look (a fresh volume object) "
                "%.1f us, later looks %.1f us, %.0f ns a file; the first look is %.3f %% of the unerase (%.0f ns of "
                "clock reads taken off each call)\n",
                deletedRecords.size(), firstLook * 1e6, laterLook * 1e6,
                laterLook * 1e9 / double(deletedRecords.empty() ? 1 : deletedRecords.size()),
                firstLook / oursBest * 100, clockPair * 1e9);
    std::printf("  walk alone       walkTree of the root and of the orphans, nothing copied, on a fresh volume "
                "object: %.1f ms, %.0f %% of the unerase\n",
                walkAlone * 1e3, walkAlone / oursBest * 100);
    std::printf("  check            restored %u of %u; %u files equal to tsk_recover's, %u differing, %u not among "
                "its deleted files: %s\n\n",
                copied, total, same, differing, missing, countsAgree && bytesAgree ? "all agree" : "NOT AGREEING");
    char scaled[32];
    std::snprintf(scaled, sizeof scaled, "%.2f / %.2f", oursBest / (theirsBest * fileShare),
                  oursBest / (theirsBest * byteShare));
    std::printf("  %-20s %9s %15s %6s %27s %22s\n", "", "unerase", "tsk_recover -e", "ratio",
                "share-scaled (files/bytes)", "bitmap checks (share)");
    std::printf("  %-20s %9.1f %15.1f %6.2f %27s %12.3f (%.3f %%)\n", "every deleted file", oursBest * 1e3,
                theirsBest * 1e3, ratio, scaled, firstLook * 1e3, firstLook / oursBest * 100);
    if (failed) std::printf("\na tool failed, or a bitmap check did not find a deleted file whole\n");
    return failed || !countsAgree || !bytesAgree ? 1 : 0;
}
