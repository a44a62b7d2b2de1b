/*
 * Builds fls and icat command lines for an NTFS image, runs them through the shell and turns the
 * fls listing into entries. Error output is discarded, so a failing tool shows up as an empty
 * result.
 */
#include "sleuth_kit.h"

#include <cctype>
#include <sstream>

#include "host_commands.h"

namespace testing_support {

namespace {

// In the first example below, the text from character 4 up to the tab is "* 33-128-1(realloc):".
// The star marks it deleted and is cut off, and stoul stops at the hyphen, giving record 33.
std::vector<FlsEntry> parseFls(const std::string& output) {
    std::vector<FlsEntry> entries;
    std::istringstream lines(output);
    std::string line;
    while (std::getline(lines, line)) {
        // "r/r * 33-128-1(realloc):\tname" or "d/d 65-144-2:\tname"
        size_t tab = line.find('\t');
        if (tab == std::string::npos || line.size() < 4) continue;
        FlsEntry e;
        e.folder = line[2] == 'd';
        std::string head = line.substr(4, tab - 4);
        e.deleted = head.rfind("* ", 0) == 0;
        if (e.deleted) head = head.substr(2);
        e.reallocated = head.find("(realloc)") != std::string::npos;
        // Checked before stoul, which would throw on text without a number.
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

std::vector<FlsEntry> flsFolders(const std::string& image, uint64_t start) {
    std::vector<FlsEntry> folders =
        parseFls(commandOutput("fls -f ntfs -r -D -p" + offsetOption(start) + "'" + image + "' 2>/dev/null"));
    // Record 5 is the NTFS root directory, which fls does not list itself.
    FlsEntry root{5, true, false, false, ""};
    folders.insert(folders.begin(), root);
    return folders;
}

std::string icat(const std::string& image, unsigned record, uint64_t start) {
    return commandOutput("icat -f ntfs" + offsetOption(start) + "'" + image + "' " + std::to_string(record) + " 2>/dev/null");
}

}  // namespace testing_support
