// Copies of files and folder trees of the current volume onto a drive DOS
// can write, compressed files decompressed on the way: existing entries
// (Ctrl+C), and deleted ones given back (Ctrl+U), each into its folder.
#pragma once

#include <cstdint>

#include "base/string.h"
#include "fs/dir_item.h"

// Which entries of a folder tree a copy takes.
enum class CopyScope : uint8_t {
    live,         // existing entries; deleted folders and what they hold are passed over
    deletedOnly,  // deleted entries, each in its folder: the existing folders on the way are made
                  // only to hold them, a deleted folder comes back whole
    everything,   // every entry: a deleted folder's tree, the orphans
};

struct CopySession {
    // When a destination file exists: 0 ask, 1 keep it, 2 replace it.
    uint8_t overwritePolicy;
    uint8_t folderMode;
    uint8_t skipping;
    // Set by the caller before copyFile.
    uint8_t sourceCompressed;
    uint32_t copiedCount;
    uint32_t totalCount;
    String destinationFolder;
    CopyScope scope;
    // Set by the caller before copyFile: the DOS time and date the copy
    // gets, its entry's; `timed` 0 leaves the time DOS gives it.
    uint8_t timed;
    uint16_t fileTime;
    uint16_t fileDate;
    // Deleted files whose clusters the bitmap cannot tell of, within one
    // folder copy: 0 ask, 1 pass over them, 2 unerase them.
    uint8_t unknownPolicy;
};

extern CopySession copySession;

// The open file of currentVolume (`size` bytes) into a new DOS file at
// `destination`: 1 go on, 0 stop (Esc, or No to "Continue process ?"). An
// empty destination does nothing and answers 1. The caller closes the file.
uint16_t copyFile(uint64_t size, const String& destination);

// The name the destination dialog offered an entry under, and the names
// it has: a destination that ends in the name as offered gives the entry
// its own name, its whole long one where the drive keeps long names.
struct OfferedName {
    String shown;      // DOS characters
    String shortName;  // its 8.3 name
    LongName longName;
    String longShown;  // the long name in DOS characters, as a drive with long names offers it
};

// copyFile of a single file the dialog offered as `offered`, onto the
// drive of `destination` in the richest form that drive takes.
uint16_t copyOfferedFile(uint64_t size, const String& destination, const OfferedName& offered);

// Whether the open file of currentVolume, a deleted one, may be given back
// to `destination`: 1 when its data is all there (or the user takes the
// chance when the bitmap cannot tell); 0 when it is not, after the
// damaged-file box (outside a folder copy) or question (inside one, where
// `goOn` tells the answer).
uint16_t mayUnerase(const String& destination, uint16_t& goOn);

// The folder of row `index` of the current listing, with everything below
// it that `scope` takes, into `destination`; nothing for an empty
// destination.
void copyFolder(uint16_t index, const String& destination, CopyScope scope = CopyScope::live,
                const OfferedName* offered = nullptr);

// The folder of record `folder` (the root for 0), as copyFolder; the
// folder made for it gets `time` and `date` when `timed`.
void copyTree(uint32_t folder, const String& destination, CopyScope scope, uint8_t timed, uint16_t time,
              uint16_t date, const OfferedName* offered = nullptr);

// Every deleted entry of the volume into its folder below `destination`,
// the orphans in a folder of their own there.
void unereaseVolume(const String& destination);

// The visitor the copies hand to walkTree.
uint16_t copyTreeEntry(uint16_t folder, uint32_t record, uint64_t size, uint16_t deleted,
                       uint16_t compressed, String name);
