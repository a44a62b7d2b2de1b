// The files the machine ships beside the programs it runs, and DOS finding
// them for a program started in a folder without them, as DOS's APPEND
// found a program's data files in a folder of their own: today the name
// table Unicode.dat, which Quarrik opens in the folder it starts in.
#pragma once

#include <sys/stat.h>

#include <string>

#include "pc/dos_paths.h"

namespace pc {

// For an open for reading only of `entry`, the last component of `path`:
// when it names one of the machine's own files in the root of drive A:,
// and that folder holds no copy of it of the file's size (none, or some
// other file under its name), while the machine's copy is of that size,
// the host descriptor of the machine's copy, opened read-only, with its
// status in `status`. Else -1, and the open goes on as for any file. The
// copy stays out of every listing, delete and rename of the drive: to
// those, as to an open for writing, the folder is what it holds.
int openShippedInstead(const DosPath& path, const DosEntry& entry, struct stat& status);

// The folder the machine's own files are looked for in; empty for the
// default: first the data folder an install puts beside the executable's
// (../share/quarrik from bin/), then the executable's own folder, where a
// build tree has them. Tests give a folder of their own.
void setShippedFolder(const std::string& folder);

}  // namespace pc
