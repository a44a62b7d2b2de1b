// Folders are found by reading every record from 12 up and keeping those
// whose names point to the folder: that finds deleted entries too, which
// no folder index on the volume still holds. The first pass keeps where
// each folder's records are (folder_index.cpp); later enumerations read
// only those, as if the pass had run again.
#include "base/memory.h"
#include "fs/folder_path_memo.h"
#include "fs/name_conversion.h"
#include "fs/ntfs_volume.h"
#include "fs/record_names.h"

using namespace ntfs;

namespace {

// A row that is no entry of the volume: blanks, and the names and record
// given. Like the dot rows, it carries no time, date or size.
void madeRow(DirItem& row, const char* shortName, const char* longName, uint8_t flags, uint32_t record) {
    fillBytes(&row, ' ', sizeof row);
    copyBytes(row.shortName, shortName, textLength(shortName));
    copyBytes(row.longName, longName, textLength(longName));
    row.flags = flags;
    row.record = record;
    row.dataElsewhere = 0;
}

void dotRow(DirItem& row, const char* dots, uint32_t record) { madeRow(row, dots, dots, itemFolder, record); }

// It opens like a deleted folder: its entries are deleted, and it has no
// parent to go up to.
void orphanRow(DirItem& row) {
    madeRow(row, orphanFolderShortName, orphanFolderLongName, itemFolder | itemDeleted, orphanFolderRecord);
}

// Folder records are 32-bit; a chain longer than the walk's levels is a
// loop on a damaged volume.
constexpr uint16_t maxLevels = 255;

// The folders one walk has entered: a folder with names in several folders
// (a damaged volume) is entered once, from the first the walk meets it in,
// and every other is only told of it. Open addressing on the record
// number; 0 marks a free slot (no folder below the root is record 0).
class EnteredFolders {
public:
    EnteredFolders() = default;
    EnteredFolders(const EnteredFolders&) = delete;
    EnteredFolders& operator=(const EnteredFolders&) = delete;
    ~EnteredFolders() {
        if (slots) deleteArray(slots);
    }

    // True the first time `record` is given.
    bool enter(uint32_t record) {
        if (count * 2 >= capacity) grow();
        uint32_t at = place(record);
        if (slots[at] == record) return false;
        slots[at] = record;
        ++count;
        return true;
    }

private:
    uint32_t place(uint32_t record) const {
        uint32_t at = (record * 2654435761u) & (capacity - 1);
        while (slots[at] && slots[at] != record) at = (at + 1) & (capacity - 1);
        return at;
    }
    void grow() {
        uint32_t* old = slots;
        uint32_t oldCapacity = capacity;
        capacity = capacity ? capacity * 2 : 64;
        slots = newArray<uint32_t>(capacity);
        checkAlloc(slots);
        for (uint32_t k = 0; k < capacity; ++k) slots[k] = 0;
        for (uint32_t k = 0; k < oldCapacity; ++k)
            if (old[k]) slots[place(old[k])] = old[k];
        if (old) deleteArray(old);
    }

    uint32_t* slots = nullptr;
    uint32_t capacity = 0;
    uint32_t count = 0;
};

// A level of the walk: the folder and what of it is still to visit,
// records from `next` below `end`, or the folder's entries in the index
// when the volume keeps one.
struct Level {
    uint32_t folder;
    uint32_t next;
    uint32_t end;
    // The name of the entry at `next` to visit next: a record with hard
    // links here is visited under each of them.
    uint16_t link;
    // Entered from a deleted row: what only its index names is deleted too.
    bool deleted;
    // After the entries their records tell of, those only the folder's own
    // index still names (their records do not read): read once the others
    // are done, visited from `unreadableNext`.
    bool unreadableRead;
    UnreadableEntry* unreadable;
    uint32_t unreadableCount;
    uint32_t unreadableNext;
};


// One folder of a chain towards the root, as its record gave it.
struct ChainStep {
    uint32_t record;
    char name[FolderPathMemo::nameRoom];
    uint16_t nameLength;
};

// The chain folderPath follows and the paths it makes of it: 11 KiB, too
// much for the stack, so one a scan is taken from the heap.
struct PathTrace {
    ChainStep chain[maxLevels];
    char tail[maxLevels * (FolderPathMemo::nameRoom + 1) + 1];
    char whole[FolderPathMemo::pathRoom];
};

class PathTraceBlock {
public:
    PathTraceBlock() : trace(newObject<PathTrace>()) { checkAlloc(trace); }
    ~PathTraceBlock() { deleteObject(trace); }
    PathTraceBlock(const PathTraceBlock&) = delete;
    PathTraceBlock& operator=(const PathTraceBlock&) = delete;
    PathTrace& operator*() const { return *trace; }

private:
    PathTrace* trace;
};

// The path below the root of `folder` (a parent reference; 5 is the root),
// each folder's short name followed by a backslash; 0 when its chain does
// not reach the root. A chain is broken by a record that does not read as
// a folder, by more than maxLevels folders (a loop on a damaged volume),
// and by any metadata record but the root: what lies below $Extend is no
// folder of the volume, and no listing ever reaches it. Each folder's
// record is read once a scan; the memo answers for it after that. The
// chain and the path are built in `trace`.
uint16_t folderPath(NtfsVolume& volume, FolderPathMemo& memo, PathTrace& trace, uint32_t folder, String& path) {
    ChainStep* chain = trace.chain;
    uint16_t count = 0;
    uint32_t base = FolderPathMemo::none;  // the remembered folder the chain reached; none: the root
    bool broken = false;
    bool tooLong = false;
    for (uint32_t c = folder; c != NtfsVolume::rootRecord;) {
        if (c < NtfsVolume::firstUserRecord) {
            broken = true;
            break;
        }
        uint32_t known = memo.find(c);
        if (known != FolderPathMemo::none) {
            if (memo.isBroken(known)) broken = true;
            else base = known;
            break;
        }
        if (count == maxLevels) {
            tooLong = true;
            break;
        }
        ChainStep& step = chain[count];
        if (c == orphanFolderRecord) {
            // The orphan folder lies in the root, under the name its row has.
            step.record = c;
            step.nameLength = textLength(orphanFolderShortName);
            copyBytes(step.name, orphanFolderShortName, step.nameLength);
            ++count;
            c = NtfsVolume::rootRecord;
            continue;
        }
        if (volume.readItem(c, 0) != Outcome::ok || !(volume.currentItem.flags & itemFolder)) {
            broken = true;
            break;
        }
        // A folder with names in several folders goes up through the first
        // that does not lead back into the chain: a damaged volume may give
        // a folder a last name in its own child.
        auto onChain = [&](uint32_t p) {
            bool found = p == c;
            for (uint16_t m = 0; m < count && !found; ++m) found = chain[m].record == p;
            return found;
        };
        uint32_t up = volume.currentParent;
        if (onChain(up)) {
            up = FolderPathMemo::none;
            const RecordName* names = volume.names();
            for (uint16_t n = 0; n < volume.nameCount() && up == FolderPathMemo::none; ++n)
                if (!onChain(names[n].parent)) up = names[n].parent;
        }
        if (up == FolderPathMemo::none || (up != volume.currentParent && volume.selectNames(up) != Outcome::ok)) {
            broken = true;
            break;
        }
        ++count;
        step.record = c;
        String name = shortNameText(volume.currentItem.shortName);
        step.nameLength = name.length() < FolderPathMemo::nameRoom ? name.length() : FolderPathMemo::nameRoom;
        copyBytes(step.name, name.text(), step.nameLength);
        c = up;
        if ((volume.currentItem.flags & itemDeleted) && volume.isOrphan(step.record, c)) c = orphanFolderRecord;
    }
    if (tooLong) {
        // Only the folder asked for is known to lie too deep: those above
        // it are nearer the root.
        memo.addBroken(folder);
        return 0;
    }
    if (broken) {
        // What broke the chain lies on the chain of every folder read.
        for (uint16_t k = 0; k < count; ++k) memo.addBroken(chain[k].record);
        return 0;
    }
    // chain[k] lies (count - k) folders below the base.
    uint16_t depth = uint16_t(memo.depthOf(base) + count);
    uint16_t tooDeep = depth > maxLevels ? uint16_t(depth - maxLevels) : 0;
    for (uint16_t k = 0; k < tooDeep && k < count; ++k) memo.addBroken(chain[k].record);
    uint32_t slot = base;
    for (uint16_t k = count; k-- > tooDeep;) {
        slot = memo.addTraced(chain[k].record, slot, chain[k].name, chain[k].nameLength);
        if (slot == FolderPathMemo::none) break;  // memory short: not remembered
    }
    if (tooDeep) return 0;
    char* tail = trace.tail;
    uint16_t length = 0;
    if (slot == FolderPathMemo::none || count == 0) {
        // Not all remembered: the folders read this time follow the base.
        for (uint16_t k = count; k-- > 0;) {
            copyBytes(tail + length, chain[k].name, chain[k].nameLength);
            length = uint16_t(length + chain[k].nameLength);
            tail[length++] = '\\';
        }
        tail[length] = 0;
        path = memo.pathOf(base, String(tail), trace.whole);
    } else {
        tail[0] = 0;
        path = memo.pathOf(slot, String(tail), trace.whole);
    }
    return 1;
}

// The long name as a scan reports it: up to its first NUL, cut to 36
// characters, without the blanks around it.
String trimmedLongName(const uint8_t* longName) {
    char text[37];
    uint16_t end = 0;
    while (end < 36 && longName[end]) ++end;
    uint16_t start = 0;
    while (start < end && longName[start] == ' ') ++start;
    while (end > start && longName[end - 1] == ' ') --end;
    copyBytes(text, longName + start, uint16_t(end - start));
    text[end - start] = 0;
    return String(text);
}

}  // namespace

uint8_t NtfsVolume::percentOf(uint32_t record) const {
    uint32_t percent = record < (1u << 25) ? record * 100 / recordCount : record / (recordCount / 100);
    return uint8_t(percent > 99 ? 99 : percent);
}

uint16_t NtfsVolume::pageRows(uint32_t folder, uint32_t skip, uint32_t& skipped, bool& more) {
    more = false;
    if (!recordHasParent(folder)) return 0;
    const uint16_t links = linkCount(folder);
    uint16_t rows = 0;
    for (uint16_t link = 0; link < links; ++link) {
        if (selectLink(folder, link) != Outcome::ok) continue;
        ++rows;
        if (skipped < skip) {
            ++skipped;
        } else if (itemCount == itemsPerPage) {
            more = true;
            return rows;
        } else {
            items[itemCount++] = currentItem;
        }
    }
    return rows;
}

uint8_t NtfsVolume::listPage(uint32_t folder, uint16_t page, uint16_t dotRows) {
    uint32_t skip = page ? uint32_t(page) * itemsPerPage - dotRows : 0;
    uint32_t skipped = 0;
    for (uint32_t j = firstUserRecord; j < recordCount; ++j) {
        bool more = false;
        if (parseRecord(j, 0) == Outcome::ok && listedIn(j, folder)) pageRows(folder, skip, skipped, more);
        if (more) return listingMore;
        if (!listingGoesOn(j)) return listingDone;
    }
    return listingDone;
}

bool NtfsVolume::listingGoesOn(uint32_t record) {
    if (!progress || progress(percentOf(record))) return true;
    listingStopped = true;
    return false;
}

uint8_t NtfsVolume::listFolder(uint32_t folder, uint16_t page) {
    itemCount = 0;
    listingStopped = false;
    if (recordCount == 0) return listingDone;
    if (folder == orphanFolderRecord) return listOrphanPage(page);
    uint16_t dotRows = 0;
    bool root = folder == 0 || folder == rootRecord;
    // A deleted folder whose parent is gone goes up to the orphans.
    bool deletedFolder = false;
    if (root) {
        folder = rootRecord;
    } else {
        dotRows = 1;
        if (readItem(folder, 0) == Outcome::ok) dotRows = 2;
        deletedFolder = (currentItem.flags & itemDeleted) != 0;
        if (page == 0) {
            uint32_t parent = currentParent;
            dotRow(items[0], ".", 0);
            itemCount = 1;
            if (dotRows == 2) {
                dotRow(items[1], "..", parent);
                itemCount = 2;
            }
        }
    }
    if (!firstPass(progress)) return listingDone;
    if (page == 0 && dotRows == 2 && deletedFolder && isOrphan(folder, items[1].record))
        items[1].record = orphanFolderRecord;
    uint8_t result = folderIndexed ? listIndexedPage(folder, page, dotRows) : listPage(folder, page, dotRows);
    return root ? withOrphanRow(result) : result;
}

uint8_t NtfsVolume::withOrphanRow(uint8_t result) {
    if (result != listingDone || listingStopped || orphanCount == 0) return result;
    // The row follows every entry of the root: on a page of its own when
    // the last one is full.
    if (itemCount == itemsPerPage) return listingMore;
    orphanRow(items[itemCount++]);
    return listingDone;
}

uint8_t NtfsVolume::listOrphanPage(uint16_t page) {
    itemCount = 0;
    if (!firstPass(progress)) return listingDone;
    if (page == 0) {
        dotRow(items[0], ".", 0);
        itemCount = 1;
    }
    uint32_t skip = page ? uint32_t(page) * itemsPerPage - 1 : 0;
    uint32_t skipped = 0;
    for (uint32_t k = 0; k < orphanCount; ++k) {
        const OrphanName& orphan = orphanNames[k];
        if (parseRecord(orphan.record, 0) != Outcome::ok) continue;
        bool more = false;
        pageRows(orphan.parent, skip, skipped, more);
        if (more) return listingMore;
    }
    return listingDone;
}

uint8_t NtfsVolume::listIndexedPage(uint32_t folder, uint16_t page, uint16_t dotRows) {
    uint32_t skip = page ? uint32_t(page) * itemsPerPage - dotRows : 0;
    uint32_t skipped = 0;
    uint32_t next, end;
    entriesOf(folder, next, end);
    // Progress is reported for every record, as the pass over all of them
    // did: each report may take a key, and Esc stops the listing at the
    // same record.
    for (uint32_t j = firstUserRecord; j < recordCount; ++j) {
        if (next < end && (folderEntries[next].record & folderEntryRecord) == j) {
            FolderEntry& entry = folderEntries[next++];
            bool known = (entry.record & folderEntryChecked) != 0;
            bool shown = (entry.record & folderEntryShown) != 0;
            bool linked = (entry.record & folderEntryLinked) != 0;
            // Rows skipped over need not be made again once they are known:
            // one for a record, several for one with hard links here.
            if (known && !shown) {
            } else if (known && !linked && skipped < skip) {
                ++skipped;
            } else {
                if (known && itemCount == itemsPerPage && skipped >= skip) return listingMore;
                bool more = false;
                const bool parsed = parseRecord(j, 0) == Outcome::ok;
                uint16_t rows = parsed && listedIn(j, folder) ? pageRows(folder, skip, skipped, more) : 0;
                entry.record = j | folderEntryChecked | (rows ? folderEntryShown : 0) | (rows > 1 ? folderEntryLinked : 0);
                if (more) return listingMore;
            }
        }
        if (!listingGoesOn(j)) return listingDone;
    }
    return listingDone;
}

uint8_t NtfsVolume::listDeletedFolder(uint32_t folder, uint16_t page) {
    itemCount = 0;
    listingStopped = false;
    if (folder == orphanFolderRecord) return listOrphanPage(page);
    if (page == 0) {
        dotRow(items[0], ".", 0);
        itemCount = 1;
    }
    if (!firstPass(progress)) return listingDone;
    // A deleted folder goes up to the folder its name still lies in (itself
    // deleted or not), or to the orphans when that folder is gone; with no
    // parent to tell, only the root row leads out.
    uint16_t dotRows = 1;
    uint32_t up = 0;
    bool upDeleted = false;
    if (readItem(folder, 0) == Outcome::ok) {
        const uint32_t parent = currentParent;
        if (parent == rootRecord) {
            up = rootRecord;
        } else if ((currentItem.flags & itemDeleted) && isOrphan(folder, parent)) {
            up = orphanFolderRecord;
        } else if (orphansKnown && parent >= firstUserRecord) {
            const RecordRead read = fetchRecord(parent);
            const MftRecord holder = read.record;
            if (read.ok() && holder.isDirectory() && !holder.isExtension()) {
                up = parent;
                upDeleted = !holder.inUse();
            }
        }
    }
    if (up) {
        dotRows = 2;
        if (page == 0) {
            dotRow(items[1], "..", up);
            if (upDeleted) items[1].flags |= itemDeleted;
            itemCount = 2;
        }
    }
    if (folderIndexed) return listIndexedPage(folder, page, dotRows);
    return listPage(folder, page, dotRows);
}

void NtfsVolume::walkTree(uint32_t folder, TreeVisitor visitor) {
    if (!visitor) return;
    if (folder == 0) folder = rootRecord;
    // The first pass over the MFT shows its progress and can be stopped
    // like a listing.
    if (!firstPass(progress)) return;
    const bool indexed = folderIndexed;
    Level* stack = newArray<Level>(maxLevels);
    checkAlloc(stack);
    EnteredFolders entered;
    entered.enter(folder);
    uint16_t depth = 0;
    auto enterFolder = [&](uint32_t folderRecord, bool deleted) {
        Level& level = stack[depth++];
        level.folder = folderRecord;
        level.link = 0;
        level.deleted = deleted;
        level.unreadableRead = false;
        level.unreadable = nullptr;
        level.unreadableCount = level.unreadableNext = 0;
        if (folderRecord == orphanFolderRecord) {
            level.next = 0;
            level.end = orphanCount;
        } else if (indexed) {
            entriesOf(folderRecord, level.next, level.end);
        } else {
            level.next = firstUserRecord;
            level.end = recordCount;
        }
    };
    // A folder that is entered, or ends at once.
    auto enterOrEnd = [&](uint32_t record, bool deleted) {
        // A folder met again (a loop, or names in several folders on a
        // damaged volume) is reported but not entered again: every path to
        // it would be walked otherwise.
        if (depth < maxLevels && entered.enter(record)) {
            enterFolder(record, deleted);
            return true;
        }
        // A folder that is not entered ends at once: a visitor that went
        // into it on its entry comes out again.
        return visitor(1, 0, 0, 0, 0, String()) != 0;
    };
    enterFolder(folder, false);
    while (depth) {
        Level& top = stack[depth - 1];
        if (top.next >= top.end) {
            if (!top.unreadableRead) {
                top.unreadableRead = true;
                readUnreadable(top.folder, top.unreadable, top.unreadableCount);
            }
            if (top.unreadableNext < top.unreadableCount) {
                // Told of under the name its folder's index gives it; the
                // visitor finds that its data cannot be opened.
                const UnreadableEntry& lost = top.unreadable[top.unreadableNext++];
                DirItem& entry = walkEntry;
                fillBytes(&entry, 0, sizeof entry);
                // Its record's names are not known: the 8.3 name is all it has.
                rowLongName = -1;
                copyBytes(entry.shortName, lost.shortName, 11);
                entry.record = lost.record;
                entry.flags = uint8_t((lost.folder ? itemFolder : 0) | (top.deleted ? itemDeleted : 0));
                const bool deleted = top.deleted;
                if (!visitor(lost.folder, lost.record, 0, deleted, 0, shortNameText(lost.shortName))) break;
                if (lost.folder && !enterOrEnd(lost.record, deleted)) break;
                continue;
            }
            if (top.unreadable) deleteArray(top.unreadable);
            top.unreadable = nullptr;
            if (!visitor(1, 0, 0, 0, 0, String())) break;
            --depth;
            continue;
        }
        uint32_t position = top.next;
        // The orphan folder's entries lie in the folders their names give.
        const bool orphans = top.folder == orphanFolderRecord;
        uint32_t j = orphans    ? orphanNames[position].record
                     : indexed ? folderEntries[position].record & folderEntryRecord
                               : position;
        uint32_t parent = orphans ? orphanNames[position].parent : top.folder;
        const bool parsed = parseRecord(j, 0) == Outcome::ok;
        // Each name the record has here is an entry of its own (hard links).
        const uint16_t links =
            parsed && recordHasParent(parent) && (orphans || listedIn(j, parent)) ? linkCount(parent) : 0;
        const uint16_t link = top.link++;
        if (top.link >= links) {
            ++top.next;
            top.link = 0;
        }
        if (link >= links || selectLink(parent, link) != Outcome::ok) continue;
        DirItem entry = currentItem;
        walkEntry = entry;
        uint16_t isFolder = entry.flags & itemFolder;
        if (!visitor(isFolder, entry.record, entry.size, entry.flags & itemDeleted, entry.flags & itemCompressed,
                     shortNameText(entry.shortName))) {
            break;
        }
        if (isFolder && !enterOrEnd(entry.record, (entry.flags & itemDeleted) != 0)) break;
    }
    for (uint16_t k = 0; k < depth; ++k)
        if (stack[k].unreadable) deleteArray(stack[k].unreadable);
    deleteArray(stack);
}

void NtfsVolume::readUnreadable(uint32_t folder, UnreadableEntry*& entries, uint32_t& count) {
    entries = nullptr;
    count = 0;
    if (unreadableRecords == 0) return;
    // Most folders of a damaged volume have none; a folder with many is read
    // twice.
    UnreadableEntry few[16];
    uint32_t found = unreadableEntriesOf(folder, few, 16);
    if (found == 0) return;
    entries = newArray<UnreadableEntry>(found);
    checkAlloc(entries);
    if (found <= 16) {
        for (uint32_t k = 0; k < found; ++k) entries[k] = few[k];
        count = found;
    } else {
        uint32_t again = unreadableEntriesOf(folder, entries, found);
        count = again < found ? again : found;
    }
}

void NtfsVolume::scanVolume(ScanVisitor visitor) {
    if (recordCount == 0 || !visitor) return;
    // The visitor only shows what it finds and reads keys: nothing writes
    // to the name table while the scan runs.
    TableCharacterMemo characters;
    if (!firstPass(progress)) return;
    FolderPathMemo memo;
    PathTraceBlock trace;
    // The path of the folder the entry before lay in: a folder's entries
    // mostly follow each other, and the path is the same for all of them.
    uint32_t pathFolder = 0;
    bool pathKnown = false;
    bool pathTraced = false;
    String path;
    for (uint32_t j = firstUserRecord; j < recordCount; ++j) {
        if (parseRecord(j, 0) != Outcome::ok) continue;
        // Every folder one of its names lies in reports the entry, each
        // under the names it has there.
        uint32_t parents[maxRecordNames];
        uint16_t parentCount = 0;
        for (uint16_t k = 0; k < recordNameCount; ++k) {
            bool seen = false;
            for (uint16_t m = 0; m < parentCount && !seen; ++m) seen = parents[m] == recordNames[k].parent;
            if (!seen) parents[parentCount++] = recordNames[k].parent;
        }
        const uint16_t percent = percentOf(j);
        // The row just made, under the path of its folder; false to stop.
        auto report = [&](uint32_t parent) -> bool {
            DirItem entry = currentItem;
            // The whole long name, however long: a mask is matched against
            // all of it. Taken before the path is traced, which reads other
            // records.
            String name = rowWholeLongName();
            name.trim();
            if (name.length() == 0) name = trimmedLongName(entry.longName);
            if ((entry.flags & itemDeleted) && isOrphan(j, parent)) parent = orphanFolderRecord;
            if (!pathKnown || pathFolder != parent) {
                pathTraced = folderPath(*this, memo, *trace, parent, path) != 0;
                pathFolder = parent;
                pathKnown = true;
            }
            if (!pathTraced) return true;
            if (parent == rootRecord) parent = 0;
            // The visitor matches the 8.3 name too.
            walkEntry = entry;
            return visitor(percent, entry.flags & itemFolder, parent, entry.flags & itemDeleted, entry.size,
                           entry.dosTime, entry.dosDate, name, path) != 0;
        };
        // A record with hard links in one folder is found under each name.
        for (uint16_t m = 0; m < parentCount; ++m) {
            if (m > 0 && parseRecord(j, 0) != Outcome::ok) break;
            const uint16_t links = linkCount(parents[m]);
            for (uint16_t link = 0; link < links; ++link) {
                // Tracing a path reads other records.
                if (link > 0 && parseRecord(j, 0) != Outcome::ok) break;
                if (selectLink(parents[m], link) == Outcome::ok && !report(parents[m])) return;
            }
        }
    }
}
