/*
 * Keeps only the last component of the recorded parent name, after either kind of slash, and joins
 * it to the child's own folder.
 */
#include "pc/image_parents.h"

namespace pc {

// "C:\vm\base.vhd" recorded in "/img/child.vhd" gives "/img/base.vhd"; a child path without a
// slash gives the bare leaf.
std::string parentBeside(const std::string& childPath, const std::string& parentName) {
    size_t leafAt = parentName.find_last_of("/\\");
    std::string leaf = leafAt == std::string::npos ? parentName : parentName.substr(leafAt + 1);
    size_t slash = childPath.find_last_of('/');
    return slash == std::string::npos ? leaf : childPath.substr(0, slash + 1) + leaf;
}

}  // namespace pc
