#include "pc/dos_host_walk.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "pc/dos_names.h"
#include "pc/dos_spellings.h"
#include "pc/name_text.h"

namespace pc {

namespace {

// The kernel gives up after 40 links in one path; a walk does the same.
constexpr int maxLinks = 40;

}  // namespace

HostWalk::HostWalk(int rootFd) { folders.push_back(rootFd); }

HostWalk::~HostWalk() {
    for (size_t i = 1; i < folders.size(); ++i) {
        if (folders[i] >= 0) close(folders[i]);
    }
}

std::unique_ptr<HostWalk> HostWalk::clone() const {
    std::unique_ptr<HostWalk> copy(new HostWalk);
    copy->folders.push_back(folders[0]);
    for (size_t i = 1; i < folders.size(); ++i) {
        // A failed dup leaves -1, on which every later step fails.
        copy->folders.push_back(fcntl(folders[i], F_DUPFD_CLOEXEC, 0));
    }
    copy->linksFollowed = linksFollowed;
    // A copy is for following links: it goes elsewhere at once.
    copy->placesKnown = false;
    return copy;
}

std::vector<std::string> HostWalk::hostNames() const {
    std::vector<std::string> names;
    int listFd = openat(folderFd(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listFd < 0) return names;
    DIR* dir = fdopendir(listFd);
    if (!dir) {
        close(listFd);
        return names;
    }
    while (dirent* entry = readdir(dir)) {
        if (!std::strcmp(entry->d_name, ".") || !std::strcmp(entry->d_name, "..")) continue;
        names.push_back(entry->d_name);
    }
    closedir(dir);
    std::sort(names.begin(), names.end());
    return names;
}

std::string HostWalk::findEntry(const std::string& canonical, struct stat& status) const {
    const struct stat* seen = folderStatus();
    std::string hostName;
    KnownEntry known = seen ? knownEntry(*seen, canonical, hostName) : KnownEntry::unknown;
    // A folder remembered as it is now tells without a look at the host:
    // a copy asks for many names its folder does not hold yet.
    if (known == KnownEntry::missing) return std::string();
    if (known == KnownEntry::found)
        return fstatat(folderFd(), hostName.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0 ? hostName : std::string();
    // The upper-case spelling wins anyway, so when it is there the folder
    // need not be read.
    std::string upper = utf8FromDos(canonical);
    if (fstatat(folderFd(), upper.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0) return upper;
    std::string other = otherSpelling(folderFd(), canonical, seen);
    if (other.empty() || fstatat(folderFd(), other.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) return std::string();
    return other;
}

std::string HostWalk::findLongEntry(const std::string& name, struct stat& status) const {
    const struct stat* seen = folderStatus();
    std::string hostName;
    KnownEntry known = seen ? knownLongEntry(*seen, name, hostName) : KnownEntry::unknown;
    if (known == KnownEntry::missing) return std::string();
    if (known == KnownEntry::found)
        return fstatat(folderFd(), hostName.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0 ? hostName : std::string();
    if (fstatat(folderFd(), name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0) return name;
    std::string other = longSpelling(folderFd(), name, seen);
    if (other.empty() || fstatat(folderFd(), other.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) return std::string();
    return other;
}

bool HostWalk::enterFound(const std::string& name, const struct stat& status) {
    if (S_ISLNK(status.st_mode)) return enter(name);
    if (!S_ISDIR(status.st_mode)) return false;
    // O_NOFOLLOW: an entry swapped for a link since it was found is
    // refused; one swapped for another folder is entered, and the status
    // kept then no longer matches it, so that stillInPlace says no.
    int fd = openat(folderFd(), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return false;
    folders.push_back(fd);
    if (placesKnown) {
        if (!hostPath.empty()) hostPath += '/';
        hostPath += name;
        status_ = status;
        statusSeen = true;
    }
    return true;
}

bool HostWalk::stillInPlace() const {
    if (!placesKnown || linksFollowed != 0) return false;
    if (hostPath.empty()) {
        statusSeen = fstat(folders[0], &status_) == 0;
        return statusSeen;
    }
    struct stat st;
    // The kernel looks the names up from the root as a fresh walk would;
    // what it finds must be the very folder the walk holds.
    if (fstatat(folders[0], hostPath.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISDIR(st.st_mode) ||
        !statusSeen || st.st_dev != status_.st_dev || st.st_ino != status_.st_ino) {
        statusSeen = false;
        return false;
    }
    status_ = st;
    return true;
}

bool HostWalk::leave() {
    if (atRoot()) return false;
    placesKnown = false;
    statusSeen = false;
    close(folders.back());
    folders.pop_back();
    return true;
}

bool HostWalk::follow(std::string& name) {
    for (;;) {
        if (name == ".") return true;
        struct stat st;
        if (fstatat(folderFd(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return true;
        if (!S_ISLNK(st.st_mode)) return true;
        if (++linksFollowed > maxLinks) return false;
        std::string target(size_t(st.st_size > 0 ? st.st_size : 0) + 256, '\0');
        ssize_t length = readlinkat(folderFd(), name.c_str(), target.data(), target.size());
        if (length <= 0 || size_t(length) >= target.size()) return false;
        target.resize(size_t(length));
        if (target[0] == '/') return false;

        std::vector<std::string> parts;
        size_t start = 0;
        while (start <= target.size()) {
            size_t end = target.find('/', start);
            if (end == std::string::npos) end = target.size();
            std::string part = target.substr(start, end - start);
            if (!part.empty() && part != ".") parts.push_back(part);
            start = end + 1;
        }
        if (parts.empty()) {
            name = ".";
            return true;
        }
        for (size_t i = 0; i + 1 < parts.size(); ++i) {
            if (parts[i] == "..") {
                if (!leave()) return false;
            } else if (!enter(parts[i])) {
                return false;
            }
        }
        name = parts.back();
        if (name == "..") {
            if (!leave()) return false;
            name = ".";
        }
    }
}

bool HostWalk::enter(std::string name) {
    if (!follow(name)) return false;
    if (name == ".") return true;
    // O_NOFOLLOW: an entry swapped for a link since `follow` looked at it
    // is refused, never followed.
    int fd = openat(folderFd(), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return false;
    folders.push_back(fd);
    placesKnown = false;
    statusSeen = false;
    return true;
}

}  // namespace pc
