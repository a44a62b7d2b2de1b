/*
 * Maps DOS drive letters to host folders, each held as an open directory descriptor, and plays
 * drives that are full or not ready. applyDriveOption fills the table, while A: falls back to the
 * current folder at its first lookup. useDosDrive turns a drive that is not ready into a critical
 * error and acts on the handler's answer. The accounting functions keep the byte counters from
 * which free space and the point of failure are worked out.
 */
#include "pc/dos_drives.h"

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "pc/dos.h"
#include "pc/dos_errors.h"
#include "pc/host_options.h"
#include "pc/machine.h"
#include "pc/volume_letters.h"

namespace pc {

namespace {

// Indexed by letter, 0 for A:. An entry owns its rootFd, which unmap closes.
DosDrive drives[dosDriveCount];
bool driveAGiven = false;     // --drive A= replaces the default
bool defaultATried = false;
uint8_t current = 0;

constexpr uint16_t criticalNotReady = 2;

// Deep trees are counted only this far; a folder nested deeper than DOS
// paths can reach holds nothing a program could write to.
constexpr int countedDepth = 64;

void unmap(DosDrive& drive) {
    if (drive.rootFd >= 0) close(drive.rootFd);
    drive = DosDrive{};
}

// What the files under a folder take, links not followed, so that a size
// limit starts from what the folder already holds.
uint64_t bytesUnder(int folderFd, int depth) {
    // A fresh descriptor is opened because closedir closes the one given to fdopendir; `folderFd`
    // stays open for its owner.
    int listFd = openat(folderFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listFd < 0) return 0;
    DIR* dir = fdopendir(listFd);
    if (!dir) {
        close(listFd);
        return 0;
    }
    uint64_t total = 0;
    while (dirent* entry = readdir(dir)) {
        if (!std::strcmp(entry->d_name, ".") || !std::strcmp(entry->d_name, "..")) continue;
        struct stat st;
        // An entry that cannot be examined counts as nothing and does not stop the walk.
        if (fstatat(dirfd(dir), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
        if (S_ISREG(st.st_mode)) {
            total += uint64_t(st.st_size);
        } else if (S_ISDIR(st.st_mode) && depth < countedDepth) {
            int child = openat(dirfd(dir), entry->d_name,
                               O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (child < 0) continue;
            total += bytesUnder(child, depth + 1);
            close(child);
        }
    }
    closedir(dir);
    return total;
}

void mapDefaultA() {
    if (driveAGiven || defaultATried) return;
    // Set before the open, so a failure is not tried again until resetDosDrives.
    defaultATried = true;
    int fd = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    drives[0].mapped = true;
    drives[0].rootFd = fd;
}

}  // namespace

DosDrive* dosDrive(uint8_t index) {
    if (index >= dosDriveCount) return nullptr;
    // The default is mapped only when A: is first looked up, by which time a --drive A= option
    // read earlier has set driveAGiven.
    if (index == 0) mapDefaultA();
    return drives[index].mapped ? &drives[index] : nullptr;
}

// Returns 0 when the drive can be used, otherwise the DOS error code. Retry looks the drive up
// afresh and raises the error again while it is still not ready.
uint16_t useDosDrive(uint8_t index) {
    for (;;) {
        DosDrive* drive = dosDrive(index);
        if (!drive) {
            noteDosDriveMissing(index);
            return errorInvalidDrive;
        }
        if (!drive->notReady) return 0;
        switch (raiseCriticalError(index, criticalNotReady)) {
        case criticalRetry:
            continue;
        case criticalAbort:
            // DOS ends the program when the user answers Abort.
            exitProgram(0);
        // Ignore and unknown answers are treated like Fail.
        default:
            return errorFailOnInt24;
        }
    }
}

uint8_t currentDosDrive() { return current; }

void setCurrentDosDrive(uint8_t index) {
    // A letter with no drive leaves the current one as it was.
    if (dosDrive(index)) current = index;
}

uint64_t dosDriveFreeBytes(const DosDrive& drive) {
    if (!drive.limited) return ~uint64_t(0);
    // A folder may hold more than its limit from the start: 1500 bytes under size=1000 give 0
    // free, where the subtraction alone would wrap.
    return drive.capacity > drive.bytesUsed ? drive.capacity - drive.bytesUsed : 0;
}

uint64_t dosDriveBytesBeforeFailing(const DosDrive& drive) {
    return drive.failsLater ? drive.bytesBeforeFailing : ~uint64_t(0);
}

void accountDosDriveWrite(DosDrive& drive, uint64_t bytes) {
    if (!drive.failsLater) return;
    // Stops at zero: with 100 bytes left, a write of 300 leaves 0, and the next useDosDrive finds
    // the drive not ready.
    drive.bytesBeforeFailing -= bytes < drive.bytesBeforeFailing ? bytes : drive.bytesBeforeFailing;
    if (drive.bytesBeforeFailing == 0) drive.notReady = true;
}

void accountDosDriveBytes(DosDrive& drive, int64_t change) {
    if (change < 0 && uint64_t(-change) > drive.bytesUsed) {
        drive.bytesUsed = 0;
    } else {
        // A negative change works through unsigned wrap-around: 30 used and a change of -10 give
        // 20. The test above keeps the result from passing below zero.
        drive.bytesUsed += uint64_t(change);
    }
}

void resetDosDrives() {
    for (DosDrive& drive : drives) unmap(drive);
    driveAGiven = false;
    defaultATried = false;
    current = 0;
}

bool applyDriveOption(const char* value, std::string& error) {
    std::string text = value;
    // Holds the prefix for the failures below and is cleared on success.
    error = "--drive " + text + ": ";
    char letter = text.empty() ? 0 : text[0];
    if (letter >= 'a' && letter <= 'z') letter = char(letter - 'a' + 'A');
    if (letter < 'A' || letter > 'Z' || text.size() < 3 || text[1] != '=') {
        error += "expected X=DIR with a drive letter X";
        return false;
    }
    uint8_t index = uint8_t(letter - 'A');
    std::string folder = text.substr(2);
    // Built aside, so a faulty option leaves the table unchanged.
    DosDrive drive;
    // The bare word, in any letter case, is a drive without a folder; a folder of that name can be
    // given as "./notready".
    if (strcasecmp(folder.c_str(), "notready") == 0) {
        drive.mapped = true;
        drive.notReady = true;
    } else {
        // Settings come after the folder, each after a comma, in any order.
        for (;;) {
            // Settings are peeled off from the right until one is not recognised, and the rest is
            // the folder: "/a,b,short" gives short names and the folder "/a,b".
            size_t comma = folder.rfind(',');
            if (comma == std::string::npos) break;
            std::string setting = folder.substr(comma + 1);
            if (setting == "short") {
                drive.shortNames = true;
                folder.resize(comma);
                continue;
            }
            bool isSize = setting.compare(0, 5, "size=") == 0;
            bool isNotReady = setting.compare(0, 9, "notready=") == 0;
            if (!isSize && !isNotReady) break;
            std::string count = setting.substr(isSize ? 5 : 9);
            size_t bytes = 0;
            if (!parseByteCount(count.c_str(), bytes)) {
                error += "not a size: " + count;
                return false;
            }
            if (isSize) {
                drive.limited = true;
                drive.capacity = bytes;
            } else {
                drive.failsLater = true;
                drive.bytesBeforeFailing = bytes;
                // With notready=0 the drive is not ready from the start, as no write would come to
                // trip it.
                drive.notReady = bytes == 0;
            }
            folder.resize(comma);
        }
        int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0) {
            error += folder + ": " + (errno == ENOENT ? "no such folder" : std::strerror(errno));
            return false;
        }
        drive.mapped = true;
        drive.rootFd = fd;
        // The walk is made only under a limit, since free space ignores bytesUsed otherwise.
        if (drive.limited) drive.bytesUsed = bytesUnder(fd, 0);
    }
    drive.option = text;
    // Closes the folder of an earlier option for this letter; the last one given wins.
    unmap(drives[index]);
    drives[index] = std::move(drive);
    if (index == 0) driveAGiven = true;
    error.clear();
    return true;
}

}  // namespace pc
