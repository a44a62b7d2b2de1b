// The input is a list of DOS calls, one a line: the first byte picks the
// call, the rest is its path. The long-name calls take it in DOS
// characters or, after the call that switches the machine's name mode,
// as UTF-16LE; a rename takes the part before the first '|' as the old
// name. A: is a temporary host folder with files, folders and symbolic
// links (some leading inside, some out of it, one absolute, one to
// itself) and names with characters code page 437 lacks; B: is a folder
// inside A:. Beside A:'s folder lies another folder that no path may
// reach: every folder a path resolves to and every entry it names must
// lie under the drive's own folder, and no call may create or change
// anything outside it. After each input A: is made as it was again.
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
#include "pc/name_text.h"
#include "pc/dos_spellings.h"
#include "pc/host_options.h"
#include "pc/machine.h"

namespace {

namespace fs = std::filesystem;

std::string base, rootA, rootB, outside;
std::set<std::string> layout;  // every path under rootA at the start
ino_t rootBInode = 0;
mode_t secretMode = 0;
bool utf16Names = false;

// A:'s entries; the folders A: and B: themselves stay.
void fillRoot() {
    for (const char* dir : {"/root/SUB", "/root/SUB/DEEP", "/root/sub2", "/root/Long folder name",
                            "/root/Папка", "/root/Long folder name/Deeper"})
        fs::create_directory(base + dir);
    for (const char* file : {"/root/README.TXT", "/root/lower.txt", "/root/Mixed.Txt", "/root/Long file name.txt",
                             "/root/SUB/INNER.TXT", "/root/SUB/DEEP/X", "/root/CAFÉ.TXT", "/root/Папка/日本.txt",
                             "/root/______.txt", "/root/trail.", "/root/a\\b"})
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
        {"../outside/NEW.TXT", "/root/Link to new"},  {"Папка", "/root/Ссылка"},
    };
    for (const Link& l : links) fs::create_symlink(l.target, base + l.name);
}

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
    for (const char* dir : {"/root", "/outside", "/outside/IN"}) fs::create_directory(base + dir);
    std::ofstream(base + "/outside/SECRET.TXT") << "x";
    fillRoot();
    for (const auto& entry : fs::recursive_directory_iterator(rootA)) layout.insert(entry.path().string());
    struct stat st;
    if (stat(rootB.c_str(), &st) != 0) std::abort();
    rootBInode = st.st_ino;
    if (stat((outside + "/SECRET.TXT").c_str(), &st) != 0) std::abort();
    secretMode = st.st_mode;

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

void locate(const std::string& text, pc::NameForm form = pc::NameForm::shortNames) {
    pc::DosPath path;
    std::shared_ptr<const pc::HostWalk> folder;
    pc::DosEntry entry;
    if (pc::locateDosEntry(text, path, folder, entry, form) != 0 || !folder) return;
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

// A long-name call with the text as its path (and for 7156h, the part
// after the first '|' as the new name), in the name mode of the moment.
void longCall(uint8_t al, const std::string& text, uint16_t bx = 0, uint16_t cx = 0, uint16_t dx = 0) {
    std::string from = text, to;
    size_t bar = std::string::npos;
    if (utf16Names) {
        for (size_t i = 0; i + 1 < text.size(); i += 2) {
            if (text[i] == '|' && text[i + 1] == 0) {
                bar = i;
                break;
            }
        }
    } else {
        bar = text.find('|');
    }
    if (al == 0x56 && bar != std::string::npos) {
        from = text.substr(0, bar);
        to = text.substr(bar + (utf16Names ? 2 : 1));
    }
    // Both ended as the mode wants: a NUL, or a 0000h unit.
    from.append(utf16Names ? 3 : 1, '\0');
    to.append(utf16Names ? 3 : 1, '\0');
    uint8_t record[318];
    int64_t position = int64_t(dx) << 4;
    pc::Regs regs;
    regs.setAh(0x71);
    regs.setAl(al);
    regs.bx = bx;
    regs.cx = cx;
    regs.dx = dx;
    regs.ptr = from.data();
    regs.esPtr = al == 0x56 ? static_cast<void*>(to.data()) : record;
    pc::interrupt(0x21, regs);
    if (al == 0x6C && !regs.carry) {
        uint16_t handle = regs.ax;
        pc::Regs seek;
        seek.ax = 0x7142;
        seek.bx = handle;
        seek.ptr = &position;
        pc::interrupt(0x21, seek);
        pc::Regs write;
        write.ax = 0x4000;
        write.bx = handle;
        write.cx = 1;
        write.ptr = const_cast<char*>("w");
        pc::interrupt(0x21, write);
        pc::Regs close;
        close.ax = 0x3E00;
        close.bx = handle;
        pc::interrupt(0x21, close);
    }
    if (al == 0x4E && !regs.carry) {
        uint16_t handle = regs.ax;
        for (int i = 0; i < 4; ++i) {
            pc::Regs next;
            next.ax = 0x714F;
            next.bx = handle;
            next.esPtr = record;
            pc::interrupt(0x21, next);
        }
        pc::Regs close;
        close.ax = 0x71A1;
        close.bx = handle;
        pc::interrupt(0x21, close);
    }
}

// The path a long-name call took, as UTF-8; false when it has none.
bool longPathOf(const std::string& text, std::string& utf8) {
    if (!utf16Names) {
        utf8 = pc::utf8FromDos(text);
        return true;
    }
    std::vector<uint16_t> units;
    for (size_t i = 0; i + 1 < text.size(); i += 2) units.push_back(uint16_t(uint8_t(text[i]) | (uint8_t(text[i + 1]) << 8)));
    return pc::utf8FromUtf16(units.data(), units.size(), utf8);
}

void locateLong(const std::string& text) {
    std::string utf8;
    if (longPathOf(text, utf8)) locate(utf8, pc::NameForm::longNames);
}

void setNameMode(bool utf16) {
    pc::Regs regs;
    regs.ax = 0x71F0;
    regs.setBl(utf16);
    pc::interrupt(0x21, regs);
    utf16Names = utf16;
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

void restoreTree(bool changed) {
    std::vector<fs::path> extra;
    for (const auto& entry : fs::recursive_directory_iterator(rootA))
        if (!layout.count(entry.path().string())) extra.push_back(entry.path());
    for (const fs::path& p : extra) fs::remove_all(p);
    // Nothing new outside the drives, nothing there changed.
    size_t count = 0;
    for (const auto& entry : fs::recursive_directory_iterator(outside)) {
        (void)entry;
        ++count;
    }
    struct stat secret;
    if (count != 2 || stat((outside + "/SECRET.TXT").c_str(), &secret) != 0 || secret.st_size != 1 ||
        secret.st_mode != secretMode)
        __builtin_trap();
    if (!changed) return;
    // Removed, renamed or made read-only: A: is made anew around B:'s
    // folder, which is kept (B: holds it open) when it is still there.
    for (const auto& entry : fs::directory_iterator(rootA)) {
        if (entry.path() != rootB) fs::remove_all(entry.path());
    }
    std::error_code error;
    if (fs::is_directory(fs::symlink_status(rootB, error))) {
        for (const auto& entry : fs::directory_iterator(rootB)) fs::remove_all(entry.path());
    }
    fillRoot();
    struct stat st;
    if (stat(rootB.c_str(), &st) != 0) __builtin_trap();
    if (st.st_ino != rootBInode) {
        std::string option = "B=" + rootB, message;
        if (!pc::applyDriveOption(option.c_str(), message)) __builtin_trap();
        rootBInode = st.st_ino;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (base.empty()) makeTree();
    pc::forgetHostSpellings();
    setNameMode(false);
    dosCall(0x3B, "A:\\");
    dosCall(0x3B, "B:\\");
    pc::setCurrentDosDrive(0);
    bool changed = false;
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
        // UTF-16 names are full of zero bytes; DOS characters end at one.
        bool isLong = op % 16 >= 8 && op % 16 != 14;
        if (!(isLong && utf16Names) && text.find('\0') != std::string::npos) text.resize(text.find('\0'));
        switch (op % 16) {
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
        case 8: {  // open or create, extended size, seek and write a byte
            static const uint16_t actions[] = {0x01, 0x10, 0x12, 0x11};
            longCall(0x6C, text, uint16_t(0x1002), 0, actions[(op >> 4) & 3]);
            changed = true;  // a byte written into a file of the tree
            break;
        }
        case 9: longCall(0x39, text); break;           // make a folder
        case 10: longCall(0x3B, text); break;          // change folder
        case 11: longCall(0x4E, text, 0, op >> 4); break;  // find first, next, close
        case 12: longCall(0x56, text); changed = true; break;  // rename
        case 13: longCall(0x3A, text); changed = true; break;  // remove a folder
        case 14: setNameMode(op >> 7); break;
        case 15:                                        // delete, or the read-only bit
            if (op & 0x10) longCall(0x43, text, 0x01, (op >> 5) & 1);
            else longCall(0x41, text);
            changed = true;
            break;
        }
        if (isLong) locateLong(text);
        else locate(text);
        checkCurrentFolders();
    }
    setNameMode(false);
    restoreTree(changed);
    return 0;
}
