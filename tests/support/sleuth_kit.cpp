/*
 * Asks The Sleuth Kit's command line tools about an NTFS volume inside an image and turns their
 * text into records, clusters and flags for tests to compare with. Each query builds a shell
 * command with the volume's start sector, runs it through commandOutput and parses the lines.
 * Error output is discarded, so a failed tool looks like an empty answer. Image paths stand in
 * single quotes and must not contain one.
 */
#include "sleuth_kit.h"

#include <cctype>
#include <sstream>

#include "host_commands.h"

namespace testing_support {

namespace {

// For "r/r * 33-128-1(realloc):" the head after the type is "* 33-128-1(realloc):". The star marks
// it deleted and is cut off, and the number is read up to the first dash, giving record 33.
std::vector<FlsEntry> parseFls(const std::string& output) {
    std::vector<FlsEntry> entries;
    std::istringstream lines(output);
    std::string line;
    while (std::getline(lines, line)) {
        // "r/r * 33-128-1(realloc):\tname" or "d/d 65-144-2:\tname"
        size_t tab = line.find('\t');
        if (tab == std::string::npos || line.size() < 4) continue;
        FlsEntry e;
        // The letter before the slash is the type the name entry gives, the one after it the type
        // in the record itself. They can differ, and the folder flag follows the record.
        e.folder = line[2] == 'd';
        e.typed = line[0] != '-';
        std::string head = line.substr(4, tab - 4);
        e.deleted = head.rfind("* ", 0) == 0;
        if (e.deleted) head = head.substr(2);
        e.reallocated = head.find("(realloc)") != std::string::npos;
        // stoul throws on text that does not begin with a number, so such lines are left out
        // first.
        if (!isdigit(static_cast<unsigned char>(head[0]))) continue;
        e.record = unsigned(std::stoul(head));
        e.name = line.substr(tab + 1);
        if (line[0] == 'V') continue;  // $OrphanFiles
        entries.push_back(e);
    }
    return entries;
}

std::string offsetOption(uint64_t start) { return " -o " + std::to_string(start) + " "; }

}  // namespace

std::vector<FlsEntry> flsFolder(const std::string& image, unsigned folder, uint64_t start) {
    return parseFls(
        commandOutput("fls -f ntfs" + offsetOption(start) + "'" + image + "' " + std::to_string(folder) + " 2>/dev/null"));
}

// -D keeps folders only, -r descends and -p gives full paths.
std::vector<FlsEntry> flsFolders(const std::string& image, uint64_t start) {
    std::vector<FlsEntry> folders =
        parseFls(commandOutput("fls -f ntfs -r -D -p" + offsetOption(start) + "'" + image + "' 2>/dev/null"));
    // fls lists what is in the root but not the root itself, which is record 5 on NTFS; it goes in
    // front with an empty path.
    FlsEntry root{5, true, false, false, ""};
    folders.insert(folders.begin(), root);
    return folders;
}

std::vector<FlsEntry> flsTree(const std::string& image, uint64_t start) {
    return parseFls(commandOutput("fls -f ntfs -r -p" + offsetOption(start) + "'" + image + "' 2>/dev/null"));
}

// parseFls drops virtual entries, so this one is looked for in the raw lines: "V/V 39:" gives 39.
// Zero means there is none, which flsOrphans relies on.
unsigned flsOrphanFolder(const std::string& image, uint64_t start) {
    std::istringstream lines(commandOutput("fls -f ntfs" + offsetOption(start) + "'" + image + "' 2>/dev/null"));
    for (std::string line; std::getline(lines, line);) {
        // "V/V 39:\t$OrphanFiles"
        size_t tab = line.find('\t');
        if (line.rfind("V/V ", 0) != 0 || tab == std::string::npos || line.substr(tab + 1) != "$OrphanFiles") continue;
        return unsigned(std::stoul(line.substr(4)));
    }
    return 0;
}

std::vector<FlsEntry> flsOrphans(const std::string& image, uint64_t start) {
    unsigned folder = flsOrphanFolder(image, start);
    std::vector<FlsEntry> named;
    if (!folder) return named;
    // Records without a name of their own (unused ones of ntfs-3g's
    // reserved range among them) are there too, under names of its own.
    for (const FlsEntry& e : flsFolder(image, folder, start))
        if (e.name != "OrphanFile-" + std::to_string(e.record)) named.push_back(e);
    return named;
}

std::string icat(const std::string& image, unsigned record, uint64_t start) {
    return commandOutput("icat -f ntfs" + offsetOption(start) + "'" + image + "' " + std::to_string(record) + " 2>/dev/null");
}

// Only the unnamed $DATA attribute counts; named streams and other attributes such as
// $INDEX_ALLOCATION are passed over.
std::vector<uint64_t> dataClusters(const std::string& image, unsigned record, uint64_t start) {
    std::string info =
        commandOutput("istat -f ntfs" + offsetOption(start) + "'" + image + "' " + std::to_string(record) + " 2>/dev/null");
    // "Type: $DATA (128-2)   Name: N/A   Non-Resident   size: 40960 ...",
    // then the clusters, eight a line, up to the next attribute.
    std::vector<uint64_t> clusters;
    std::istringstream lines(info);
    std::string line;
    bool inData = false;
    while (std::getline(lines, line)) {
        if (line.rfind("Type: ", 0) == 0) {
            // Each "Type: " line opens a new attribute, so it switches collecting on or off for
            // the lines below it. The space after $DATA keeps longer type names from matching.
            inData = line.rfind("Type: $DATA ", 0) == 0 && line.find("Name: N/A") != std::string::npos;
            continue;
        }
        if (!inData) continue;
        std::istringstream words(line);
        // Stops at the first word that is not a number, so a line of text adds nothing.
        for (uint64_t cluster; words >> cluster;) clusters.push_back(cluster);
    }
    return clusters;
}

bool clusterAllocated(const std::string& image, uint64_t cluster, uint64_t start) {
    std::string info =
        commandOutput("blkstat -f ntfs" + offsetOption(start) + "'" + image + "' " + std::to_string(cluster) + " 2>/dev/null");
    // A free cluster is reported as "Not Allocated"; the newline in the search makes the word
    // begin the line, so that doesn't match.
    return info.find("\nAllocated") != std::string::npos;
}

std::vector<bool> clusterAllocation(const std::string& image, uint64_t start) {
    // "addr|alloc" heads the list, then "1234|a" or "1234|f" a cluster.
    std::vector<bool> allocated;
    std::istringstream lines(
        commandOutput("blkls -f ntfs -e -l" + offsetOption(start) + "'" + image + "' 2>/dev/null"));
    for (std::string line; std::getline(lines, line);) {
        size_t bar = line.find('|');
        if (bar == std::string::npos || !isdigit(static_cast<unsigned char>(line[0]))) continue;
        uint64_t cluster = std::stoull(line);
        // Indexed by cluster number: if cluster 5 came first, the vector would grow to 6 entries,
        // and clusters the list never names would stay false.
        if (allocated.size() <= cluster) allocated.resize(cluster + 1);
        allocated[cluster] = line.substr(bar + 1) == "a";
    }
    return allocated;
}

// One entry for each line ifind prints, with the attribute's type and id cut off: "66-128-2" gives
// 66. A cluster without an owner gives an empty list, as its message does not begin with a digit.
std::vector<unsigned> clusterOwners(const std::string& image, uint64_t cluster, uint64_t start) {
    // "66-128-2" a line, or "Inode not found".
    std::istringstream lines(commandOutput("ifind -f ntfs -a" + offsetOption(start) + "-d " + std::to_string(cluster) + " '" +
                                           image + "' 2>/dev/null"));
    std::vector<unsigned> owners;
    for (std::string line; std::getline(lines, line);)
        if (!line.empty() && isdigit(static_cast<unsigned char>(line[0]))) owners.push_back(unsigned(std::stoul(line)));
    return owners;
}

}  // namespace testing_support
