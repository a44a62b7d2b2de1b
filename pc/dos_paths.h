// DOS paths as a program gives them ("C:\A\B.TXT", "..\X", "/A/B"),
// taken apart against the drive's current folder and found on the host.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "pc/dos_drives.h"
#include "pc/dos_host_walk.h"
#include "pc/dos_names.h"

namespace pc {

// The names a call takes: 8.3 names in DOS characters (the functions of
// every DOS), or long names as UTF-8 (the long-file-name functions, whose
// DOS characters or UTF-16 names are converted before they get here).
enum class NameForm : uint8_t { shortNames, longNames };

struct DosPath {
    uint8_t drive = 0;                    // 0 = A:
    std::vector<DosFolderStep> folders;  // from the root, "." and ".." applied
    std::string last;                     // the last component as given; empty after a final "\"
    NameForm form = NameForm::shortNames;  // of `last`
};

// Takes `text` apart and readies its drive. Errors: errorPathNotFound for
// a letter that is not mapped, a folder component DOS refuses, an empty
// component or ".." above the root; errorFailOnInt24 for a drive without
// media whose critical error was failed; errorNoLongNames for long names
// on a drive without them.
uint16_t parseDosPath(const std::string& text, DosPath& path, NameForm form = NameForm::shortNames);

// Walks to the folder `path.folders` names. errorPathNotFound when one of
// them is missing or leads out of the drive's folder. The walk is shared
// and must not be stepped on: a drive keeps its last one, and the next
// call for the same folder takes it again while stillInPlace says so,
// which costs one look instead of opening every folder of the path anew.
uint16_t openDosFolder(const DosPath& path, std::shared_ptr<const HostWalk>& walk);

// What the last component of a path names in the folder a walk reached.
struct DosEntry {
    DosNameKind kind = DosNameKind::invalid;
    // The DOS name (8.3, DOS characters) or the long name (UTF-8, its end
    // of dots and spaces dropped); "." or ".." for the folder's own entries.
    std::string canonical;
    std::string createName;  // the host name a new entry of that name gets
    std::string hostName;    // the entry in the folder; empty when no host entry has the name
    bool exists = false;     // false too for a link that leads out of the root
    struct stat status {};   // of the entry itself, links followed
    // The folder that holds the linked-to entry (the folder of the path
    // itself for an entry that is no link), and the entry's name there.
    std::shared_ptr<const HostWalk> target;
    std::string targetName;
};

// errorPathNotFound for ".." at the root; otherwise 0 and `entry` tells.
uint16_t findDosEntry(const std::shared_ptr<const HostWalk>& folder, const std::string& last, DosEntry& entry,
                      NameForm form = NameForm::shortNames);

// The three steps for a call on one entry: `text` taken apart, its folder
// reached, its last component found there.
uint16_t locateDosEntry(const std::string& text, DosPath& path, std::shared_ptr<const HostWalk>& folder,
                        DosEntry& entry, NameForm form = NameForm::shortNames);

// locateDosEntry for a call on a file that must exist (open, delete): a
// name DOS refuses or that is not there is "file not found", a device or
// anything but a plain file "access denied".
uint16_t locateExistingFile(const std::string& text, DosPath& path, std::shared_ptr<const HostWalk>& folder,
                            DosEntry& entry, NameForm form = NameForm::shortNames);

// locateDosEntry for a call that makes or removes an entry by its name
// (create, make or remove a folder): a name DOS refuses is "path not
// found", a device "access denied"; whether the entry is there is the
// call's to judge.
uint16_t locateNamedEntry(const std::string& text, DosPath& path, std::shared_ptr<const HostWalk>& folder,
                          DosEntry& entry, NameForm form = NameForm::shortNames);

DosDrive& driveOf(const DosPath& path);

}  // namespace pc
