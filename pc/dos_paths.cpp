#include "pc/dos_paths.h"

#include <fcntl.h>

#include "pc/dos.h"
#include "pc/dos_drives.h"
#include "pc/dos_errors.h"

namespace pc {

namespace {

bool isSeparator(char c) { return c == '\\' || c == '/'; }

}  // namespace

uint16_t parseDosPath(const std::string& text, DosPath& path) {
    size_t at = 0;
    path.drive = currentDosDrive();
    if (text.size() >= 2 && text[1] == ':') {
        char letter = text[0];
        if (letter >= 'a' && letter <= 'z') letter = char(letter - 'a' + 'A');
        if (letter < 'A' || letter > 'Z') return errorPathNotFound;
        path.drive = uint8_t(letter - 'A');
        at = 2;
    }
    uint16_t ready = useDosDrive(path.drive);
    if (ready == errorInvalidDrive) return errorPathNotFound;
    if (ready) return ready;

    path.folders.clear();
    if (at < text.size() && isSeparator(text[at])) {
        ++at;
    } else {
        path.folders = dosDrive(path.drive)->currentFolder;
    }
    std::vector<std::string> parts;
    size_t start = at;
    for (size_t i = at; i <= text.size(); ++i) {
        if (i == text.size() || isSeparator(text[i])) {
            parts.push_back(text.substr(start, i - start));
            start = i + 1;
        }
    }
    for (size_t i = 0; i + 1 < parts.size(); ++i) {
        const std::string& part = parts[i];
        if (part == ".") continue;
        if (part == "..") {
            if (path.folders.empty()) return errorPathNotFound;
            path.folders.pop_back();
            continue;
        }
        std::string canonical;
        if (checkDosName(part, canonical) != DosNameKind::valid) return errorPathNotFound;
        path.folders.push_back(canonical);
    }
    path.last = parts.back();
    return 0;
}

uint16_t openDosFolder(const DosPath& path, std::unique_ptr<HostWalk>& walk) {
    walk = std::make_unique<HostWalk>(driveOf(path).rootFd);
    for (const std::string& folder : path.folders) {
        std::string hostName = walk->findEntry(folder);
        if (hostName.empty() || !walk->enter(hostName)) {
            walk.reset();
            return errorPathNotFound;
        }
    }
    return 0;
}

uint16_t findDosEntry(const HostWalk& folder, const std::string& last, DosEntry& entry) {
    entry = DosEntry{};
    if (last == "." || last == "..") {
        if (last == ".." && folder.atRoot()) return errorPathNotFound;
        entry.kind = DosNameKind::valid;
        entry.canonical = last;
        entry.hostName = last;
        entry.exists = fstat(folder.folderFd(), &entry.status) == 0;
        return 0;
    }
    entry.kind = checkDosName(last, entry.canonical);
    if (entry.kind != DosNameKind::valid) return 0;
    entry.hostName = folder.findEntry(entry.canonical);
    if (entry.hostName.empty()) return 0;
    entry.target = folder.clone();
    entry.targetName = entry.hostName;
    if (!entry.target->follow(entry.targetName)) return 0;
    entry.exists = fstatat(entry.target->folderFd(), entry.targetName.c_str(), &entry.status,
                           AT_SYMLINK_NOFOLLOW) == 0;
    return 0;
}

uint16_t locateDosEntry(const std::string& text, DosPath& path, std::unique_ptr<HostWalk>& folder,
                        DosEntry& entry) {
    if (uint16_t error = parseDosPath(text, path)) return error;
    if (uint16_t error = openDosFolder(path, folder)) return error;
    return findDosEntry(*folder, path.last, entry);
}

uint16_t locateExistingFile(const std::string& text, DosPath& path, std::unique_ptr<HostWalk>& folder,
                            DosEntry& entry) {
    if (uint16_t error = locateDosEntry(text, path, folder, entry)) return error;
    if (entry.kind == DosNameKind::invalid) return errorFileNotFound;
    if (entry.kind == DosNameKind::device) return errorAccessDenied;
    if (!entry.exists) return errorFileNotFound;
    if (!S_ISREG(entry.status.st_mode)) return errorAccessDenied;
    return 0;
}

DosDrive& driveOf(const DosPath& path) { return *dosDrive(path.drive); }

}  // namespace pc
