#include "pc/dos_paths.h"

#include <fcntl.h>

#include "pc/dos.h"
#include "pc/dos_drives.h"
#include "pc/dos_errors.h"
#include "pc/long_names.h"
#include "pc/name_text.h"

namespace pc {

namespace {

bool isSeparator(char c) { return c == '\\' || c == '/'; }

}  // namespace

uint16_t parseDosPath(const std::string& text, DosPath& path, NameForm form) {
    size_t at = 0;
    path.drive = currentDosDrive();
    path.form = form;
    if (text.size() >= 2 && text[1] == ':') {
        char letter = text[0];
        if (letter >= 'a' && letter <= 'z') letter = char(letter - 'a' + 'A');
        if (letter < 'A' || letter > 'Z') return errorPathNotFound;
        path.drive = uint8_t(letter - 'A');
        at = 2;
    }
    // A DOS without long names answers before it looks at the drive.
    const DosDrive* mapped = dosDrive(path.drive);
    if (mapped && mapped->shortNames && form == NameForm::longNames) return errorNoLongNames;
    uint16_t ready = useDosDrive(path.drive);
    if (ready == errorInvalidDrive) return errorPathNotFound;
    if (ready) return ready;

    path.folders.clear();
    if (at < text.size() && isSeparator(text[at])) {
        ++at;
    } else {
        path.folders = dosDrive(path.drive)->currentFolder;
    }
    // Every component but the last names a folder; the last is kept as
    // given.
    std::string canonical;
    size_t start = at;
    for (size_t i = at;; ++i) {
        if (i < text.size() && !isSeparator(text[i])) continue;
        std::string_view part(text.data() + start, i - start);
        if (i == text.size()) {
            path.last.assign(part);
            return 0;
        }
        start = i + 1;
        if (part == ".") continue;
        if (part == "..") {
            if (path.folders.empty()) return errorPathNotFound;
            path.folders.pop_back();
            continue;
        }
        bool valid = form == NameForm::longNames ? checkLongName(part, canonical) == DosNameKind::valid
                                                 : checkDosName(part, canonical) == DosNameKind::valid;
        if (!valid) return errorPathNotFound;
        path.folders.push_back({canonical, form == NameForm::longNames});
    }
}

uint16_t openDosFolder(const DosPath& path, std::shared_ptr<const HostWalk>& walk) {
    DosDrive& drive = driveOf(path);
    if (drive.lastWalk && drive.lastWalkFolders == path.folders && drive.lastWalk->stillInPlace()) {
        walk = drive.lastWalk;
        return 0;
    }
    auto fresh = std::make_shared<HostWalk>(drive.rootFd);
    for (const DosFolderStep& folder : path.folders) {
        struct stat status;
        std::string hostName =
            folder.longName ? fresh->findLongEntry(folder.name, status) : fresh->findEntry(folder.name, status);
        if (hostName.empty() || !fresh->enterFound(hostName, status)) {
            walk.reset();
            return errorPathNotFound;
        }
    }
    walk = fresh;
    drive.lastWalk = fresh;
    drive.lastWalkFolders = path.folders;
    return 0;
}

uint16_t findDosEntry(const std::shared_ptr<const HostWalk>& folder, const std::string& last, DosEntry& entry,
                      NameForm form) {
    entry = DosEntry{};
    if (last == "." || last == "..") {
        if (last == ".." && folder->atRoot()) return errorPathNotFound;
        entry.kind = DosNameKind::valid;
        entry.canonical = last;
        entry.hostName = last;
        entry.exists = fstat(folder->folderFd(), &entry.status) == 0;
        return 0;
    }
    struct stat own;
    if (form == NameForm::longNames) {
        entry.kind = checkLongName(last, entry.canonical);
        if (entry.kind != DosNameKind::valid) return 0;
        entry.createName = entry.canonical;
        entry.hostName = folder->findLongEntry(entry.canonical, own);
    } else {
        entry.kind = checkDosName(last, entry.canonical);
        if (entry.kind != DosNameKind::valid) return 0;
        entry.createName = utf8FromDos(entry.canonical);
        entry.hostName = folder->findEntry(entry.canonical, own);
    }
    if (entry.hostName.empty()) return 0;
    entry.targetName = entry.hostName;
    if (!S_ISLNK(own.st_mode)) {
        // No link: the entry is where the path says, and what findEntry saw.
        entry.target = folder;
        entry.status = own;
        entry.exists = true;
        return 0;
    }
    std::unique_ptr<HostWalk> linked = folder->clone();
    if (!linked->follow(entry.targetName)) return 0;
    entry.exists = fstatat(linked->folderFd(), entry.targetName.c_str(), &entry.status, AT_SYMLINK_NOFOLLOW) == 0;
    entry.target = std::move(linked);
    return 0;
}

uint16_t locateDosEntry(const std::string& text, DosPath& path, std::shared_ptr<const HostWalk>& folder,
                        DosEntry& entry, NameForm form) {
    if (uint16_t error = parseDosPath(text, path, form)) return error;
    if (uint16_t error = openDosFolder(path, folder)) return error;
    return findDosEntry(folder, path.last, entry, form);
}

uint16_t locateExistingFile(const std::string& text, DosPath& path, std::shared_ptr<const HostWalk>& folder,
                            DosEntry& entry, NameForm form) {
    if (uint16_t error = locateDosEntry(text, path, folder, entry, form)) return error;
    if (entry.kind == DosNameKind::invalid) return errorFileNotFound;
    if (entry.kind == DosNameKind::device) return errorAccessDenied;
    if (!entry.exists) return errorFileNotFound;
    if (!S_ISREG(entry.status.st_mode)) return errorAccessDenied;
    return 0;
}

uint16_t locateNamedEntry(const std::string& text, DosPath& path, std::shared_ptr<const HostWalk>& folder,
                          DosEntry& entry, NameForm form) {
    if (uint16_t error = locateDosEntry(text, path, folder, entry, form)) return error;
    if (entry.kind == DosNameKind::invalid) return errorPathNotFound;
    if (entry.kind == DosNameKind::device) return errorAccessDenied;
    return 0;
}

DosDrive& driveOf(const DosPath& path) { return *dosDrive(path.drive); }

}  // namespace pc
