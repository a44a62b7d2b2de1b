// Which host names spell a DOS name in other than upper case, remembered
// per folder. Finding "readme.txt" for README.TXT means reading the whole
// folder; remembering it keeps a copy of thousands of files into one
// folder from reading that folder twice for every file.
#pragma once

#include <sys/stat.h>

#include <functional>
#include <string>

namespace pc {

// The host name in folder `folderFd` that spells the upper-case 8.3 name
// `canonical` in some other case (of several, the first in byte order);
// empty when there is none. What is remembered holds while the folder's
// times, size and link count stay as they were. `seen`, when given, is the
// folder's status taken in this same call, which then need not be asked
// for again.
std::string otherSpelling(int folderFd, const std::string& canonical, const struct stat* seen = nullptr);

// Runs `change` (a create, a new folder or a removal in folder `folderFd`
// by this machine). When it touches only a name spelt in upper case, what
// is remembered of the folder stays valid across it. `before`, when given,
// is the folder's status taken in this same call before the change.
bool changeHostFolder(int folderFd, bool upperCaseOnly, const std::function<bool()>& change,
                      const struct stat* before = nullptr);

// A name looked for and found in no spelling, remembered with the status
// of its folder at that moment, so that the create that follows the test
// for a file need not look again: it is still missing while the folder's
// status is the same and this machine has changed no folder since.
bool knownMissing(const struct stat& folder, const std::string& canonical);
void rememberMissing(const struct stat& folder, const std::string& canonical);

void forgetHostSpellings();

}  // namespace pc
