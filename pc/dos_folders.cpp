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

namespace pc {

namespace {

// A current folder must fit the 64 bytes that function 47h fills.
constexpr size_t maxCurrentFolder = 63;

std::string joined(const std::vector<std::string>& folders) {
    std::string text;
    for (const std::string& folder : folders) {
        if (!text.empty()) text += '\\';
        text += folder;
    }
    return text;
}

// The entry that keeps the time of the file or folder `text` names.
uint16_t locateTimedEntry(const std::string& text, std::shared_ptr<const HostWalk>& folder, DosEntry& entry) {
    DosPath path;
    if (uint16_t error = parseDosPath(text, path)) return error;
    // A folder's time is kept in its parent, under its name.
    if (path.last == "." || path.last == "..") {
        if (path.last == "..") {
            if (path.folders.empty()) return errorPathNotFound;
            path.folders.pop_back();
        }
        if (path.folders.empty()) return errorPathNotFound;
        path.last = path.folders.back();
        path.folders.pop_back();
    }
    if (path.last.empty()) return errorPathNotFound;
    if (uint16_t error = openDosFolder(path, folder)) return error;
    if (uint16_t error = findDosEntry(folder, path.last, entry)) return error;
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

uint16_t dosMakeFolder(const std::string& text) {
    DosPath path;
    std::shared_ptr<const HostWalk> folder;
    DosEntry entry;
    if (uint16_t error = locateDosEntry(text, path, folder, entry)) return error;
    if (entry.kind == DosNameKind::invalid) return errorPathNotFound;
    if (entry.kind == DosNameKind::device) return errorAccessDenied;
    if (!entry.hostName.empty()) return errorAccessDenied;
    bool made = changeHostFolder(
        folder->folderFd(), HostChange::makesUpperCase, entry.canonical,
        [&] { return mkdirat(folder->folderFd(), entry.canonical.c_str(), 0777) == 0; }, folder->folderStatus());
    if (!made) return errorAccessDenied;
    return 0;
}

uint16_t dosChangeFolder(const std::string& text) {
    DosPath path;
    if (uint16_t error = parseDosPath(text, path)) return error;
    if (path.last == "..") {
        if (path.folders.empty()) return errorPathNotFound;
        path.folders.pop_back();
    } else if (!path.last.empty() && path.last != ".") {
        std::string canonical;
        if (checkDosName(path.last, canonical) != DosNameKind::valid) return errorPathNotFound;
        path.folders.push_back(canonical);
    }
    std::shared_ptr<const HostWalk> folder;
    if (uint16_t error = openDosFolder(path, folder)) return error;
    if (joined(path.folders).size() > maxCurrentFolder) return errorPathNotFound;
    driveOf(path).currentFolder = path.folders;
    return 0;
}

uint16_t dosDeleteFile(const std::string& text) {
    DosPath path;
    std::shared_ptr<const HostWalk> folder;
    DosEntry entry;
    if (uint16_t error = locateExistingFile(text, path, folder, entry)) return error;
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
        folder->folderFd(),
        entry.hostName == entry.canonical ? HostChange::removesUpperCase : HostChange::other, entry.canonical,
        [&] { return unlinkat(folder->folderFd(), entry.hostName.c_str(), 0) == 0; }, folder->folderStatus());
    if (!removed) return errorAccessDenied;
    if (!isLink) accountDosDriveBytes(driveOf(path), -int64_t(entry.status.st_size));
    return 0;
}

uint16_t dosRenameFile(const std::string& fromText, const std::string& toText) {
    DosPath from, to;
    if (uint16_t error = parseDosPath(fromText, from)) return error;
    if (uint16_t error = parseDosPath(toText, to)) return error;
    if (from.drive != to.drive) return errorNotSameDevice;
    std::shared_ptr<const HostWalk> fromFolder, toFolder;
    DosEntry old, fresh;
    if (uint16_t error = openDosFolder(from, fromFolder)) return error;
    if (uint16_t error = findDosEntry(fromFolder, from.last, old)) return error;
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
    if (uint16_t error = findDosEntry(toFolder, to.last, fresh)) return error;
    if (uint16_t error = refusedName(fresh)) return error;
    // Taken, if only by a link that leads out or by the file itself under
    // another spelling.
    if (!fresh.hostName.empty()) return errorAccessDenied;
    bool oneFolder = sameHostFolder(*fromFolder, *toFolder);
    // A link's target is read from the folder it lies in: in another one
    // it would name something else, maybe outside the drive.
    if (isLink && !oneFolder) return errorAccessDenied;

    // The name leaves one folder and comes to the other, in upper case, and
    // what is known of both follows; one folder changed twice at once is
    // read again instead.
    HostChange leaves = oneFolder || old.hostName != old.canonical ? HostChange::other : HostChange::removesUpperCase;
    HostChange comes = oneFolder ? HostChange::other : HostChange::makesUpperCase;
    int fromFd = fromFolder->folderFd(), toFd = toFolder->folderFd();
    int failure = 0;
    bool moved = changeHostFolder(
        toFd, comes, fresh.canonical,
        [&] {
            return changeHostFolder(
                fromFd, leaves, old.canonical,
                [&] {
                    if (moveEntry(fromFd, old.hostName, toFd, fresh.canonical)) return true;
                    failure = errno;
                    return false;
                },
                fromFolder->folderStatus());
        },
        toFolder->folderStatus());
    // Another host file system below the drive's folder: the program copies
    // the file, as it would to another drive.
    if (!moved) return failure == EXDEV ? errorNotSameDevice : errorAccessDenied;
    return 0;
}

uint16_t dosPathTime(const std::string& text, uint16_t& time, uint16_t& date) {
    std::shared_ptr<const HostWalk> folder;
    DosEntry entry;
    if (uint16_t error = locateTimedEntry(text, folder, entry)) return error;
    dosTimeDate(entry.status.st_mtime, time, date);
    return 0;
}

uint16_t dosSetPathTime(const std::string& text, uint16_t time, uint16_t date) {
    time_t when;
    if (uint16_t error = hostTimeOf(time, date, when)) return error;
    std::shared_ptr<const HostWalk> folder;
    DosEntry entry;
    if (uint16_t error = locateTimedEntry(text, folder, entry)) return error;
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

uint16_t dosCurrentFolder(uint8_t driveNumber, std::string& folder) {
    uint8_t index = driveNumber == 0 ? currentDosDrive() : uint8_t(driveNumber - 1);
    if (uint16_t error = useDosDrive(index)) return error;
    folder = joined(dosDrive(index)->currentFolder);
    return 0;
}

}  // namespace pc
