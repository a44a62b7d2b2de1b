#include "pc/dos_spellings.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <map>
#include <set>
#include <vector>

#include "pc/dos_names.h"
#include "pc/name_text.h"

namespace pc {

namespace {

struct Stamp {
    dev_t device = 0;
    ino_t inode = 0;
    timespec modified{}, changed{};
    off_t size = 0;
    nlink_t links = 0;

    // Device and inode say which folder it is, the other fields whether it has changed. Searching
    // by these two alone finds the outdated record of a folder, which is then refreshed in place
    // instead of being stored twice.
    bool sameFolder(const Stamp& other) const {
        return device == other.device && inode == other.inode;
    }
    bool operator==(const Stamp& other) const {
        return sameFolder(other) && modified.tv_sec == other.modified.tv_sec &&
               modified.tv_nsec == other.modified.tv_nsec &&
               changed.tv_sec == other.changed.tv_sec &&
               changed.tv_nsec == other.changed.tv_nsec && size == other.size &&
               links == other.links;
    }
};

// Every host name of the folder, by the two keys it is looked up by.
// Sets keep the byte order that decides between spellings.
using Spellings = std::map<std::string, std::set<std::string>>;
struct Folder {
    Stamp stamp;
    Spellings shortNames;  // DOS 8.3 name -> host names that spell it
    Spellings longNames;   // folded long name -> host names
};

// A few folders are enough: a copy works in one destination folder at a
// time, and its parents are found by their upper-case names.
constexpr size_t rememberedFolders = 8;
std::vector<Folder> folders;
size_t nextReplaced = 0;

void stampFrom(const struct stat& st, Stamp& stamp) {
    stamp.device = st.st_dev;
    stamp.inode = st.st_ino;
    stamp.modified = st.st_mtim;
    stamp.changed = st.st_ctim;
    stamp.size = st.st_size;
    stamp.links = st.st_nlink;
}

bool stampOf(int folderFd, const struct stat* seen, Stamp& stamp) {
    struct stat st;
    if (!seen) {
        if (fstat(folderFd, &st) != 0) return false;
        seen = &st;
    }
    stampFrom(*seen, stamp);
    return true;
}

// The result points into the vector `folders`, so adding a record or clearing the vector can leave
// it dangling.
Folder* remembered(const Stamp& stamp) {
    for (Folder& folder : folders) {
        if (folder.stamp.sameFolder(stamp)) return &folder;
    }
    return nullptr;
}

void addName(Folder& folder, const std::string& name) {
    std::string key;
    if (dosNameOfHost(name, key)) folder.shortNames[key].insert(name);
    if (foldedName(name, key)) folder.longNames[key].insert(name);
}

void drop(Spellings& spellings, const std::string& key, const std::string& name) {
    auto it = spellings.find(key);
    if (it == spellings.end()) return;
    it->second.erase(name);
    if (it->second.empty()) spellings.erase(it);
}

void removeName(Folder& folder, const std::string& name) {
    std::string key;
    if (dosNameOfHost(name, key)) drop(folder.shortNames, key, name);
    if (foldedName(name, key)) drop(folder.longNames, key, name);
}

void read(int folderFd, Folder& folder) {
    folder.shortNames.clear();
    folder.longNames.clear();
    int listFd = openat(folderFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listFd < 0) return;
    DIR* dir = fdopendir(listFd);
    if (!dir) {
        close(listFd);
        return;
    }
    while (dirent* entry = readdir(dir)) {
        if (!std::strcmp(entry->d_name, ".") || !std::strcmp(entry->d_name, "..")) continue;
        addName(folder, entry->d_name);
    }
    closedir(dir);
}

// The folder remembered for `folderFd`, read again unless it is as it was.
Folder* current(int folderFd, const struct stat* seen) {
    Stamp stamp;
    if (!stampOf(folderFd, seen, stamp)) return nullptr;
    Folder* folder = remembered(stamp);
    if (!folder) {
        if (folders.size() < rememberedFolders) {
            folders.emplace_back();
            folder = &folders.back();
        } else {
            folder = &folders[nextReplaced];
            nextReplaced = (nextReplaced + 1) % rememberedFolders;
        }
        folder->stamp = Stamp{};
    }
    if (!(folder->stamp == stamp)) {
        read(folderFd, *folder);
        folder->stamp = stamp;
    }
    return folder;
}

// The spelling `preferred` when a host entry has it, else the first.
std::string chosen(const Spellings& spellings, const std::string& key, const std::string& preferred) {
    auto it = spellings.find(key);
    if (it == spellings.end()) return std::string();
    return it->second.count(preferred) ? preferred : *it->second.begin();
}

Folder* upToDate(const struct stat& seen) {
    Stamp stamp;
    stampFrom(seen, stamp);
    Folder* folder = remembered(stamp);
    return folder && folder->stamp == stamp ? folder : nullptr;
}

KnownEntry known(const std::string& hostName) { return hostName.empty() ? KnownEntry::missing : KnownEntry::found; }

}  // namespace

std::string otherSpelling(int folderFd, const std::string& canonical, const struct stat* seen) {
    Folder* folder = current(folderFd, seen);
    return folder ? chosen(folder->shortNames, canonical, utf8FromDos(canonical)) : std::string();
}

std::string longSpelling(int folderFd, const std::string& name, const struct stat* seen) {
    std::string key;
    Folder* folder = current(folderFd, seen);
    return folder && foldedName(name, key) ? chosen(folder->longNames, key, name) : std::string();
}

KnownEntry knownEntry(const struct stat& seen, const std::string& canonical, std::string& hostName) {
    Folder* folder = upToDate(seen);
    if (!folder) return KnownEntry::unknown;
    hostName = chosen(folder->shortNames, canonical, utf8FromDos(canonical));
    return known(hostName);
}

KnownEntry knownLongEntry(const struct stat& seen, const std::string& name, std::string& hostName) {
    Folder* folder = upToDate(seen);
    std::string key;
    if (!folder || !foldedName(name, key)) return KnownEntry::unknown;
    hostName = chosen(folder->longNames, key, name);
    return known(hostName);
}

bool changeHostFolder(int folderFd, HostChange kind, const std::string& name, const std::function<bool()>& change,
                      const struct stat* seen) {
    Stamp before;
    bool known = stampOf(folderFd, seen, before);
    bool done = change();
    Folder* folder = known ? remembered(before) : nullptr;
    if (!done || !folder) return done;
    Stamp after;
    // Only a folder that was up to date before the change is kept.
    if (kind != HostChange::other && folder->stamp == before && stampOf(folderFd, nullptr, after) &&
        after.sameFolder(before)) {
        folder->stamp = after;
        if (kind == HostChange::makes) addName(*folder, name);
        else removeName(*folder, name);
    } else {
        folder->stamp = Stamp{};
    }
    return done;
}

void forgetHostSpellings() {
    folders.clear();
    nextReplaced = 0;
}

}  // namespace pc
