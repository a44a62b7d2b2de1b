#include "pc/dos_folders.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "pc/disk_images.h"
#include "pc/dos_drives.h"
#include "pc/dos_errors.h"
#include "pc/dos_paths.h"
#include "pc/dos_spellings.h"
#include "pc/dos_times.h"
#include "pc/long_names.h"
#include "pc/name_text.h"

namespace pc {

namespace {

// A current folder must fit the 64 bytes that function 47h fills, and
// with long names the 260 that 7147h fills.
constexpr size_t maxCurrentFolder = 63;
constexpr size_t maxLongCurrentFolder = maxLongPath - 1;

constexpr uint16_t attributeReadOnly = 0x01, attributeVolume = 0x08, attributeDirectory = 0x10,
                   attributeArchive = 0x20;

// The folders as 7147h gives them: DOS characters, '_' for each character
// they lack.
std::string longText(const std::vector<DosFolderStep>& folders) {
    std::string text, dos;
    bool exact;
    for (const DosFolderStep& folder : folders) {
        if (!text.empty()) text += '\\';
        if (folder.longName) {
            listedLongName(folder.name, dos, exact);
            text += dos;
        } else {
            text += folder.name;
        }
    }
    return text;
}

// The host refuses a name of its own accord only for its form, as a name
// DOS refuses: its file system takes fewer characters or bytes.
uint16_t hostRefusal() {
    return errno == EINVAL || errno == EILSEQ || errno == ENAMETOOLONG ? errorPathNotFound : errorAccessDenied;
}

// The entry that keeps the time and attributes of the file or folder
// `text` names. `root`, when given, is set for a path that names the
// root, which has no entry; without it that is errorPathNotFound.
uint16_t locateTimedEntry(const std::string& text, NameForm form, std::shared_ptr<const HostWalk>& folder,
                          DosEntry& entry, bool* root = nullptr) {
    DosPath path;
    if (uint16_t error = parseDosPath(text, path, form)) return error;
    NameForm lastForm = form;
    // A folder's time is kept in its parent, under its name.
    if (path.last == "." || path.last == "..") {
        if (path.last == "..") {
            if (path.folders.empty()) return errorPathNotFound;
            path.folders.pop_back();
        }
        if (path.folders.empty()) {
            if (!root) return errorPathNotFound;
            *root = true;
            return 0;
        }
        path.last = path.folders.back().name;
        lastForm = path.folders.back().longName ? NameForm::longNames : NameForm::shortNames;
        path.folders.pop_back();
    }
    if (path.last.empty()) {
        if (!root || !path.folders.empty()) return errorPathNotFound;
        *root = true;
        return 0;
    }
    if (uint16_t error = openDosFolder(path, folder)) return error;
    if (uint16_t error = findDosEntry(folder, path.last, entry, lastForm)) return error;
    if (entry.kind == DosNameKind::device) return errorAccessDenied;
    if (entry.kind == DosNameKind::invalid || !entry.exists) return errorFileNotFound;
    if (!S_ISREG(entry.status.st_mode) && !S_ISDIR(entry.status.st_mode)) return errorAccessDenied;
    return 0;
}

// A name DOS refuses gets the answer 3Ch gives it.
uint16_t refusedName(const DosEntry& entry) {
    if (entry.kind == DosNameKind::invalid) return errorPathNotFound;
    if (entry.kind == DosNameKind::device) return errorAccessDenied;
    return 0;
}

bool sameHostFolder(const HostWalk& one, const HostWalk& other) {
    struct stat a, b;
    return fstat(one.folderFd(), &a) == 0 && fstat(other.folderFd(), &b) == 0 && a.st_dev == b.st_dev &&
           a.st_ino == b.st_ino;
}

// Moves entry `from` of folder `fromFd` to `to` in folder `toFd`, never
// over an entry there, even one the host makes in the meantime. False
// with errno set when it stays where it was.
bool moveEntry(int fromFd, const std::string& from, int toFd, const std::string& to) {
    if (renameat2(fromFd, from.c_str(), toFd, to.c_str(), RENAME_NOREPLACE) == 0) return true;
    if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) return false;
    // A host file system that cannot be asked so: a second name is never
    // made over another either.
    if (linkat(fromFd, from.c_str(), toFd, to.c_str(), 0) == 0) {
        if (unlinkat(fromFd, from.c_str(), 0) == 0) return true;
        int failure = errno;
        unlinkat(toFd, to.c_str(), 0);
        errno = failure;
        return false;
    }
    if (errno != EPERM && errno != EOPNOTSUPP) return false;
    // Nor has it second names: only a look just before the move is left.
    struct stat there;
    if (fstatat(toFd, to.c_str(), &there, AT_SYMLINK_NOFOLLOW) == 0) {
        errno = EEXIST;
        return false;
    }
    return errno == ENOENT && renameat(fromFd, from.c_str(), toFd, to.c_str()) == 0;
}

}  // namespace

uint16_t dosMakeFolder(const std::string& text, NameForm form) {
    DosPath path;
    std::shared_ptr<const HostWalk> folder;
    DosEntry entry;
    if (uint16_t error = locateNamedEntry(text, path, folder, entry, form)) return error;
    if (!entry.hostName.empty()) return errorAccessDenied;
    bool made = changeHostFolder(
        folder->folderFd(), HostChange::makes, entry.createName,
        [&] { return mkdirat(folder->folderFd(), entry.createName.c_str(), 0777) == 0; }, folder->folderStatus());
    if (!made) return hostRefusal();
    return 0;
}

uint16_t dosRemoveFolder(const std::string& text, NameForm form) {
    DosPath path;
    std::shared_ptr<const HostWalk> folder;
    DosEntry entry;
    if (uint16_t error = locateNamedEntry(text, path, folder, entry, form)) return error;
    if (entry.canonical == "." || entry.canonical == "..") return errorAccessDenied;
    if (!entry.exists) return errorPathNotFound;
    struct stat own;
    if (fstatat(folder->folderFd(), entry.hostName.c_str(), &own, AT_SYMLINK_NOFOLLOW) != 0) return errorPathNotFound;
    if (!S_ISDIR(own.st_mode)) return errorAccessDenied;
    for (uint8_t index = 0; index < dosDriveCount; ++index) {
        DosDrive* drive = dosDrive(index);
        if (!drive || drive->notReady || drive->currentFolder.empty()) continue;
        DosPath current;
        current.drive = index;
        current.folders = drive->currentFolder;
        std::shared_ptr<const HostWalk> walk;
        struct stat st;
        if (openDosFolder(current, walk) == 0 && fstat(walk->folderFd(), &st) == 0 && st.st_dev == own.st_dev &&
            st.st_ino == own.st_ino)
            return errorCurrentFolder;
    }
    bool removed = changeHostFolder(
        folder->folderFd(), HostChange::removes, entry.hostName,
        [&] { return unlinkat(folder->folderFd(), entry.hostName.c_str(), AT_REMOVEDIR) == 0; },
        folder->folderStatus());
    return removed ? 0 : errorAccessDenied;
}

uint16_t dosChangeFolder(const std::string& text, NameForm form) {
    DosPath path;
    if (uint16_t error = parseDosPath(text, path, form)) return error;
    if (path.last == "..") {
        if (path.folders.empty()) return errorPathNotFound;
        path.folders.pop_back();
    } else if (!path.last.empty() && path.last != ".") {
        std::string name;
        bool longName = form == NameForm::longNames;
        DosNameKind kind = longName ? checkLongName(path.last, name) : checkDosName(path.last, name);
        if (kind != DosNameKind::valid) return errorPathNotFound;
        path.folders.push_back({name, longName});
    }
    std::shared_ptr<const HostWalk> folder;
    if (uint16_t error = openDosFolder(path, folder)) return error;
    size_t limit = form == NameForm::longNames ? maxLongCurrentFolder : maxCurrentFolder;
    if (longText(path.folders).size() > limit) return errorPathNotFound;
    driveOf(path).currentFolder = path.folders;
    return 0;
}

uint16_t dosDeleteFile(const std::string& text, NameForm form) {
    DosPath path;
    std::shared_ptr<const HostWalk> folder;
    DosEntry entry;
    if (uint16_t error = locateExistingFile(text, path, folder, entry, form)) return error;
    // A read-only file is not deleted, as on FAT.
    if (!(entry.status.st_mode & S_IWUSR)) return errorAccessDenied;
    // The name goes, not what a link points at: deleting a link frees no
    // room on the drive.
    struct stat own;
    bool isLink = fstatat(folder->folderFd(), entry.hostName.c_str(), &own, AT_SYMLINK_NOFOLLOW) ==
                      0 && S_ISLNK(own.st_mode);
    // Nor is a disk the BIOS serves: its bytes would go with the run.
    if (!isLink && attachedDiskOf(entry.status) >= 0) return errorAccessDenied;
    bool removed = changeHostFolder(
        folder->folderFd(), HostChange::removes, entry.hostName,
        [&] { return unlinkat(folder->folderFd(), entry.hostName.c_str(), 0) == 0; }, folder->folderStatus());
    if (!removed) return errorAccessDenied;
    if (!isLink) accountDosDriveBytes(driveOf(path), -int64_t(entry.status.st_size));
    return 0;
}

uint16_t dosRenameFile(const std::string& fromText, const std::string& toText, NameForm form) {
    DosPath from, to;
    if (uint16_t error = parseDosPath(fromText, from, form)) return error;
    if (uint16_t error = parseDosPath(toText, to, form)) return error;
    if (from.drive != to.drive) return errorNotSameDevice;
    std::shared_ptr<const HostWalk> fromFolder, toFolder;
    DosEntry old, fresh;
    if (uint16_t error = openDosFolder(from, fromFolder)) return error;
    if (uint16_t error = findDosEntry(fromFolder, from.last, old, form)) return error;
    if (uint16_t error = refusedName(old)) return error;
    if (!old.exists) return errorFileNotFound;
    if (!S_ISREG(old.status.st_mode)) return errorAccessDenied;
    // The name moves, not what a link points at; a disk the BIOS serves
    // stays where its option put it.
    struct stat own;
    if (fstatat(fromFolder->folderFd(), old.hostName.c_str(), &own, AT_SYMLINK_NOFOLLOW) != 0)
        return errorFileNotFound;
    bool isLink = S_ISLNK(own.st_mode);
    if (!isLink && attachedDiskOf(old.status) >= 0) return errorAccessDenied;

    if (uint16_t error = openDosFolder(to, toFolder)) return error;
    if (uint16_t error = findDosEntry(toFolder, to.last, fresh, form)) return error;
    if (uint16_t error = refusedName(fresh)) return error;
    bool oneFolder = sameHostFolder(*fromFolder, *toFolder);
    // Taken, if only by a link that leads out or, for 8.3 names, by the
    // file itself under another spelling. A long name may take another
    // spelling of its own.
    bool ownSpelling = form == NameForm::longNames && oneFolder && fresh.hostName == old.hostName;
    if (ownSpelling && fresh.createName == old.hostName) return 0;
    if (!fresh.hostName.empty() && !ownSpelling) return errorAccessDenied;
    // A link's target is read from the folder it lies in: in another one
    // it would name something else, maybe outside the drive.
    if (isLink && !oneFolder) return errorAccessDenied;

    // The name leaves one folder and comes to the other, in upper case, and
    // what is known of both follows; one folder changed twice at once is
    // read again instead.
    HostChange leaves = oneFolder ? HostChange::other : HostChange::removes;
    HostChange comes = oneFolder ? HostChange::other : HostChange::makes;
    int fromFd = fromFolder->folderFd(), toFd = toFolder->folderFd();
    int failure = 0;
    bool moved = changeHostFolder(
        toFd, comes, fresh.createName,
        [&] {
            return changeHostFolder(
                fromFd, leaves, old.hostName,
                [&] {
                    if (moveEntry(fromFd, old.hostName, toFd, fresh.createName)) return true;
                    failure = errno;
                    return false;
                },
                fromFolder->folderStatus());
        },
        toFolder->folderStatus());
    // Another host file system below the drive's folder: the program copies
    // the file, as it would to another drive.
    if (!moved) {
        if (failure == EXDEV) return errorNotSameDevice;
        errno = failure;
        return hostRefusal();
    }
    return 0;
}

uint16_t dosPathTime(const std::string& text, uint16_t& time, uint16_t& date, NameForm form) {
    std::shared_ptr<const HostWalk> folder;
    DosEntry entry;
    if (uint16_t error = locateTimedEntry(text, form, folder, entry)) return error;
    dosTimeDate(entry.status.st_mtime, time, date);
    return 0;
}

uint16_t dosSetPathTime(const std::string& text, uint16_t time, uint16_t date, NameForm form) {
    time_t when;
    if (uint16_t error = hostTimeOf(time, date, when)) return error;
    std::shared_ptr<const HostWalk> folder;
    DosEntry entry;
    if (uint16_t error = locateTimedEntry(text, form, folder, entry)) return error;
    // A file keeps its time where it could not be opened for writing: a
    // read-only one, a disk the BIOS serves, one whose bytes another name,
    // maybe outside the drive, shares.
    const struct stat& st = entry.status;
    if (S_ISREG(st.st_mode) && (!(st.st_mode & S_IWUSR) || attachedDiskOf(st) >= 0 || st.st_nlink > 1))
        return errorAccessDenied;
    // Only the time of the last write: DOS keeps no other. The entry is no
    // link (findDosEntry followed it), and one put in its place since is
    // stamped itself, never what it points at.
    const timespec times[2] = {{0, UTIME_OMIT}, {when, 0}};
    if (utimensat(entry.target->folderFd(), entry.targetName.c_str(), times, AT_SYMLINK_NOFOLLOW) != 0)
        return errorAccessDenied;
    return 0;
}

uint16_t dosPathAttributes(const std::string& text, uint16_t& attributes, NameForm form) {
    std::shared_ptr<const HostWalk> folder;
    DosEntry entry;
    bool root = false;
    if (uint16_t error = locateTimedEntry(text, form, folder, entry, &root)) return error;
    if (root || S_ISDIR(entry.status.st_mode)) {
        attributes = attributeDirectory;
    } else {
        attributes = attributeArchive | (entry.status.st_mode & S_IWUSR ? 0 : attributeReadOnly);
    }
    return 0;
}

uint16_t dosSetPathAttributes(const std::string& text, uint16_t attributes, NameForm form) {
    if (attributes & (attributeVolume | attributeDirectory)) return errorAccessDenied;
    std::shared_ptr<const HostWalk> folder;
    DosEntry entry;
    bool root = false;
    if (uint16_t error = locateTimedEntry(text, form, folder, entry, &root)) return error;
    if (root) return errorAccessDenied;
    // A folder's read-only bit means nothing to DOS's own calls, and on the
    // host it would keep every file out of it.
    if (S_ISDIR(entry.status.st_mode)) return 0;
    const struct stat& st = entry.status;
    bool readOnly = attributes & attributeReadOnly;
    if (readOnly == !(st.st_mode & S_IWUSR)) return 0;
    if (attachedDiskOf(st) >= 0 || st.st_nlink > 1) return errorAccessDenied;
    // Opened without following a link, so that an entry put in the place of
    // the one found is changed itself, never what it points at; O_PATH
    // where the file may not be read.
    int fd = openat(entry.target->folderFd(), entry.targetName.c_str(),
                    O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    bool viaPath = false;
    if (fd < 0 && errno == EACCES) {
        fd = openat(entry.target->folderFd(), entry.targetName.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
        viaPath = true;
    }
    if (fd < 0) return errorAccessDenied;
    struct stat opened;
    bool same = fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) && opened.st_dev == st.st_dev &&
                opened.st_ino == st.st_ino;
    mode_t mode = readOnly ? st.st_mode & ~mode_t(0222) : st.st_mode | S_IWUSR;
    int done = -1;
    if (same && !viaPath) {
        done = fchmod(fd, mode & 07777);
    } else if (same) {
        char procPath[64];
        std::snprintf(procPath, sizeof procPath, "/proc/self/fd/%d", fd);
        done = chmod(procPath, mode & 07777);
    }
    close(fd);
    return done == 0 ? 0 : errorAccessDenied;
}

uint16_t dosCurrentFolder(uint8_t driveNumber, std::string& folder) {
    uint8_t index = driveNumber == 0 ? currentDosDrive() : uint8_t(driveNumber - 1);
    if (uint16_t error = useDosDrive(index)) return error;
    folder.clear();
    std::string dos, canonical;
    for (const DosFolderStep& step : dosDrive(index)->currentFolder) {
        if (!folder.empty()) folder += '\\';
        if (!step.longName) {
            folder += step.name;
            continue;
        }
        if (!dosFromUtf8(step.name, dos) || checkDosName(dos, canonical) != DosNameKind::valid)
            return errorPathNotFound;
        folder += canonical;
    }
    // Below long names made current by 713Bh the way there may not fit.
    return folder.size() > maxCurrentFolder ? errorPathNotFound : 0;
}

uint16_t dosLongCurrentFolder(uint8_t driveNumber, std::string& folder) {
    uint8_t index = driveNumber == 0 ? currentDosDrive() : uint8_t(driveNumber - 1);
    const DosDrive* drive = dosDrive(index);
    if (drive && drive->shortNames) return errorNoLongNames;
    if (uint16_t error = useDosDrive(index)) return error;
    folder = longText(dosDrive(index)->currentFolder);
    return 0;
}

}  // namespace pc
