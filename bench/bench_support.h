// What every benchmark does around its measurements: reading its options,
// making its disk, setting up the machine as the program has it, timing
// runs and running The Sleuth Kit beside it.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "disk/partitions.h"
#include "disk/sector_source.h"
#include "fs/ntfs_volume.h"

namespace bench {

// One option of a benchmark's command line, "--runs N" or a lone flag.
struct Option {
    const char* name;      // "--runs"
    const char* argument;  // shown in the usage line ("N"); nullptr for a flag
    std::function<void(const char* value)> take;  // value is nullptr for a flag
};

// A whole number of at least 1; any whole number; a path; a flag.
Option countOption(const char* name, int& count);
Option countOption(const char* name, uint32_t& count);
Option numberOption(const char* name, uint32_t& number);
Option pathOption(const char* name, std::string& path);
Option flagOption(const char* name, bool& flag);

// The whole numbers of a comma-separated list ("100000,300000"); false
// when an item is not one.
bool numberList(const std::string& text, std::vector<uint32_t>& numbers);

// False after printing the usage line when an argument is not one of
// `options` or lacks its value.
bool readOptions(int argc, char** argv, const std::vector<Option>& options);

// The image `build` makes, or "" after saying why it could not be made.
std::string builtImage(const std::function<std::string()>& build);

// The machine as `quarrik --disk 80h=IMAGE --drive X=FOLDER` has it: its
// disks found and the letter and drive tables built as at start-up. The
// drive-table row of the first NTFS primary partition that has a letter,
// or nullptr after saying why there is none.
const DriveEntry* startMachine(const std::string& image, char drive, const std::string& folder);

// The volume the main screen opens for a drive-tree row: the partition's
// letter source and the NTFS volume over it.
struct LetterVolume {
    explicit LetterVolume(uint8_t letter, ProgressCallback progress = nullptr)
        : source(letter), volume(&source, progress) {}
    LetterSource source;
    NtfsVolume volume;
};

double secondsOf(const std::function<void()>& work);
// The least a time is measured over: on a machine whose speed swings from
// moment to moment, the best of short times picks the luckiest moment
// while a long one averages over its whole length, so a figure and one
// three times its length would not compare. Each time is the mean of as
// many runs in a row as fill this.
constexpr double sampleSeconds = 0.1;
// One warm-up run, then the best of `runs` times, each the mean of runs in
// a row that fill sampleSeconds (one run, for work that takes longer);
// `reset` runs before each run, untimed.
double bestOf(int runs, const std::function<void()>& work);
// One such time: the mean of runs in a row that fill sampleSeconds, each
// after `reset`, untimed.
double meanOf(const std::function<void()>& reset, const std::function<void()>& work);
double bestOf(int runs, const std::function<void()>& reset, const std::function<void()>& work);

void printTime(const char* what, double seconds, const char* note = "");

// Lists `folder` page by page to its end, as the browser pages through it.
void listAll(NtfsVolume& volume, uint32_t folder);
// The record of the entry named `name` in `folder`, 0 when there is none.
uint32_t recordIn(NtfsVolume& volume, uint32_t folder, const char* name);
// A walk visitor that copies nothing and never stops the walk.
uint16_t noCopy(uint16_t, uint32_t, uint64_t, uint16_t, uint16_t, String);
// A search visitor that matches nothing and never stops the scan.
uint16_t matchNothing(uint16_t, uint16_t, uint32_t, uint16_t, uint64_t, uint16_t, uint16_t, String name, String);

// The Sleuth Kit's command for the volume at sector `start` of `image`.
std::vector<std::string> icatCommand(const std::string& image, uint32_t start, uint32_t record);
std::vector<std::string> flsCommand(const std::string& image, uint32_t start, const std::vector<std::string>& options = {});

// Runs a tool with its standard output sent to `output` (thrown away by
// default); false when it did not exit with status 0.
bool runTool(const std::vector<std::string>& args, const std::string& output = "/dev/null");

}  // namespace bench
