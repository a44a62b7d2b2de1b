/*
 * Serves long-name folder searches by reading the whole folder once, when a search starts, and
 * handing the results out from memory. The first call parses the path, opens its folder, collects
 * every entry that passes the pattern and attribute tests, stores the list in a slot and writes
 * its first record. Later calls go from handle to slot and write the next stored entry, so they
 * show the folder as it was at the start. The slot table, generation counter and takeover position
 * are shared by all searches and last until they are reset.
 */
#include "pc/dos_long_find.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <vector>

#include "pc/dos_buffers.h"
#include "pc/dos_errors.h"
#include "pc/dos_paths.h"
#include "pc/dos_times.h"
#include "pc/long_names.h"
#include "pc/name_text.h"

namespace pc {

namespace {

constexpr uint8_t attributeReadOnly = 0x01, attributeHidden = 0x02, attributeSystem = 0x04,
                  attributeDirectory = 0x10, attributeArchive = 0x20;

constexpr size_t fieldAttributes = 0x00, fieldCreated = 0x04, fieldAccessed = 0x0C, fieldWritten = 0x14,
                 fieldSizeHigh = 0x1C, fieldSizeLow = 0x20, fieldLongName = 0x2C, longNameField = 260;

// A FAT folder holds at most 65,536 entries; a search keeps no more, so
// that a host folder of millions costs no more than such a folder.
constexpr size_t maxFound = 0xFFFF;

struct Found {
    std::string name;  // DOS characters
    bool exact = true;
    uint8_t attribute = 0;
    uint64_t size = 0;
    timespec written{}, accessed{};
};

// `next` indexes the entry the following call gives; the one before it has already been written.
struct Search {
    uint16_t handle = 0;  // 0: the slot is free
    std::vector<Found> entries;
    size_t next = 0;
};

constexpr size_t searchSlots = 64;
// Must stay the base-2 logarithm of searchSlots: handles are built with this shift and taken apart
// with the mask searchSlots - 1.
constexpr unsigned slotBits = 6;
Search searches[searchSlots];
uint16_t generation = 0;
size_t oldest = 0;

// Low byte first, one byte at a time, so `at` needs no alignment: 0x12345678 is stored as 78 56 34
// 12.
void put32(uint8_t* at, uint32_t value) {
    for (int i = 0; i < 4; ++i) at[i] = uint8_t(value >> (8 * i));
}

void put64(uint8_t* at, uint64_t value) {
    put32(at, uint32_t(value));
    put32(at + 4, uint32_t(value >> 32));
}

// Windows counts 100 ns units from 1601; a time before that is its start.
uint64_t fileTime(const timespec& when) {
    constexpr int64_t secondsFrom1601To1970 = 11644473600;
    if (when.tv_sec < -secondsFrom1601To1970) return 0;
    // The start of 1970 gives 11644473600 * 10000000 = 116444736000000000.
    return uint64_t(when.tv_sec + secondsFrom1601To1970) * 10000000u + uint64_t(when.tv_nsec / 100);
}

void putTime(uint8_t* at, const timespec& when, uint16_t dateFormat) {
    if (dateFormat == 1) {
        uint16_t time = 0, date = 0;
        dosTimeDate(when.tv_sec, time, date);
        put32(at, uint32_t(time) | (uint32_t(date) << 16));
        put32(at + 4, 0);
    } else {
        put64(at, fileTime(when));
    }
}

Found describe(const std::string& name, bool exact, const struct stat& st) {
    Found found;
    found.name = name;
    found.exact = exact;
    if (S_ISDIR(st.st_mode)) {
        found.attribute = attributeDirectory;
    } else {
        found.attribute = attributeArchive;
        // Only the owner's write bit counts; group and other permissions do not affect the
        // attribute.
        if (!(st.st_mode & S_IWUSR)) found.attribute |= attributeReadOnly;
        found.size = st.st_size > 0 ? uint64_t(st.st_size) : 0;
    }
    found.written = st.st_mtim;
    found.accessed = st.st_atim;
    return found;
}

// `allowed` can only hold back hidden, system and folder entries: a folder (10h) with `allowed`
// 00h leaves 10h and is refused, with 10h it passes. Read-only and archive bits matter only
// through `required`.
bool admitted(uint8_t attribute, uint8_t allowed, uint8_t required) {
    return (attribute & (attributeHidden | attributeSystem | attributeDirectory) & ~allowed) == 0 &&
           (attribute & required) == required;
}

struct Spelled {
    std::string hostName, dos;
    bool exact;
};

std::vector<Found> listFolder(const HostWalk& folder, const LongNamePattern& pattern, uint8_t allowed,
                              uint8_t required) {
    std::vector<Found> found;
    auto take = [&](Found entry) {
        if (found.size() < maxFound && admitted(entry.attribute, allowed, required)) found.push_back(std::move(entry));
    };
    if (!folder.atRoot()) {
        struct stat own;
        if (fstat(folder.folderFd(), &own) == 0) {
            if (pattern.matches(".")) take(describe(".", true, own));
            if (pattern.matches("..")) take(describe("..", true, own));
        }
    }
    // A spelling with '_' in it must not lead a program that takes it back
    // to another entry: where an entry is spelt exactly so, in any case,
    // the one it stands for is left out.
    std::vector<Spelled> spelled;
    // Filled completely before any entry is taken, because an exact spelling may sort after the
    // entry whose '_' form collides with it.
    std::set<std::string> exactKeys;
    std::string key;
    for (std::string& hostName : folder.hostNames()) {
        Spelled entry{std::move(hostName), {}, true};
        if (!listedLongName(entry.hostName, entry.dos, entry.exact)) continue;
        if (entry.exact && foldedName(entry.hostName, key)) exactKeys.insert(key);
        spelled.push_back(std::move(entry));
    }
    for (const Spelled& entry : spelled) {
        // Once the list is full, this spares the remaining entries their status calls.
        if (found.size() >= maxFound) break;
        if (!entry.exact && foldedName(utf8FromDos(entry.dos), key) && exactKeys.count(key)) continue;
        // Matched on the host's own spelling, while the record gets the DOS one, so a pattern sees
        // the real character where the result shows '_'.
        if (!pattern.matches(entry.hostName)) continue;
        struct stat st;
        if (fstatat(folder.folderFd(), entry.hostName.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
        if (S_ISLNK(st.st_mode)) {
            // Only links whose targets stay under the drive's folder.
            std::unique_ptr<HostWalk> target = folder.clone();
            // `follow` moves the walk and rewrites the name, hence the cloned walk and this copy.
            // The entry keeps the link's name but takes the attributes, size and times of its
            // target.
            std::string name = entry.hostName;
            if (!target->follow(name)) continue;
            // `follow` also succeeds on a name that does not exist, so a dangling link is dropped
            // here.
            if (fstatat(target->folderFd(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
        }
        if (!S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) continue;
        take(describe(entry.dos, entry.exact, st));
    }
    return found;
}

void writeRecord(void* record, const Found& found, uint16_t dateFormat, uint16_t& conversion) {
    // Starting from zeros leaves the reserved bytes and the short name empty, and ends the long
    // name with a NUL, since at most 259 of its 260 bytes are copied.
    uint8_t bytes[longFindRecordSize] = {};
    put32(bytes + fieldAttributes, found.attribute);
    putTime(bytes + fieldCreated, found.written, dateFormat);
    putTime(bytes + fieldAccessed, found.accessed, dateFormat);
    putTime(bytes + fieldWritten, found.written, dateFormat);
    // The high half comes first in the record, unlike in put64, so the halves are written
    // separately: 5 GiB gives 1 here and 40000000h below.
    put32(bytes + fieldSizeHigh, uint32_t(found.size >> 32));
    put32(bytes + fieldSizeLow, uint32_t(found.size));
    std::memcpy(bytes + fieldLongName, found.name.data(), std::min(found.name.size(), longNameField - 1));
    std::memcpy(record, bytes, dosBufferRoom(record, longFindRecordSize));
    conversion = found.exact ? 0 : 1;
}

Search* searchOf(uint16_t handle) {
    // The low six bits pick the slot, then the whole handle must match, which rejects one from an
    // earlier generation. Zero is refused separately because it would equal the handle of a free
    // slot 0.
    Search& search = searches[handle & (searchSlots - 1)];
    return handle != 0 && search.handle == handle ? &search : nullptr;
}

}  // namespace

uint16_t dosLongFindFirst(const std::string& text, uint8_t allowed, uint8_t required, uint16_t dateFormat,
                          void* record, uint16_t& handle, uint16_t& conversion) {
    DosPath path;
    if (uint16_t error = parseDosPath(text, path, NameForm::longNames)) return error;
    std::shared_ptr<const HostWalk> folder;
    if (uint16_t error = openDosFolder(path, folder)) return error;
    if (path.last.empty()) return errorPathNotFound;
    LongNamePattern pattern;
    if (!pattern.parse(path.last)) return errorFileNotFound;
    std::vector<Found> found = listFolder(*folder, pattern, allowed, required);
    // Returns before a slot is chosen, so a search without results takes none, and entries[0]
    // below always exists.
    if (found.empty()) return errorNoMoreFiles;

    size_t slot = searchSlots;
    for (size_t i = 0; i < searchSlots && slot == searchSlots; ++i) {
        if (searches[i].handle == 0) slot = i;
    }
    if (slot == searchSlots) {
        slot = oldest;
        oldest = (oldest + 1) % searchSlots;
    }
    // The generation in the high bits makes the handle of a closed search
    // find nothing once its slot serves another one.
    generation = uint16_t((generation + 1) & ((1u << (16 - slotBits)) - 1));
    // Generation 0 in slot 0 would make handle 0, the mark of a free slot, so the count runs from
    // 1 to 1023.
    if (generation == 0) generation = 1;
    Search& search = searches[slot];
    // The first search gets generation 1 and slot 0, handle 64; a second one opened beside it gets
    // (2 << 6) | 1 = 129.
    search.handle = uint16_t((generation << slotBits) | slot);
    search.entries = std::move(found);
    search.next = 1;
    writeRecord(record, search.entries[0], dateFormat, conversion);
    handle = search.handle;
    return 0;
}

uint16_t dosLongFindNext(uint16_t handle, uint16_t dateFormat, void* record, uint16_t& conversion) {
    Search* search = searchOf(handle);
    if (!search) return errorInvalidHandle;
    // The slot is kept, so further calls give the same error until the handle is closed.
    if (search->next >= search->entries.size()) return errorNoMoreFiles;
    writeRecord(record, search->entries[search->next++], dateFormat, conversion);
    return 0;
}

uint16_t dosLongFindClose(uint16_t handle) {
    Search* search = searchOf(handle);
    if (!search) return errorInvalidHandle;
    *search = Search{};
    return 0;
}

void forgetLongSearches() {
    for (Search& search : searches) search = Search{};
    generation = 0;
    oldest = 0;
}

}  // namespace pc
