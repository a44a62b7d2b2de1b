// What browsing, walking and searching a volume of many MFT records costs
// once the first pass has been made, beside the tools that do the same
// job on the same image, at several volume sizes in one run:
//
//   first listing   a fresh volume object (nothing kept of the partition)
//                   opened and its root listed page by page;   fls -o START
//   further listing /BULK/D0000 listed again in the same browse;  ntfsls
//                   -a -F of that folder on the partition alone
//   tree copy       copyFolder of the root onto DOS drive G:, a host
//                   folder, in the same browse;                 tsk_recover -a
//                   into another folder (it writes only files that hold
//                   data, so the files each wrote are printed too)
//   tree walk       walkTree of the root with a visitor that copies
//                   nothing (the walk alone, no peer)
//   search          scanVolume with a mask that matches nothing, on a new
//                   volume object of the browsed partition;     fls -r -p
//   peak memory     build/quarrik run as a child on a key script that opens
//                   the volume, enters folders, copies one onto a host
//                   folder, searches for a name that matches nothing and
//                   leaves: the child's peak resident set;      fls -r -p
//
// Both copies' folders are emptied before each run and the file system's
// pending writes are flushed, outside the times.
//
// The benchmark runs itself once per size and run, each run a process of
// its own as each peer's run is, plus four processes a run that measure
// only the listings, the walk and the search (a second or so each, where
// the copies take a minute); the sizes take turns process by process, and
// ours and the peers go first in turn. Each time is the mean of as many
// runs in a row as fill 100 ms (bestOf), so that a figure and one three
// times as long are each timed over about the same stretch. It prints the
// best of each figure beside its peer's, and the growth from one size to
// the next.
//
// --cpus keeps every process on the processors given (see `pin`).
//
//   large_volume_bench [--files N[,N...]] [--runs N] [--cpus A,B,...]
#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/ptrace.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "bench_support.h"
#include "copy/copy_engine.h"
#include "fixtures/large_mft_disk.h"
#include "fs/current_volume.h"
#include "fs/mft_summary.h"
#include "fs/name_conversion.h"
#include "fs/ntfs_volume.h"
#include "pc/key_script.h"
#include "shell/startup.h"
#include "tools/disk_machine.h"

using namespace bench;

namespace {

// The keys of a session on the large volume of `files` files: the volume
// opened from the drive tree, /BULK/D0000 entered (its more-than-256-items
// warning passed) and its next block shown, the browser left and opened
// again, /BULK/D0001 copied onto the dialog's drive and the summary passed,
// a search from the drive tree for a name no entry has, and Esc to leave.
// /BULK itself warns too once it holds more than 256 folders.
std::string sessionKeys(uint32_t files) {
    const std::string bulk = (files + 999) / 1000 > 256 ? "{Enter}{Enter}" : "{Enter}";
    return "{Down}{Down}{Enter}" + bulk + "{Down}{Down}{Enter}{Enter}{Ctrl+PgDn}{Esc}" +
           "{Enter}" + bulk + "{Down}{Down}{Down}{Ctrl+C}{Enter}{Enter}{Esc}" +
           "{Ctrl+F}nothing.none{Enter}{Esc}";
}

// The high-water mark of a process's resident set, in KiB, from
// /proc/PID/status; -1 when it cannot be read.
long highWaterKilobytes(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
    return -1;
}

// The peak resident set of `args` run as a child, in KiB, its standard
// output and errors thrown away; -1 when it does not exit with status 0.
// ru_maxrss would not do: a forked child's peak starts with every page
// of the benchmark itself, whatever it execs. The child is traced and
// stopped on its way out, while its own memory is still there, and the
// high-water mark of that memory alone is read.
long peakKilobytes(const std::vector<std::string>& args) {
    pid_t pid = fork();
    if (pid < 0) return -1;
    if (pid == 0) {
        int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        dup2(null, 2);
        std::vector<char*> argv;
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ptrace(PTRACE_TRACEME, 0, nullptr, nullptr);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    long peak = -1;
    bool optionsSet = false;
    for (;;) {
        int status = 0;
        if (waitpid(pid, &status, 0) != pid) return -1;
        if (WIFEXITED(status)) return WEXITSTATUS(status) == 0 ? peak : -1;
        if (WIFSIGNALED(status)) return -1;
        if (!WIFSTOPPED(status)) continue;
        int signal = WSTOPSIG(status);
        if (!optionsSet && signal == SIGTRAP) {
            // The stop after exec: from here on only the exit matters.
            ptrace(PTRACE_SETOPTIONS, pid, nullptr, reinterpret_cast<void*>(long(PTRACE_O_TRACEEXIT)));
            optionsSet = true;
            signal = 0;
        } else if (signal == SIGTRAP && (status >> 16) == PTRACE_EVENT_EXIT) {
            peak = highWaterKilobytes(pid);
            signal = 0;
        }
        ptrace(PTRACE_CONT, pid, nullptr, reinterpret_cast<void*>(long(signal)));
    }
}

// The least peak of `runs` runs: the set a run needs, without the noise.
long leastPeak(int runs, const std::function<void()>& reset, const std::vector<std::string>& args) {
    long least = -1;
    for (int i = 0; i < runs; ++i) {
        reset();
        long peak = peakKilobytes(args);
        if (peak < 0) return -1;
        if (least < 0 || peak < least) least = peak;
    }
    return least;
}

// Writes out what the file system holding `folder` has pending: the
// files a copy made and the removal of the last run's output. Done before
// each timed copy, ours and the peer's, so that no run pays for the
// writeback of the one before.
void settle(const std::string& folder) {
    int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    syncfs(fd);
    close(fd);
}

// The figures of one size, as "name seconds" lines; without `full`, only
// those that take a second or so: the listings, the walk and the search;
// with `peerFirst`, each peer is timed before our figure beside it.
int measure(uint32_t files, int runs, bool full, bool peerFirst) {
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
    namespace stdfs = std::filesystem;
    const std::string work = std::string(QUARRIK_BINARY_DIR) + "/bench-large";
    const std::string recovered = work + "/recovered";
    const std::string copies = work + "/copies";
    const std::string session = work + "/session";
    stdfs::remove_all(work);
    stdfs::create_directories(copies);
    stdfs::create_directories(session);
    std::string error;
    if (!machine::mapDosDrive('G', copies, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 2;
    }

    bool failed = false;
    // Each of our figures and its peer's, in the order asked for.
    auto inTurn = [peerFirst](const std::function<void()>& ours, const std::function<void()>& peer) {
        if (peerFirst) peer();
        ours();
        if (!peerFirst) peer();
    };
    inTurn(
        [&] {
            std::printf("first %.6f\n", bestOf(
                                             runs, [] { dropIdleMftSummaries(); },
                                             [&] {
                                                 LetterVolume fresh(letter);
                                                 listAll(fresh.volume, NtfsVolume::rootRecord);
                                             }));
        },
        [&] { std::printf("fls %.6f\n", bestOf(runs, [&] { failed |= !runTool(flsCommand(image, start)); })); });

    LetterVolume browse(letter);
    listAll(browse.volume, NtfsVolume::rootRecord);
    uint32_t bulk = recordIn(browse.volume, NtfsVolume::rootRecord, "BULK");
    uint32_t folder = bulk ? recordIn(browse.volume, bulk, "D0000") : 0;
    if (!folder) {
        std::fprintf(stderr, "%s: no /BULK/D0000\n", image.c_str());
        return 2;
    }
    std::printf("records %u\n", browse.volume.recordCount);
    inTurn([&] { std::printf("further %.6f\n", bestOf(runs, [&] { listAll(browse.volume, folder); })); },
           [&] {
               std::printf("ntfsls %.6f\n", bestOf(runs, [&] {
                               failed |= !runTool({"ntfsls", "-a", "-F", "-p", "/BULK/D0000", partition});
                           }));
           });
    std::printf("walk %.6f\n", bestOf(runs, [&] { browse.volume.walkTree(0, noCopy); }));

    uint32_t copied = 0;
    if (full) {
        inTurn(
            [&] {
                // The root as a row of the listing, so that copyFolder takes
                // the whole volume; the one key is for the summary box.
                currentVolume = &browse.volume;
                currentSource = &browse.source;
                std::vector<pc::ScriptedKey> summaryKey;
                pc::parseKeyScript("{Enter}", summaryKey, error);
                uint32_t total = 0;
                std::printf("copy %.6f\n", bestOf(
                                               runs,
                                               [&] {
                                                   stdfs::remove_all(copies + "/VOLUME");
                                                   settle(work);
                                                   browse.volume.listFolder(NtfsVolume::rootRecord, 0);
                                                   DirItem& rootRow = browse.volume.items[0];
                                                   std::memset(&rootRow, 0x20, sizeof rootRow);
                                                   rootRow.flags = itemFolder;
                                                   rootRow.record = NtfsVolume::rootRecord;
                                                   pc::setKeyScript(summaryKey);
                                               },
                                               [&] {
                                                   copyFolder(0, String("G:\\VOLUME"));
                                                   copied = copySession.copiedCount;
                                                   total = copySession.totalCount;
                                               }));
                failed |= copied != total || total < files;
                currentVolume = nullptr;
                currentSource = nullptr;
                stdfs::remove_all(copies + "/VOLUME");
            },
            [&] {
                std::printf("tsk_recover %.6f\n",
                            bestOf(
                                runs,
                                [&] {
                                    stdfs::remove_all(recovered);
                                    settle(work);
                                },
                                [&] {
                                    failed |= !runTool(
                                        {"tsk_recover", "-a", "-o", std::to_string(start), image, recovered});
                                }));
            });
    }
    inTurn(
        [&] {
            std::printf("search %.6f\n", bestOf(runs, [&] {
                            LetterVolume again(letter);
                            again.volume.scanVolume(matchNothing);
                        }));
        },
        [&] {
            std::printf("fls-r-p %.6f\n",
                        bestOf(runs, [&] { failed |= !runTool(flsCommand(image, start, {"-r", "-p"})); }));
        });
    if (full) {
        // tsk_recover writes only files that hold data: what each side wrote
        // tells whether the two times are of the same work.
        uint32_t recoveredFiles = 0;
        if (stdfs::is_directory(recovered))
            for (const auto& entry : stdfs::recursive_directory_iterator(recovered))
                recoveredFiles += entry.is_regular_file() ? 1 : 0;
        std::printf("copied-files %u\nrecovered-files %u\n", copied, recoveredFiles);
        stdfs::remove_all(recovered);

        const std::string keys = work + "/session.keys";
        std::ofstream(keys) << sessionKeys(files);
        long ours = 0, theirs = 0;
        inTurn(
            [&] {
                ours = leastPeak(
                    runs, [&] { stdfs::remove_all(session + "/D0001"); },
                    {std::string(QUARRIK_BINARY_DIR) + "/quarrik", "--disk", "80h=" + image, "--drive",
                     "G=" + session, "--keys", "@" + keys});
                failed |= !stdfs::is_directory(session + "/D0001");
            },
            [&] { theirs = leastPeak(runs, [] {}, flsCommand(image, start, {"-r", "-p"})); });
        failed |= ours < 0 || theirs < 0;
        std::printf("rss-session %ld\nrss-fls-r-p %ld\n", ours, theirs);
    }
    stdfs::remove_all(work);
    if (failed) std::printf("failed 1\n");
    return 0;
}

// With `cpus` ("5,6"), keeps this process and every process it starts,
// ours and the peers', on those processors. On a virtual machine a
// process's speed swings by up to two times with the processors it lands
// on and holds for its life (the first listing of 100,000 records: 25 to
// 54 ms by pair of processors, each pair steady for a while), so pinned
// runs compare like with like while the machine's load holds. Empty, the
// processes go where the system puts them. The set taken is printed.
bool pin(const std::string& cpus) {
    if (cpus.empty()) return true;
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (sched_getaffinity(0, sizeof allowed, &allowed) != 0) return false;
    std::vector<uint32_t> chosen;
    if (!numberList(cpus, chosen)) return false;
    cpu_set_t set;
    CPU_ZERO(&set);
    for (uint32_t cpu : chosen) {
        if (cpu >= CPU_SETSIZE || !CPU_ISSET(cpu, &allowed)) return false;
        CPU_SET(cpu, &set);
    }
    if (sched_setaffinity(0, sizeof set, &set) != 0) return false;
    std::printf("on processors");
    for (uint32_t cpu : chosen) std::printf(" %u", cpu);
    std::printf("\n");
    return true;
}

// Processes per run for the figures that every process measures.
constexpr int listingProcesses = 5;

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
    bool one = false, fast = false, peerFirst = false;
    std::string cpus;
    if (!readOptions(argc, argv,
                     {pathOption("--files", sizes), countOption("--runs", runs), pathOption("--cpus", cpus),
                      flagOption("--one", one), flagOption("--fast", fast),
                      flagOption("--peer-first", peerFirst)}))
        return 2;
    if (one) return measure(uint32_t(std::stoul(sizes)), runs, !fast, peerFirst);
    if (!pin(cpus)) {
        std::fprintf(stderr, "cannot keep the runs on processors %s\n", cpus.c_str());
        return 2;
    }

    std::vector<uint32_t> counts;
    if (!numberList(sizes, counts)) {
        std::fprintf(stderr, "--files takes sizes: N[,N...]\n");
        return 2;
    }
    // Each run is a process of its own, as each run of a peer is: where
    // the machine puts a process (and the machine's own read-ahead thread
    // beside it) holds for the process's life, so runs inside one process
    // would all share its luck. The listings and the search take a second
    // or so, the copies a minute: each run is one process that measures
    // everything and four more that measure those alone, so that the short
    // figures, which swing the most, are each the best of five times as
    // many.
    //
    // The machine's speed drifts over minutes, so the sizes take turns,
    // one process each, in an order that turns back every round (small to
    // large, then large to small): each size sees the same stretch of the
    // run, and a growth compares like with like. Within a process, ours
    // and the peer go first in turn for the same reason.
    std::vector<std::map<std::string, double>> results(counts.size());
    for (int run = 0; run < runs * listingProcesses; ++run) {
        for (size_t turn = 0; turn < counts.size(); ++turn) {
            const size_t s = run % 2 ? counts.size() - 1 - turn : turn;
            std::string command = std::string(argv[0]) + " --one --files " + std::to_string(counts[s]) + " --runs 1" +
                                  (run % listingProcesses ? " --fast" : "") +
                                  (run / listingProcesses % 2 ? " --peer-first" : "");
            std::string output;
            if (FILE* pipe = popen(command.c_str(), "r")) {
                char buffer[4096];
                size_t n;
                while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
                if (pclose(pipe) != 0) return 2;
            }
            std::map<std::string, double>& best = results[s];
            for (const auto& [name, value] : figuresOf(output)) {
                auto known = best.find(name);
                if (known == best.end()) best[name] = value;
                else if (name == "failed") known->second = std::max(known->second, value);
                else known->second = std::min(known->second, value);
            }
        }
    }
    const struct {
        const char* ours;
        const char* peer;
        const char* label;
        double goal;  // ours / peer at most
    } rows[] = {{"first", "fls", "first listing of the root   / fls", 0.5},
                {"further", "ntfsls", "further listing of a folder / ntfsls", 1.0},
                {"copy", "tsk_recover", "copy of every folder        / tsk_recover -a", 1.0},
                {"search", "fls-r-p", "search matching nothing     / fls -r -p", 0.5}};
    std::printf("best of %d runs (listings, walk and search: of %d), each the mean of runs in a row that fill %.0f ms: "
                "milliseconds, peak memory the least of the runs\n",
                runs, runs * listingProcesses, sampleSeconds * 1e3);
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
        std::printf("  %-46s %9.0f %9.0f\n", "files written by the copy / tsk_recover -a", r["copied-files"],
                    r["recovered-files"]);
        std::printf("  %-46s %9.1f   (the walk alone)\n", "walk of every folder, nothing copied", r["walk"] * 1e3);
        double ratio = r["rss-session"] / r["rss-fls-r-p"];
        met = met && r["rss-session"] > 0 && ratio <= 1.0;
        std::printf("  %-46s %7.1f MiB %5.1f MiB   %.2f (goal 1.0)\n", "peak memory of a session    / fls -r -p",
                    r["rss-session"] / 1024, r["rss-fls-r-p"] / 1024, ratio);
    }
    // Each of our figures may grow at most as the records do.
    for (size_t s = 1; s < results.size(); ++s) {
        const double records = results[s]["records"] / results[s - 1]["records"];
        std::printf("\nfrom %u to %u files (records x%.2f; goal: ours at most that):\n", counts[s - 1], counts[s],
                    records);
        for (const auto& row : rows) {
            const double growth = results[s][row.ours] / results[s - 1][row.ours];
            met = met && growth <= records;
            std::printf("  %-10s x%.2f%s  %-12s x%.2f\n", row.ours, growth, growth <= records ? " " : "!", row.peer,
                        results[s][row.peer] / results[s - 1][row.peer]);
        }
        const double memory = results[s]["rss-session"] / results[s - 1]["rss-session"];
        met = met && memory <= records;
        std::printf("  %-10s x%.2f%s  %-12s x%.2f\n", "session", memory, memory <= records ? " " : "!", "fls -r -p",
                    results[s]["rss-fls-r-p"] / results[s - 1]["rss-fls-r-p"]);
    }
    std::printf("\n%s\n", met ? "every goal met" : "a goal NOT met");
    return met ? 0 : 1;
}
