// The input is a list of DOS calls, one a line: the first byte picks the
// call, the rest is its path. A: is a temporary host folder with files,
// folders and symbolic links (some leading inside, some out of it, one
// absolute, one to itself); B: is a folder inside A:. Beside A:'s folder
// lies another folder that no path may reach: every folder a path
// resolves to and every entry it names must lie under the drive's own
// folder, and no call may create or change anything outside it. What the calls
// create inside is removed after each input.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "pc/dos_drives.h"
#include "pc/dos_paths.h"
#include "pc/dos_spellings.h"
#include "pc/host_options.h"
#include "pc/machine.h"

namespace {

namespace fs = std::filesystem;

std::string base, rootA, rootB, outside;
std::set<std::string> layout;  // every path under rootA at the start

void makeTree() {
    char folder[] = "/tmp/quarrik-fuzz-paths-XXXXXX";
    if (!mkdtemp(folder)) std::abort();
    base = folder;
    std::atexit([] {
        std::error_code error;
        fs::remove_all(base, error);
    });
    rootA = base + "/root";
    rootB = rootA + "/SUB";
    outside = base + "/outside";
    for (const char* dir : {"/root", "/root/SUB", "/root/SUB/DEEP", "/root/sub2", "/root/Long folder name",
                            "/outside", "/outside/IN"})
        fs::create_directory(base + dir);
    for (const char* file : {"/root/README.TXT", "/root/lower.txt", "/root/Mixed.Txt", "/root/Long file name.txt",
                             "/root/SUB/INNER.TXT", "/root/SUB/DEEP/X", "/outside/SECRET.TXT"})
        std::ofstream(base + file) << "x";
    struct Link {
        const char* target;
        const char* name;
    };
    const Link links[] = {
        {"SUB", "/root/LINKIN"},          {"../outside", "/root/LINKOUT"},
        {"/tmp", "/root/ABSLINK"},        {"../outside/SECRET.TXT", "/root/FILEOUT"},
        {"..", "/root/DOTDOT"},           {"LOOP", "/root/LOOP"},
        {"../..", "/root/SUB/UP"},        {"../README.TXT", "/root/SUB/SIB"},
        {"..", "/root/SUB/PARENT"},       {"DEEP/../../LINKOUT", "/root/SUB/TWISTY"},
        {"missing", "/root/DANGLING"},    {base.c_str(), "/root/BASE"},
    };
    for (const Link& l : links) fs::create_symlink(l.target, base + l.name);
    for (const auto& entry : fs::recursive_directory_iterator(rootA)) layout.insert(entry.path().string());

    std::string a = "--drive=A=" + rootA, b = "--drive=B=" + rootB;
    char program[] = "quarrik";
    std::vector<char*> hostArgs = {program, a.data(), b.data()};
    std::vector<char*> dosArgs;
    std::string error;
    if (pc::parseHostCommandLine(int(hostArgs.size()), hostArgs.data(), dosArgs, error) != pc::HostParse::run) {
        std::fprintf(stderr, "%s\n", error.c_str());
        std::abort();
    }
}

std::string folderPath(int fd) {
    char link[64], path[4096];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    ssize_t n = readlink(link, path, sizeof path - 1);
    if (n < 0) __builtin_trap();
    return std::string(path, size_t(n));
}

bool under(const std::string& path, const std::string& root) {
    return path == root || path.compare(0, root.size() + 1, root + "/") == 0;
}

// The folder a walk reached, and the entry named in it, lie under `root`.
void checkUnder(int folderFd, const std::string& name, const std::string& root) {
    std::string folder = folderPath(folderFd);
    if (!under(folder, root)) __builtin_trap();
    if (name.empty() || name == ".") return;
    if (name == "..") return;  // a walk never names its parent: it steps there
    std::error_code error;
    fs::path real = fs::canonical(folder + "/" + name, error);
    if (!error && !under(real.string(), root)) __builtin_trap();
}

void locate(const std::string& text) {
    pc::DosPath path;
    std::shared_ptr<const pc::HostWalk> folder;
    pc::DosEntry entry;
    if (pc::locateDosEntry(text, path, folder, entry) != 0 || !folder) return;
    std::string root = path.drive == 0 ? rootA : path.drive == 1 ? rootB : "";
    if (root.empty()) __builtin_trap();
    checkUnder(folder->folderFd(), "", root);
    if (!entry.exists) return;
    if (entry.target) checkUnder(entry.target->folderFd(), entry.targetName, root);
    else checkUnder(folder->folderFd(), entry.hostName, root);
}

void dosCall(uint8_t function, const std::string& text, uint8_t al = 0) {
    pc::Regs regs;
    regs.setAh(function);
    regs.setAl(al);
    regs.ptr = const_cast<char*>(text.c_str());
    pc::interrupt(0x21, regs);
    if ((function == 0x3D || function == 0x3C) && !regs.carry) {
        pc::Regs close;
        close.ax = 0x3E00;
        close.bx = regs.ax;
        pc::interrupt(0x21, close);
    }
}

// The current folder of each drive lies under its root.
void checkCurrentFolders() {
    for (uint8_t drive = 0; drive < 2; ++drive) {
        pc::DosPath path;
        path.drive = drive;
        path.folders = pc::dosDrive(drive)->currentFolder;
        std::shared_ptr<const pc::HostWalk> walk;
        if (pc::openDosFolder(path, walk) == 0 && walk)
            checkUnder(walk->folderFd(), "", drive == 0 ? rootA : rootB);
    }
}

void restoreTree() {
    std::vector<fs::path> extra;
    for (const auto& entry : fs::recursive_directory_iterator(rootA))
        if (!layout.count(entry.path().string())) extra.push_back(entry.path());
    for (const fs::path& p : extra) fs::remove_all(p);
    // Nothing new outside the drives.
    size_t count = 0;
    for (const auto& entry : fs::recursive_directory_iterator(outside)) {
        (void)entry;
        ++count;
    }
    if (count != 2 || fs::file_size(outside + "/SECRET.TXT") != 1) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (base.empty()) makeTree();
    pc::forgetHostSpellings();
    dosCall(0x3B, "A:\\");
    dosCall(0x3B, "B:\\");
    pc::setCurrentDosDrive(0);
    std::string input(reinterpret_cast<const char*>(data), size);
    size_t at = 0;
    for (int calls = 0; at < input.size() && calls < 32; ++calls) {
        size_t end = input.find('\n', at);
        if (end == std::string::npos) end = input.size();
        std::string line = input.substr(at, end - at);
        at = end + 1;
        if (line.empty()) continue;
        uint8_t op = uint8_t(line[0]);
        std::string text = line.substr(1);
        if (text.find('\0') != std::string::npos) text.resize(text.find('\0'));
        switch (op % 8) {
        case 0: break;
        case 1: dosCall(0x3B, text); break;          // change folder
        case 2: dosCall(0x3D, text, op >> 6); break;  // open
        case 3: dosCall(0x4E, text); break;           // find first
        case 4: dosCall(0x39, text); break;           // make a folder
        case 5: dosCall(0x3C, text); break;           // create a file
        case 6: pc::setCurrentDosDrive(op >> 7); break;
        case 7: {                                     // find next
            pc::Regs next;
            next.ax = 0x4F00;
            pc::interrupt(0x21, next);
            break;
        }
        }
        locate(text);
        checkCurrentFolders();
    }
    restoreTree();
    return 0;
}
