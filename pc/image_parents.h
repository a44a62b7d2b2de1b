// A differencing image (a VHD or VHDX child, a QCOW overlay, a VMDK
// snapshot) holds only what changed since its parent: the parent is looked
// for beside it, by the name the child gives (which may carry the folders
// of the machine that made it, Windows' or another's).
#pragma once

#include <string>

namespace pc {

// The file `parentName` names, in the folder of `childPath`.
std::string parentBeside(const std::string& childPath, const std::string& parentName);

// Parents of parents: a chain longer than this is taken for a loop.
constexpr int maxParentDepth = 16;

}  // namespace pc
