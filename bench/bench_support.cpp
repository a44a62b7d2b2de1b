/*
 * Turns command-line arguments into variables through small callbacks, prepares a disk image and a
 * volume to work on, and times pieces of work handed over as functions. A benchmark reads its
 * options first, since they fill the caller's own variables, then starts the machine on an image
 * and passes its work to the timing functions. Those share one scheme: a single run is timed, runs
 * are averaged until the sample is long enough, and the least average is kept. Outside tools run
 * as child processes, so timing such a call includes starting the process and waiting for it.
 */
#include "bench_support.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>

#include "disk/bios_disk.h"
#include "tools/disk_machine.h"

extern char** environ;

namespace bench {

Option countOption(const char* name, int& count) {
    // The callback keeps a reference, so the caller's variable must outlive the option list. Text
    // that is no number reads as 0 and becomes 1, as does "-5".
    return {name, "N", [&count](const char* value) { count = std::max(1, std::atoi(value)); }};
}

Option countOption(const char* name, uint32_t& count) {
    return {name, "N", [&count](const char* value) { count = uint32_t(std::max(1, std::atoi(value))); }};
}

Option numberOption(const char* name, uint32_t& number) {
    return {name, "N", [&number](const char* value) { number = uint32_t(std::strtoul(value, nullptr, 10)); }};
}

Option pathOption(const char* name, std::string& path) {
    return {name, "PATH", [&path](const char* value) { path = value; }};
}

Option flagOption(const char* name, bool& flag) {
    return {name, nullptr, [&flag](const char*) { flag = true; }};
}

// "100000,300000" gives two numbers; "1,,2" and "1," fail on their empty item. On failure
// `numbers` still holds the items read before the bad one.
bool numberList(const std::string& text, std::vector<uint32_t>& numbers) {
    numbers.clear();
    for (size_t start = 0;;) {
        size_t end = text.find(',', start);
        std::string item = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        char* rest = nullptr;
        unsigned long number = std::strtoul(item.c_str(), &rest, 10);
        // strtoul accepts a minus sign and wraps the value round, so the sign is refused
        // separately.
        if (item.empty() || *rest || item[0] == '-' || number > UINT32_MAX) return false;
        numbers.push_back(uint32_t(number));
        if (end == std::string::npos) return true;
        start = end + 1;
    }
}

// Options take effect as they are met, so those before a bad argument have already been stored
// when this returns false.
bool readOptions(int argc, char** argv, const std::vector<Option>& options) {
    for (int i = 1; i < argc; ++i) {
        const Option* found = nullptr;
        for (const Option& o : options)
            if (std::strcmp(argv[i], o.name) == 0) found = &o;
        if (found && !found->argument) {
            found->take(nullptr);
        } else if (found && i + 1 < argc) {
            // The next argument is taken as the value whatever it looks like, even another
            // option's name.
            found->take(argv[++i]);
        } else {
            std::string usage;
            for (const Option& o : options)
                usage += std::string(" [") + o.name + (o.argument ? std::string(" ") + o.argument : "") + "]";
            std::fprintf(stderr, "usage: %s%s\n", argv[0], usage.c_str());
            return false;
        }
    }
    return true;
}

std::string builtImage(const std::function<std::string()>& build) {
    try {
        return build();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "cannot build the disk: %s\n", e.what());
        return "";
    }
}

const DriveEntry* startMachine(const std::string& image, char drive, const std::string& folder) {
    std::string error;
    // A failed mapping skips opening the image, so `error` tells of the first step that failed.
    if (!machine::mapDosDrive(drive, folder, error) || !machine::openDiskImage(image, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return nullptr;
    }
    if (const DriveEntry* e = machine::firstNtfsPartition()) return e;
    std::fprintf(stderr, "%s: no NTFS primary partition\n", image.c_str());
    return nullptr;
}

double secondsOf(const std::function<void()>& work) {
    std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double bestOf(int runs, const std::function<void()>& work) {
    return bestOf(runs, [] {}, work);
}

// With `runs` at 0 only the warm-up happens and the result is 1e30.
double bestOf(int runs, const std::function<void()>& reset, const std::function<void()>& work) {
    reset();
    work();
    double best = 1e30;
    for (int i = 0; i < runs; ++i) best = std::min(best, meanOf(reset, work));
    return best;
}

// Work of 30 ms runs four times: three make 0.09 s, short of 0.1, and the fourth ends the loop.
// Time spent in `reset` does not count towards the sample, so a slow one lengthens the wait but
// not the result.
double meanOf(const std::function<void()>& reset, const std::function<void()>& work) {
    double total = 0;
    int repeats = 0;
    do {
        reset();
        total += secondsOf(work);
        ++repeats;
    } while (total < sampleSeconds);
    return total / repeats;
}

void printTime(const char* what, double seconds, const char* note) {
    std::printf("  %-34s %9.1f ms  %s\n", what, seconds * 1e3, note);
}

void listAll(NtfsVolume& volume, uint32_t folder) {
    // The call in the condition does all the work; any answer but listingMore ends the walk.
    for (uint16_t page = 0; volume.listFolder(folder, page) == listingMore; ++page) {
    }
}

uint32_t recordIn(NtfsVolume& volume, uint32_t folder, const char* name) {
    for (uint16_t page = 0;; ++page) {
        uint8_t answer = volume.listFolder(folder, page);
        for (uint16_t i = 0; i < volume.itemCountValue(); ++i)
            if (volume.itemLongName(i).equals(name)) return volume.itemRecord(i);
        // Tested only after the page's items are searched, because the last page holds entries
        // too.
        if (answer != listingMore) return 0;
    }
}

uint16_t noCopy(uint16_t, uint32_t, uint64_t, uint16_t, uint16_t, String) { return 1; }

uint16_t matchNothing(uint16_t, uint16_t, uint32_t, uint16_t, uint64_t, uint16_t, uint16_t, String name, String) {
    // Each call makes a real comparison, building a String from the literal.
    return name.equals("no such file.none") ? 0 : 1;
}

std::vector<std::string> icatCommand(const std::string& image, uint32_t start, uint32_t record) {
    return {"icat", "-o", std::to_string(start), image, std::to_string(record)};
}

std::vector<std::string> flsCommand(const std::string& image, uint32_t start, const std::vector<std::string>& options) {
    std::vector<std::string> command = {"fls"};
    command.insert(command.end(), options.begin(), options.end());
    command.insert(command.end(), {"-o", std::to_string(start), image});
    return command;
}

bool runTool(const std::vector<std::string>& args, const std::string& output) {
    std::vector<char*> argv;
    // The pointers lead into the strings of `args`, which must hold at least the tool's name.
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = 0;
    int failed = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (failed) return false;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return false;
    // A tool ended by a signal has no exit status and counts as failed.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace bench
