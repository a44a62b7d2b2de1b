// Steps through the host folders under a drive's root so that nothing
// outside the root can be reached: every step opens one entry of a folder
// already reached without following links, and a symbolic link is taken
// only when its target stays under the root.
#pragma once

#include <sys/stat.h>

#include <memory>
#include <string>
#include <vector>

namespace pc {

class HostWalk {
public:
    explicit HostWalk(int rootFd);  // starts at the root, which it does not own
    ~HostWalk();
    HostWalk(const HostWalk&) = delete;
    HostWalk& operator=(const HostWalk&) = delete;

    // A second walk at the same folder, for following a link without
    // leaving this one.
    std::unique_ptr<HostWalk> clone() const;

    int folderFd() const { return folders.back(); }
    bool atRoot() const { return folders.size() == 1; }

    // The host names in the folder reached, sorted, "." and ".." left out.
    std::vector<std::string> hostNames() const;

    // The host entry that stands for the DOS name `canonical` (upper-case
    // 8.3, DOS characters) in the folder reached: an entry with a valid 8.3
    // name equal to it in either case; of several, the one spelt in upper
    // case, else the first in byte order. Empty when there is none; else
    // `status` is the entry's own (a link not followed).
    std::string findEntry(const std::string& canonical, struct stat& status) const;

    // The same for a valid long name (UTF-8, pc/long_names.h): the entry
    // spelt so in any letter case; of several, the one spelt exactly so,
    // else the first in byte order.
    std::string findLongEntry(const std::string& name, struct stat& status) const;

    // When `name` is a symbolic link in the folder reached, walks to the
    // folder that holds its target and makes `name` the target's own name
    // there ("." when the target is that folder). False when a link leads
    // out of the root, is absolute, or the chain is too long; the walk is
    // then somewhere inside the root and must not be used for the entry.
    bool follow(std::string& name);

    // Steps into the folder `name` of the folder reached, following links
    // as `follow` does. False when it is no folder under the root.
    bool enter(std::string name);

    // Steps into the entry `name` that findEntry found with `status`, a
    // folder and no link; false when it is not one (or no longer).
    bool enterFound(const std::string& name, const struct stat& status);

    // Whether the walk can still be used for the path it was made for: the
    // names it stepped through, looked up from the root again, still lead
    // to the folder it reached, so that a rename or removal since then
    // does not leave the walk where the path no longer leads. Only a walk
    // made by enterFound alone can tell; any other answers false. One look
    // for the whole path, which also gives the folder's status afresh. A
    // name on the way that the host has since made a link is followed by
    // that look, and passes only when it leads to the very folder the walk
    // holds, which the walk checked to be under the root when it got there.
    bool stillInPlace() const;

    // The reached folder's own status as the walk last saw it, when it was
    // made or by stillInPlace; nullptr when it has not seen it. A call
    // that takes the walk uses it for what it asks about the folder.
    const struct stat* folderStatus() const { return statusSeen ? &status_ : nullptr; }

private:
    HostWalk() = default;
    bool leave();

    std::vector<int> folders;  // folders[0] is the root, not owned
    int linksFollowed = 0;
    // While `placesKnown`: the names stepped through by enterFound, joined
    // by "/", and `status_` is the reached folder's.
    std::string hostPath;
    bool placesKnown = true;
    mutable struct stat status_ {};
    mutable bool statusSeen = false;
};

}  // namespace pc
