#include "pc/shipped_files.h"

#include <fcntl.h>
#include <strings.h>
#include <unistd.h>

#include <climits>
#include <vector>

namespace pc {

namespace {

// The install's data folder seen from its folder of programs; the build
// gives the one its install rules use.
#ifndef QUARRIK_DATA_FROM_BIN
#define QUARRIK_DATA_FROM_BIN "../share/quarrik"
#endif

struct ShippedFile {
    const char* canonical;  // the DOS name a program opens, in any case
    const char* hostName;   // its name in the machine's folder
    off_t size;
};

// Unicode.dat holds a byte for each UTF-16 code unit. A file of another
// size under that name in a folder a program is started in is something
// else (the name is common), and would give some or every name wrong
// characters: the machine's table stands in for it.
const ShippedFile shippedFiles[] = {{"UNICODE.DAT", "Unicode.dat", 65536}};

std::string chosenFolder;

// Found from the executable, never from the environment or the current
// folder, so that a program is the same wherever it is started from.
std::vector<std::string> foldersToLook() {
    if (!chosenFolder.empty()) return {chosenFolder};
    static const std::vector<std::string> found = [] {
        std::vector<std::string> folders;
        char path[PATH_MAX];
        ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
        if (length <= 0) return folders;
        std::string executable(path, size_t(length));
        size_t slash = executable.rfind('/');
        if (slash == std::string::npos) return folders;
        std::string own = executable.substr(0, slash);
        folders.push_back(own + "/" + QUARRIK_DATA_FROM_BIN);
        folders.push_back(own);
        return folders;
    }();
    return found;
}

bool holdsTheFile(const struct stat& status, const ShippedFile& file) {
    return S_ISREG(status.st_mode) && status.st_size == file.size;
}

int openShippedCopy(const ShippedFile& file, struct stat& status) {
    for (const std::string& folder : foldersToLook()) {
        std::string path = folder + "/" + file.hostName;
        // O_NONBLOCK: a FIFO put in its place must not stop the machine;
        // it is refused as not a file of the size.
        int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) continue;
        if (fstat(fd, &status) == 0 && holdsTheFile(status, file)) {
            fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
            return fd;
        }
        close(fd);
    }
    return -1;
}

}  // namespace

int openShippedInstead(const DosPath& path, const DosEntry& entry, struct stat& status) {
    // A program finds the file in the folder it was started in: the root
    // of A:, and its current folder when it starts.
    if (entry.kind != DosNameKind::valid || path.drive != 0 || !path.folders.empty()) return -1;
    for (const ShippedFile& file : shippedFiles) {
        // An 8.3 name comes in upper case, a long name as it was given.
        if (strcasecmp(entry.canonical.c_str(), file.canonical) != 0) continue;
        if (entry.exists && holdsTheFile(entry.status, file)) return -1;
        return openShippedCopy(file, status);
    }
    return -1;
}

void setShippedFolder(const std::string& folder) { chosenFolder = folder; }

}  // namespace pc
