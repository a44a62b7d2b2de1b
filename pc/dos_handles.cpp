#include "pc/dos_handles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "pc/console.h"
#include "pc/disk_images.h"
#include "pc/dos_drives.h"
#include "pc/dos_errors.h"
#include "pc/dos_paths.h"
#include "pc/dos_spellings.h"
#include "pc/dos_times.h"
#include "pc/shipped_files.h"

namespace pc {

namespace {

constexpr uint16_t firstFileHandle = 5;
constexpr uint16_t handleCount = 20;
constexpr uint16_t standardOutput = 1, standardError = 2;

// FAT keeps a file's size in 32 bits; a handle with the extended-size
// flag goes as far as the host's positions do.
constexpr uint64_t maxFileSize = 0xFFFFFFFFu;
constexpr uint64_t maxLargeFileSize = uint64_t(INT64_MAX);

enum Access : uint8_t { readOnly = 0, writeOnly = 1, readWrite = 2 };

// A handle opened for reading only keeps its own position and serves
// reads from one block of the file, as DOS's buffers would: a program that
// reads a table a byte at a time, seeking before each byte, makes no
// system call for bytes of the block it read last. A write to the same
// host file through another handle drops the block; writes to other
// files leave it, so that reading a table between the files of a copy
// does not read the block again for each file.
constexpr uint32_t blockBytes = 16384;

struct OpenFile {
    int fd = -1;
    uint8_t drive = 0;
    uint8_t access = readOnly;
    bool large = false;  // opened with the extended-size flag
    // Read-only handles read from it; the others move the host's position
    // and keep this one beside it, so that a write need not ask for it.
    uint64_t position = 0;
    std::vector<uint8_t> block;
    uint64_t blockStart = 0;
    uint32_t blockLength = 0;
    bool blockValid = false;
    dev_t device = 0;  // the host file, for read-only handles
    ino_t inode = 0;
    // A file this handle made, while no handle has been opened since: no
    // other handle can hold it, so its size is what the handle wrote and
    // no read block can be of it. A write then asks the host nothing.
    bool alone = false;
    uint64_t size = 0;
    // A time 5701h set, kept until the close: the host would move the file's
    // time on with every write, and a write through another handle of the
    // same file must not undo it either.
    bool timeSet = false;
    uint16_t time = 0, date = 0;
    time_t setTime = 0;
};

OpenFile files[handleCount];

// `changed` (a host file's status) is about to be or has been written:
// what read-only handles hold of it may be stale.
void dropBlocksOf(const struct stat& changed) {
    for (uint16_t h = firstFileHandle; h < handleCount; ++h) {
        OpenFile& file = files[h];
        if (file.fd >= 0 && file.access == readOnly && file.device == changed.st_dev && file.inode == changed.st_ino)
            file.blockValid = false;
    }
}

OpenFile* fileOf(uint16_t handle) {
    if (handle < firstFileHandle || handle >= handleCount || files[handle].fd < 0) return nullptr;
    return &files[handle];
}

// DOS takes the handle before it looks at the disk, so a full table
// leaves the disk as it was.
bool handleFree() {
    for (uint16_t h = firstFileHandle; h < handleCount; ++h) {
        if (files[h].fd < 0) return true;
    }
    return false;
}

uint64_t sizeLimitOf(const OpenFile& file) { return file.large ? maxLargeFileSize : maxFileSize; }

uint16_t takeHandle(int fd, uint8_t drive, uint8_t access, uint16_t& handle) {
    for (uint16_t h = firstFileHandle; h < handleCount; ++h) {
        if (files[h].fd >= 0) continue;
        for (OpenFile& other : files) other.alone = false;
        files[h] = OpenFile{};
        files[h].fd = fd;
        files[h].drive = drive;
        files[h].access = access;
        handle = h;
        return 0;
    }
    close(fd);
    return errorTooManyOpenFiles;
}

// Opens an existing regular file named by the entry, whose status goes to
// `st`. O_NONBLOCK keeps a FIFO put in its place from stopping the
// machine; it is refused below.
int openEntry(const DosEntry& entry, int flags, struct stat& st) {
    int fd = openat(entry.target->folderFd(), entry.targetName.c_str(),
                    flags | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return -1;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        errno = EACCES;
        return -1;
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

// The read-only attribute of FAT is the owner's write bit here; it holds
// for a superuser too. A disk the machine serves is read-only to DOS as
// well: no write through a drive letter may change what the BIOS reads.
bool writable(const DosEntry& entry) {
    return (entry.status.st_mode & S_IWUSR) && attachedDiskOf(entry.status) < 0;
}

// A file with more than one name may share its bytes with a file outside
// the drive's folder, which no DOS call may change: it is never written
// through. Creating or truncating it makes a new file in its place; an
// open for writing is refused as for a read-only file.
bool sharesItsBytes(const DosEntry& entry) { return entry.status.st_nlink > 1; }

// The entry's name, given to a new empty file: the old one keeps its other
// names and its bytes.
int replaceEntry(const DosEntry& entry) {
    int folderFd = entry.target->folderFd();
    int fd = -1;
    changeHostFolder(folderFd, HostChange::other, entry.targetName, [&] {
        if (unlinkat(folderFd, entry.targetName.c_str(), 0) != 0) return false;
        fd = openat(folderFd, entry.targetName.c_str(),
                    O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, entry.status.st_mode & 0777);
        return fd >= 0;
    });
    return fd;
}

uint64_t sizeOf(int fd) {
    struct stat st;
    return fstat(fd, &st) == 0 ? uint64_t(st.st_size) : 0;
}

// Reads through the handle's block from its own position; false on a
// host error before anything was read.
bool readBuffered(OpenFile& file, uint8_t* bytes, uint16_t count, uint16_t& done) {
    while (done < count) {
        uint16_t wanted = uint16_t(count - done);
        bool current = file.blockValid && file.position >= file.blockStart &&
                       file.position < file.blockStart + file.blockLength;
        if (current) {
            uint64_t available = file.blockStart + file.blockLength - file.position;
            uint16_t n = uint16_t(std::min<uint64_t>(wanted, available));
            const uint8_t* from = file.block.data() + (file.position - file.blockStart);
            if (n == 1) bytes[done] = *from;  // a table read a byte at a time
            else std::memcpy(bytes + done, from, n);
            done = uint16_t(done + n);
            file.position += n;
            continue;
        }
        if (wanted >= blockBytes) {
            // A large read gains nothing from the block.
            ssize_t got = pread(file.fd, bytes + done, wanted, off_t(file.position));
            if (got < 0 && errno == EINTR) continue;
            if (got < 0) return done != 0;
            if (got == 0) return true;
            done = uint16_t(done + got);
            file.position += uint64_t(got);
            continue;
        }
        if (file.block.empty()) file.block.resize(blockBytes);
        uint64_t start = file.position - file.position % blockBytes;
        ssize_t got = pread(file.fd, file.block.data(), blockBytes, off_t(start));
        if (got < 0 && errno == EINTR) continue;
        file.blockValid = false;
        if (got < 0) return done != 0;
        file.blockStart = start;
        file.blockLength = uint32_t(got);
        file.blockValid = true;
        if (file.position >= start + uint64_t(got)) return true;  // at or past the end
    }
    return true;
}

}  // namespace

namespace {

constexpr uint16_t attributeReadOnly = 0x01, attributeVolume = 0x08, attributeDirectory = 0x10;

// The host refuses a name of its own accord only for its form, as a name
// DOS refuses: its file system takes fewer characters or bytes.
uint16_t hostRefusal(int failure) {
    return failure == EINVAL || failure == EILSEQ || failure == ENAMETOOLONG ? errorPathNotFound
                                                                             : errorAccessDenied;
}

// Makes the file `entry` names, found on the way `path` and `folder`
// describe, or cuts the one there to 0 bytes; the handle gets `access`.
uint16_t createLocated(const DosPath& path, const std::shared_ptr<const HostWalk>& folder, const DosEntry& entry,
                       uint16_t attributes, uint8_t access, bool large, uint16_t& handle) {
    DosDrive& drive = driveOf(path);
    int fd;
    struct stat opened {};
    if (entry.exists) {
        if (!S_ISREG(entry.status.st_mode) || !writable(entry)) return errorAccessDenied;
        fd = sharesItsBytes(entry) ? replaceEntry(entry) : openEntry(entry, O_RDWR | O_TRUNC, opened);
        if (fd < 0) return errorAccessDenied;
        // A replaced entry is a new host file: the old one is unchanged.
        if (!sharesItsBytes(entry)) dropBlocksOf(opened);
        accountDosDriveBytes(drive, -int64_t(entry.status.st_size));
    } else {
        // A name held by a link that leads out stays as it is: O_EXCL
        // refuses it, so nothing is made where the link points.
        if (!entry.hostName.empty()) return errorAccessDenied;
        int failure = 0;
        bool made = changeHostFolder(
            folder->folderFd(), HostChange::makes, entry.createName,
            [&] {
                fd = openat(folder->folderFd(), entry.createName.c_str(),
                            O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
                failure = errno;
                return fd >= 0;
            },
            folder->folderStatus());
        if (!made) return hostRefusal(failure);
    }
    if (attributes & attributeReadOnly) {
        struct stat st;
        if (fstat(fd, &st) == 0) fchmod(fd, st.st_mode & ~mode_t(0222));
    }
    bool madeHere = !entry.exists || sharesItsBytes(entry);
    if (access == readOnly && fstat(fd, &opened) != 0) {
        close(fd);
        return errorAccessDenied;
    }
    if (uint16_t error = takeHandle(fd, path.drive, access, handle)) return error;
    OpenFile& file = files[handle];
    file.large = large;
    if (access == readOnly) {
        file.device = opened.st_dev;
        file.inode = opened.st_ino;
    } else {
        file.alone = madeHere;
    }
    return 0;
}

// Opens the existing plain file `entry` names with `access`.
uint16_t openLocated(const DosPath& path, const DosEntry& entry, uint8_t access, bool large, uint16_t& handle) {
    if (access != readOnly && (!writable(entry) || sharesItsBytes(entry))) return errorAccessDenied;
    static const int flags[] = {O_RDONLY, O_WRONLY, O_RDWR};
    struct stat opened;
    int fd = openEntry(entry, flags[access], opened);
    if (fd < 0) return errno == ENOENT ? errorFileNotFound : errorAccessDenied;
    if (uint16_t error = takeHandle(fd, path.drive, access, handle)) return error;
    files[handle].device = opened.st_dev;
    files[handle].inode = opened.st_ino;
    files[handle].large = large;
    return 0;
}

// For an open for reading only: the machine's own copy of a file it ships,
// when the folder holds none (pc/shipped_files.h). -1 when it is not one;
// else 0 or a DOS error, as for any open.
int openShipped(const DosPath& path, const DosEntry& entry, uint8_t access, bool large, uint16_t& handle) {
    struct stat opened;
    int fd = access == readOnly ? openShippedInstead(path, entry, opened) : -1;
    if (fd < 0) return -1;
    if (uint16_t error = takeHandle(fd, path.drive, access, handle)) return error;
    files[handle].device = opened.st_dev;
    files[handle].inode = opened.st_ino;
    files[handle].large = large;
    return 0;
}

}  // namespace

uint16_t dosCreateFile(const std::string& text, uint16_t attributes, uint16_t& handle) {
    if (attributes & (attributeVolume | attributeDirectory)) return errorAccessDenied;
    if (!handleFree()) return errorTooManyOpenFiles;
    DosPath path;
    std::shared_ptr<const HostWalk> folder;
    DosEntry entry;
    if (uint16_t error = locateNamedEntry(text, path, folder, entry)) return error;
    return createLocated(path, folder, entry, attributes, readWrite, false, handle);
}

uint16_t dosOpenFile(const std::string& text, uint8_t accessMode, uint16_t& handle) {
    // The sharing bits (4-6) and the inheritance bit (7) mean nothing to a
    // machine with one program.
    uint8_t access = accessMode & 0x07;
    if (access > readWrite) return errorInvalidAccess;
    if (!handleFree()) return errorTooManyOpenFiles;
    DosPath path;
    std::shared_ptr<const HostWalk> folder;
    DosEntry entry;
    uint16_t located = locateExistingFile(text, path, folder, entry);
    int shipped = openShipped(path, entry, access, false, handle);
    if (shipped >= 0) return uint16_t(shipped);
    if (located) return located;
    return openLocated(path, entry, access, false, handle);
}

uint16_t dosOpenLong(const std::string& text, uint16_t mode, uint16_t attributes, uint16_t action,
                     uint16_t& handle, uint16_t& taken) {
    constexpr uint16_t openIfThere = 0x01, cutIfThere = 0x02, makeIfMissing = 0x10;
    constexpr uint8_t readOnlyKeepingAccessTime = 4;
    // As for 3Dh, the sharing and inheritance bits mean nothing here; nor
    // do the buffering, compression, critical-error and commit bits.
    uint8_t access = mode & 0x07;
    if (access == readOnlyKeepingAccessTime) access = readOnly;
    if (access > readWrite) return errorInvalidAccess;
    // The action's bits combine: cutting a file opens it too.
    if (action & ~(openIfThere | cutIfThere | makeIfMissing)) return errorInvalidFunction;
    bool open = action & (openIfThere | cutIfThere), cut = action & cutIfThere, make = action & makeIfMissing;
    if (attributes & (attributeVolume | attributeDirectory)) return errorAccessDenied;
    if (!handleFree()) return errorTooManyOpenFiles;
    bool large = mode & extendedSizeMode;
    DosPath path;
    std::shared_ptr<const HostWalk> folder;
    DosEntry entry;
    if (uint16_t error = locateDosEntry(text, path, folder, entry, NameForm::longNames)) return error;
    if (entry.kind == DosNameKind::invalid) return make ? errorPathNotFound : errorFileNotFound;
    if (entry.kind == DosNameKind::device) return errorAccessDenied;
    if (open && !cut) {
        int shipped = openShipped(path, entry, access, large, handle);
        if (shipped == 0) taken = 1;
        if (shipped >= 0) return uint16_t(shipped);
    }
    if (entry.exists) {
        if (!open) return errorFileExists;
        if (!S_ISREG(entry.status.st_mode)) return errorAccessDenied;
        if (!cut) {
            taken = 1;
            return openLocated(path, entry, access, large, handle);
        }
        taken = 3;
        return createLocated(path, folder, entry, attributes, access, large, handle);
    }
    if (!make) return errorFileNotFound;
    taken = 2;
    return createLocated(path, folder, entry, attributes, access, large, handle);
}

uint16_t dosCloseFile(uint16_t handle) {
    OpenFile* file = fileOf(handle);
    if (!file) return errorInvalidHandle;
    if (file->timeSet) {
        // Only the time of the last write: DOS keeps no other.
        const timespec times[2] = {{0, UTIME_OMIT}, {file->setTime, 0}};
        futimens(file->fd, times);
    }
    close(file->fd);
    *file = OpenFile{};
    return 0;
}

uint16_t dosReadFile(uint16_t handle, void* buffer, uint16_t count, uint16_t& done) {
    done = 0;
    OpenFile* file = fileOf(handle);
    if (!file) return errorInvalidHandle;
    if (file->access == writeOnly) return errorAccessDenied;
    // A drive that lost its media after the open: DOS asks the interrupt
    // 24h handler again.
    if (uint16_t error = useDosDrive(file->drive)) return error;
    auto* bytes = static_cast<uint8_t*>(buffer);
    if (file->access == readOnly) return readBuffered(*file, bytes, count, done) ? 0 : errorAccessDenied;
    while (done < count) {
        ssize_t got = read(file->fd, bytes + done, count - done);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return done ? 0 : errorAccessDenied;
        if (got == 0) break;
        done = uint16_t(done + got);
        file->position += uint64_t(got);
    }
    return 0;
}

uint16_t dosWriteFile(uint16_t handle, const void* data, uint16_t count, uint16_t& done) {
    done = 0;
    if (handle == standardOutput || handle == standardError) {
        consoleWrite(static_cast<const char*>(data), count);
        done = count;
        return 0;
    }
    OpenFile* file = fileOf(handle);
    if (!file) return errorInvalidHandle;
    if (file->access == readOnly) return errorAccessDenied;
    if (uint16_t error = useDosDrive(file->drive)) return error;
    file->timeSet = false;
    uint64_t size = file->size;
    if (!file->alone) {
        struct stat before;
        if (fstat(file->fd, &before) != 0) return errorAccessDenied;
        dropBlocksOf(before);
        size = uint64_t(before.st_size);
    }
    DosDrive* drive = dosDrive(file->drive);
    uint64_t free = drive ? dosDriveFreeBytes(*drive) : 0;
    uint64_t position = file->position;
    // Only what lies beyond the present end takes room on the drive.
    uint64_t cap = sizeLimitOf(*file);
    uint64_t limit = free >= cap ? cap : std::min(size + free, cap);
    bool mediaGoes = false;
    // The size afterwards, known without asking the host again.
    uint64_t after = size;
    if (count == 0) {
        if (position > size && position > limit) return 0;
        if (ftruncate(file->fd, off_t(position)) != 0) return errorAccessDenied;
        after = position;
    } else {
        uint64_t fits = position < limit ? limit - position : 0;
        uint16_t wanted = uint16_t(std::min<uint64_t>(count, fits));
        // Media that goes in the middle of a write takes what came before.
        uint64_t beforeFailing = drive ? dosDriveBytesBeforeFailing(*drive) : ~uint64_t(0);
        mediaGoes = wanted > beforeFailing;
        if (mediaGoes) wanted = uint16_t(beforeFailing);
        const auto* bytes = static_cast<const uint8_t*>(data);
        while (done < wanted) {
            ssize_t put = write(file->fd, bytes + done, wanted - done);
            if (put < 0 && errno == EINTR) continue;
            if (put <= 0) break;  // the host's disk is full: a short write too
            done = uint16_t(done + put);
        }
        if (drive) accountDosDriveWrite(*drive, mediaGoes ? beforeFailing : done);
        if (done > 0) after = std::max(size, position + done);
        file->position += done;
    }
    if (drive) accountDosDriveBytes(*drive, int64_t(after) - int64_t(size));
    file->size = after;
    if (mediaGoes) {
        if (uint16_t error = useDosDrive(file->drive)) return error;
    }
    return 0;
}

namespace {

// Where a seek counts from: the start, the handle's position, or the end.
bool seekBase(const OpenFile& file, uint8_t origin, int64_t& base) {
    switch (origin) {
    case 0: base = 0; return true;
    case 1: base = int64_t(file.position); return true;
    case 2: base = int64_t(sizeOf(file.fd)); return true;
    default: return false;
    }
}

// A handle that writes keeps the host file's offset with its position;
// a read-only one reads at its position and never moves it.
bool moveTo(OpenFile& file, uint64_t target) {
    if (file.access != readOnly && lseek(file.fd, off_t(target), SEEK_SET) < 0) return false;
    file.position = target;
    return true;
}

}  // namespace

uint16_t dosSeekFile(uint16_t handle, uint8_t origin, uint32_t offset, uint32_t& position) {
    OpenFile* file = fileOf(handle);
    if (!file) return errorInvalidHandle;
    int64_t base;
    if (!seekBase(*file, origin, base)) return errorInvalidFunction;
    int64_t target = origin == 0 ? int64_t(offset) : base + int32_t(offset);
    // A position DX:AX cannot hold, before the start or past 4 GiB, is
    // refused instead of being kept for the next read or write to trip on.
    if (base < 0 || target < 0 || uint64_t(target) > maxFileSize) return errorInvalidFunction;
    if (!moveTo(*file, uint64_t(target))) return errorInvalidFunction;
    position = uint32_t(target);
    return 0;
}

uint16_t dosSeekLong(uint16_t handle, uint8_t origin, int64_t offset, uint64_t& position) {
    OpenFile* file = fileOf(handle);
    if (!file) return errorInvalidHandle;
    const DosDrive* drive = dosDrive(file->drive);
    if (drive && drive->shortNames) return errorNoLongNames;
    int64_t base;
    if (!seekBase(*file, origin, base)) return errorInvalidFunction;
    int64_t target;
    // As for 42h, a position before the start or past what the handle may
    // reach is refused, not kept for the next read or write to trip on.
    if (__builtin_add_overflow(base, offset, &target) || target < 0 || uint64_t(target) > sizeLimitOf(*file))
        return errorInvalidFunction;
    if (!moveTo(*file, uint64_t(target))) return errorInvalidFunction;
    position = uint64_t(target);
    return 0;
}

uint16_t dosFileTime(uint16_t handle, uint16_t& time, uint16_t& date) {
    // Handles 0 to 4 are devices, which have no file time; the machine
    // holds no file behind them, and 3Eh and 3Fh answer so too.
    OpenFile* file = fileOf(handle);
    if (!file) return errorInvalidHandle;
    if (file->timeSet) {
        time = file->time;
        date = file->date;
        return 0;
    }
    struct stat st;
    if (fstat(file->fd, &st) != 0) return errorAccessDenied;
    dosTimeDate(st.st_mtime, time, date);
    return 0;
}

uint16_t dosSetFileTime(uint16_t handle, uint16_t time, uint16_t date) {
    OpenFile* file = fileOf(handle);
    if (!file) return errorInvalidHandle;
    // A handle opened for reading may hold a file no DOS call may change (a
    // disk the BIOS serves, bytes shared with a file outside the drive),
    // and its time is part of it.
    if (file->access == readOnly) return errorAccessDenied;
    time_t when;
    if (uint16_t error = hostTimeOf(time, date, when)) return error;
    file->timeSet = true;
    file->time = time;
    file->date = date;
    file->setTime = when;
    return 0;
}

void closeAllDosFiles() {
    for (uint16_t h = firstFileHandle; h < handleCount; ++h) dosCloseFile(h);
}

}  // namespace pc
