/*
 * Remembers the listings of up to eight folders and answers from them which host name spells a DOS
 * name. A listing holds while its Stamp equals the folder's present status: otherSpelling reads
 * the folder again when they differ, while knownEntry just answers unknown. changeHostFolder runs
 * a change and carries the listing across it. The listings are plain globals without a lock, so
 * calls must not overlap.
 */
#include "pc/dos_spellings.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <set>
#include <vector>

#include "pc/dos_names.h"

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

struct Folder {
    Stamp stamp;
    std::map<std::string, std::string> spellings;  // DOS name -> host name
    std::set<std::string> upperCase;               // DOS names spelt so on the host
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

void read(int folderFd, Folder& folder) {
    folder.spellings.clear();
    folder.upperCase.clear();
    // Opening "." anew gives the listing its own read position and a descriptor closedir may
    // close; folderFd stays as the caller had it.
    int listFd = openat(folderFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listFd < 0) return;
    DIR* dir = fdopendir(listFd);
    if (!dir) {
        close(listFd);
        return;
    }
    while (dirent* entry = readdir(dir)) {
        std::string name = entry->d_name, canonical;
        if (!isHostName83(name)) continue;
        checkDosName(name, canonical);
        if (name == canonical) {
            folder.upperCase.insert(canonical);
            continue;
        }
        // readdir gives names in no fixed order, so the smallest wins: of "readme.txt" and
        // "Readme.txt" the second is kept, as "R" (52h) sorts before "r" (72h).
        auto it = folder.spellings.find(canonical);
        if (it == folder.spellings.end()) {
            folder.spellings.emplace(canonical, name);
        } else if (name < it->second) {
            it->second = name;
        }
    }
    closedir(dir);
}

}  // namespace

std::string otherSpelling(int folderFd, const std::string& canonical, const struct stat* seen) {
    Stamp stamp;
    if (!stampOf(folderFd, seen, stamp)) return std::string();
    Folder* folder = remembered(stamp);
    if (!folder) {
        if (folders.size() < rememberedFolders) {
            folders.emplace_back();
            folder = &folders.back();
        } else {
            // Slots are reused in turn: the ninth folder takes slot 0, the tenth slot 1.
            folder = &folders[nextReplaced];
            nextReplaced = (nextReplaced + 1) % rememberedFolders;
        }
        // A blank stamp does not match a real folder, which forces the read below and with it the
        // clearing of the names left by the slot's former folder.
        folder->stamp = Stamp{};
    }
    if (!(folder->stamp == stamp)) {
        read(folderFd, *folder);
        // This stamp was taken before the read. If the folder's times move during the read, the
        // next call sees a difference and reads again.
        folder->stamp = stamp;
    }
    auto it = folder->spellings.find(canonical);
    return it == folder->spellings.end() ? std::string() : it->second;
}

KnownEntry knownEntry(const struct stat& seen, const std::string& canonical, std::string& hostName) {
    Stamp stamp;
    stampFrom(seen, stamp);
    Folder* folder = remembered(stamp);
    if (!folder || !(folder->stamp == stamp)) return KnownEntry::unknown;
    if (folder->upperCase.count(canonical)) {
        hostName = canonical;
        return KnownEntry::found;
    }
    auto it = folder->spellings.find(canonical);
    if (it == folder->spellings.end()) return KnownEntry::missing;
    hostName = it->second;
    return KnownEntry::found;
}

bool changeHostFolder(int folderFd, HostChange kind, const std::string& name, const std::function<bool()>& change,
                      const struct stat* seen) {
    Stamp before;
    bool known = stampOf(folderFd, seen, before);
    bool done = change();
    // Looked up after `change` has run, because the callback may itself use the listings and move
    // or replace records.
    Folder* folder = known ? remembered(before) : nullptr;
    if (!done || !folder) return done;
    Stamp after;
    // Only a folder that was up to date before the change is kept.
    if (kind != HostChange::other && folder->stamp == before && stampOf(folderFd, nullptr, after) &&
        after.sameFolder(before)) {
        // The change has altered the folder's times, so keeping the old stamp would cost a full
        // read at the next lookup. Correcting one name and taking the new stamp avoids that.
        folder->stamp = after;
        if (kind == HostChange::makesUpperCase) folder->upperCase.insert(name);
        else folder->upperCase.erase(name);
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
