// DOS drive letters and the host folders behind them. A: is the folder the
// program was started in unless `--drive A=` says otherwise; the other
// letters exist only when an option maps them.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace pc {

class HostWalk;

// A folder on the way from the root: an upper-case 8.3 name in DOS
// characters, found as HostWalk::findEntry finds it, or a long name as
// UTF-8, found as findLongEntry finds it.
struct DosFolderStep {
    std::string name;
    bool longName = false;
    bool operator==(const DosFolderStep& other) const = default;
};

struct DosDrive {
    bool mapped = false;
    bool shortNames = false;       // ",short": a drive of a DOS without the long-name functions
    std::string option;            // the --drive text it came from, for messages
    bool notReady = false;         // a drive without media: every call is a critical error
    int rootFd = -1;               // the mapped folder, opened once
    bool limited = false;          // size=BYTES was given
    uint64_t capacity = 0;
    uint64_t bytesUsed = 0;        // file bytes under the folder, kept up to date by writes
    bool failsLater = false;       // notready=BYTES was given
    uint64_t bytesBeforeFailing = 0;  // what writes may still put on it before its media goes
    std::vector<DosFolderStep> currentFolder;  // from the root
    // The folder the last call reached and the steps to it from the root:
    // a copy makes file after file in one folder.
    std::shared_ptr<const HostWalk> lastWalk;
    std::vector<DosFolderStep> lastWalkFolders;
};

constexpr uint8_t dosDriveCount = 26;

// Drive `index` (0 = A:); nullptr for a letter nothing is mapped to.
DosDrive* dosDrive(uint8_t index);

// Makes drive `index` usable for a call, as DOS does before it touches a
// disk: 0 when it is ready, errorInvalidDrive for an unmapped letter, and
// errorFailOnInt24 when it has no media and the interrupt 24h handler
// failed (or ignored) the error. A handler's Retry asks again; its Abort
// ends the program, as DOS does.
uint16_t useDosDrive(uint8_t index);

uint8_t currentDosDrive();
void setCurrentDosDrive(uint8_t index);

// Bytes a write may still make before the drive loses its media
// (notready=BYTES); all of them when it never does.
uint64_t dosDriveBytesBeforeFailing(const DosDrive& drive);
// Counts `bytes` written; the drive is not ready once they reach its limit.
void accountDosDriveWrite(DosDrive& drive, uint64_t bytes);

// Bytes a write may add to the files of the drive.
uint64_t dosDriveFreeBytes(const DosDrive& drive);
void accountDosDriveBytes(DosDrive& drive, int64_t change);

// Forgets every mapping; A: is again the current folder on next use.
void resetDosDrives();

}  // namespace pc
