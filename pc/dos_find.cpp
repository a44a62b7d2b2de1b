#include "pc/dos_find.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <vector>

#include "pc/dos_buffers.h"
#include "pc/dos_errors.h"
#include "pc/dos_names.h"
#include "pc/dos_paths.h"
#include "pc/dos_times.h"
#include "pc/name_text.h"

namespace pc {

namespace {

constexpr uint8_t attributeReadOnly = 0x01, attributeHidden = 0x02, attributeSystem = 0x04,
                  attributeVolume = 0x08, attributeDirectory = 0x10, attributeArchive = 0x20;

// Record offsets; DOS keeps its search state in the first 21 bytes, and so
// does this machine: the drive, the template, the mask, the index of the
// next entry and the search the record belongs to.
constexpr size_t stateDrive = 0, stateTemplate = 1, stateMask = 12, stateIndex = 13,
                 stateSlot = 15, stateGeneration = 16;
constexpr size_t fieldAttribute = 21, fieldTime = 22, fieldDate = 24, fieldSize = 26, fieldName = 30;
constexpr size_t nameField = 13;

struct Found {
    std::string name;
    uint8_t attribute = 0;
    uint16_t time = 0, date = 0;
    uint32_t size = 0;
};

// A search lists its folder once, at find first, and find next hands out
// the entries in turn. A program may leave searches unfinished, so the
// oldest is reused; a record of a reused search finds nothing more.
struct Search {
    uint32_t generation = 0;
    std::vector<Found> entries;
};
constexpr size_t searchSlots = 32;
Search searches[searchSlots];
uint32_t generations = 0;
size_t nextSlot = 0;

// What DOS gives a program at PSP:0080h before it sets an area of its own.
uint8_t defaultArea[128];
void* area = defaultArea;
uint16_t areaSegment = 0, areaOffset = 0;

void put16(uint8_t* at, uint16_t value) {
    at[0] = uint8_t(value);
    at[1] = uint8_t(value >> 8);
}

void put32(uint8_t* at, uint32_t value) {
    put16(at, uint16_t(value));
    put16(at + 2, uint16_t(value >> 16));
}

uint16_t get16(const uint8_t* at) { return uint16_t(at[0] | (at[1] << 8)); }

uint32_t get32(const uint8_t* at) { return get16(at) | (uint32_t(get16(at + 2)) << 16); }

Found describe(const std::string& name, const struct stat& st) {
    Found found;
    found.name = name;
    if (S_ISDIR(st.st_mode)) {
        found.attribute = attributeDirectory;
    } else {
        found.attribute = attributeArchive;
        if (!(st.st_mode & S_IWUSR)) found.attribute |= attributeReadOnly;
        found.size = st.st_size > 0xFFFFFFFFll ? 0xFFFFFFFFu : uint32_t(st.st_size);
    }
    dosTimeDate(st.st_mtime, found.time, found.date);
    return found;
}

// Normal files are always found; hidden, system and folder entries only
// when the mask asks for them. Read-only and archive bits never keep an
// entry out.
bool admitted(uint8_t attribute, uint8_t mask) {
    return (attribute & (attributeHidden | attributeSystem | attributeDirectory) & ~mask) == 0;
}

void writeRecord(uint8_t drive, const FcbName& pattern, uint8_t mask, uint16_t nextIndex,
                 size_t slot, const Found& found) {
    uint8_t record[findRecordSize] = {};
    record[stateDrive] = uint8_t(drive + 1);
    std::memcpy(record + stateTemplate, pattern.data(), pattern.size());
    record[stateMask] = mask;
    put16(record + stateIndex, nextIndex);
    record[stateSlot] = uint8_t(slot);
    put32(record + stateGeneration, searches[slot].generation);
    record[fieldAttribute] = found.attribute;
    put16(record + fieldTime, found.time);
    put16(record + fieldDate, found.date);
    put32(record + fieldSize, found.size);
    std::memcpy(record + fieldName, found.name.data(), std::min(found.name.size(), nameField - 1));
    std::memcpy(area, record, dosBufferRoom(area, findRecordSize));
}

// The entries of the folder reached: one per DOS name, with "." and ".."
// first below the root, then by name.
std::vector<Found> listFolder(const HostWalk& folder) {
    std::vector<Found> entries;
    if (!folder.atRoot()) {
        // FAT stamps both entries when it makes the folder, so both carry
        // the folder's own time.
        struct stat own;
        if (fstat(folder.folderFd(), &own) == 0) {
            entries.push_back(describe(".", own));
            entries.push_back(describe("..", own));
        }
    }
    std::map<std::string, std::string> chosen;  // DOS name -> host name
    for (const std::string& hostName : folder.hostNames()) {
        std::string canonical;
        if (!dosNameOfHost(hostName, canonical)) continue;
        auto it = chosen.find(canonical);
        if (it == chosen.end()) {
            chosen.emplace(canonical, hostName);
        } else if (hostName == utf8FromDos(canonical)) {
            it->second = hostName;
        }
    }
    for (const auto& [canonical, hostName] : chosen) {
        struct stat st;
        if (fstatat(folder.folderFd(), hostName.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
        if (S_ISLNK(st.st_mode)) {
            std::unique_ptr<HostWalk> target = folder.clone();
            std::string name = hostName;
            if (!target->follow(name)) continue;
            if (fstatat(target->folderFd(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
        }
        if (!S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) continue;
        entries.push_back(describe(canonical, st));
    }
    return entries;
}

}  // namespace

void setDosTransferArea(void* newArea, uint16_t segment, uint16_t offset) {
    area = newArea ? newArea : defaultArea;
    areaSegment = segment;
    areaOffset = offset;
}

void* dosTransferArea(uint16_t& segment, uint16_t& offset) {
    segment = areaSegment;
    offset = areaOffset;
    return area;
}

uint16_t dosFindFirst(const std::string& text, uint16_t attributeMask) {
    DosPath path;
    if (uint16_t error = parseDosPath(text, path)) return error;
    std::shared_ptr<const HostWalk> folder;
    if (uint16_t error = openDosFolder(path, folder)) return error;
    if (path.last.empty()) return errorPathNotFound;
    FcbName pattern;
    if (!parseSearchTemplate(path.last, pattern)) return errorFileNotFound;
    uint8_t mask = uint8_t(attributeMask);
    // A mask of only the volume bit asks for the label, and a host folder
    // has none.
    if (mask == attributeVolume) return errorNoMoreFiles;

    std::vector<Found> matches;
    for (Found& found : listFolder(*folder)) {
        // The index of the next entry is 16 bits wide, as a FAT folder's
        // entry count is.
        if (matches.size() == 0xFFFF) break;
        if (admitted(found.attribute, mask) && templateMatches(pattern, fcbName(found.name))) {
            matches.push_back(std::move(found));
        }
    }
    if (matches.empty()) return errorNoMoreFiles;

    size_t slot = nextSlot;
    nextSlot = (nextSlot + 1) % searchSlots;
    if (++generations == 0) ++generations;  // 0 marks a record of no search
    searches[slot].generation = generations;
    searches[slot].entries = std::move(matches);
    writeRecord(path.drive, pattern, mask, 1, slot, searches[slot].entries[0]);
    return 0;
}

uint16_t dosFindNext() {
    if (dosBufferRoom(area, findRecordSize) < findRecordSize) return errorNoMoreFiles;
    const auto* record = static_cast<const uint8_t*>(area);
    size_t slot = record[stateSlot];
    uint32_t generation = get32(record + stateGeneration);
    uint16_t index = get16(record + stateIndex);
    if (record[stateDrive] == 0 || slot >= searchSlots || generation == 0 ||
        searches[slot].generation != generation) {
        return errorNoMoreFiles;
    }
    Search& search = searches[slot];
    if (index >= search.entries.size()) {
        search = Search{};
        return errorNoMoreFiles;
    }
    FcbName pattern;
    std::memcpy(pattern.data(), record + stateTemplate, pattern.size());
    writeRecord(uint8_t(record[stateDrive] - 1), pattern, record[stateMask], uint16_t(index + 1),
                slot, search.entries[index]);
    return 0;
}

void forgetDosSearches() {
    for (Search& search : searches) search = Search{};
    nextSlot = 0;
    area = defaultArea;
    areaSegment = areaOffset = 0;
}

}  // namespace pc
