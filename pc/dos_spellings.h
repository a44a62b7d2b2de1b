// Which host names spell a DOS name, 8.3 or long, remembered per folder.
// Finding "readme.txt" for README.TXT means reading the whole folder;
// remembering it keeps a copy of thousands of files into one folder from
// reading that folder twice for every file, and knowing every name there
// answers "not there" for each new file without asking the host.
#pragma once

#include <sys/stat.h>

#include <functional>
#include <string>

namespace pc {

// The host name in folder `folderFd` that spells the upper-case 8.3 name
// `canonical` (DOS characters) in some other case (of several, the first
// in byte order); empty when there is none. What is remembered holds
// while the folder's times, size and link count stay as they were.
// `seen`, when given, is the folder's status taken in this same call,
// which then need not be asked for again.
std::string otherSpelling(int folderFd, const std::string& canonical, const struct stat* seen = nullptr);

// The same for the long name `name` (UTF-8): the host entry spelt so in
// any letter case (pc/name_text.h), the one spelt exactly so when there
// is one, else the first in byte order.
std::string longSpelling(int folderFd, const std::string& name, const struct stat* seen = nullptr);

// What the remembered listing of a folder whose status `seen` was taken
// in this same call says of the DOS name `canonical`: nothing while the
// folder is not remembered as it is now; else whether some host entry
// spells it, and which (the upper-case one when there is one).
enum class KnownEntry { unknown, missing, found };
KnownEntry knownEntry(const struct stat& seen, const std::string& canonical, std::string& hostName);
// And of the long name `name`, chosen as longSpelling chooses.
KnownEntry knownLongEntry(const struct stat& seen, const std::string& name, std::string& hostName);

// What a change made by this machine does to a folder: make or remove the
// host entry `name`, or anything else.
enum class HostChange { makes, removes, other };

// Runs `change` (a create, a new folder or a removal in folder `folderFd`
// by this machine). When it makes or removes one entry, what is
// remembered of the folder stays valid across it. `before`, when given, is
// the folder's status taken in this same call before the change.
bool changeHostFolder(int folderFd, HostChange kind, const std::string& name, const std::function<bool()>& change,
                      const struct stat* before = nullptr);

void forgetHostSpellings();

}  // namespace pc
