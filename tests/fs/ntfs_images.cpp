#include "ntfs_images.h"

#include <sys/stat.h>
#include <unistd.h>

#include <sstream>

#include "fixtures/tool_runner.h"
#include "image_source.h"
#include "support/run_program.h"

namespace fs_testing {

std::string windowsImage(const std::string& relativeXz) {
    std::string source = testing_support::testDataPath(relativeXz);
    struct stat st;
    if (stat(source.c_str(), &st) != 0) return "";
    std::string dir = std::string(QUARRIK_BINARY_DIR) + "/test-images";
    mkdir(dir.c_str(), 0755);
    std::string name = relativeXz.substr(relativeXz.rfind('/') + 1);
    name = name.substr(0, name.size() - 3);
    std::string target = dir + "/" + name;
    if (stat(target.c_str(), &st) == 0) return target;
    // Unpacked under a temporary name first, so that tests running side by
    // side never see half an image.
    std::string partial = target + ".part" + std::to_string(getpid());
    int status = -1;
    // Kept sparse: some images are mostly zeros.
    commandOutput("xz -dc '" + source + "' | cp --sparse=always /dev/stdin '" + partial + "' && mv '" + partial + "' '" +
                      target + "'",
                  &status);
    return status == 0 ? target : "";
}

std::string makeNtfsVolume(const std::string& dir, const std::string& name, int megabytes) {
    if (!toolExists("mkntfs")) return "";
    std::string image = dir + "/" + name;
    int status = -1;
    commandOutput("truncate -s " + std::to_string(megabytes) + "M '" + image + "' && /usr/sbin/mkntfs -F -Q -q -s 512 -c 4096 '" +
                      image + "' >/dev/null 2>&1",
                  &status);
    return status == 0 ? image : "";
}

bool copyIntoVolume(const std::string& image, const std::string& hostFile, const std::string& volumePath) {
    int status = -1;
    // ntfscp lives in /usr/sbin, which a user's PATH may lack.
    std::string ntfscp = fixtures::findTool("ntfscp");
    if (ntfscp.empty()) return false;
    commandOutput(ntfscp + " -f '" + image + "' '" + hostFile + "' '" + volumePath + "' >/dev/null 2>&1", &status);
    return status == 0;
}

namespace {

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
    FlsEntry root{5, true, false, false, ""};
    folders.insert(folders.begin(), root);
    return folders;
}

std::string icat(const std::string& image, unsigned record, uint64_t start) {
    return commandOutput("icat -f ntfs" + offsetOption(start) + "'" + image + "' " + std::to_string(record) + " 2>/dev/null");
}

}  // namespace fs_testing
