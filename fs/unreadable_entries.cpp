// The entries of a folder whose records cannot be read. Listings, walks
// and the search find a folder's entries through the records that name it;
// a record behind a bad sector or broken fix-ups names nothing, and its
// entry would vanish without a word. The folder's own index on the disk
// still names it: those names are what is told of it, and what a copy
// counts as not copied.
#include "base/memory.h"
#include "fs/i30_index.h"
#include "fs/ntfs_volume.h"
#include "fs/record_names.h"

using namespace ntfs;

namespace {

// One name the index gives a record that cannot be read.
struct IndexedName {
    uint32_t record;
    uint8_t nameSpace;
    bool folder;
    uint8_t shortName[11];
};

struct Gathering {
    NtfsVolume* volume;
    uint32_t folder;
    IndexedName* names;
    uint32_t count;
    uint32_t capacity;
    bool short_;  // memory ran out: what was gathered is all there is
};

// The 8.3 name the entry is told of and copied under: a DOS name as it
// stands, else one made from the long name as for any entry.
void shortNameOf(const Gathering& g, const IndexName& name, uint8_t* shortName) {
    RecordName entry{};
    entry.parent = name.parent;
    entry.parentSequence = name.parentSequence;
    entry.nameSpace = name.nameSpace;
    entry.fileFlags = uint8_t(name.fileFlags);
    entry.length = name.length;
    copyBytes(entry.units, name.units, uint16_t(2 * name.length));
    convertRecordName(entry);
    if (isDosName(entry)) {
        copyBytes(shortName, entry.shortName, 11);
    } else if (standsAsItIs(entry)) {
        copyBytes(shortName, entry.plainName, 11);
    } else {
        makeShortName(entry, name.record, g.volume->recordCount, g.folder, g.volume->takenNames, g.volume->takenCount,
                      shortName);
    }
}

bool gather(void* context, const IndexName& name) {
    Gathering& g = *static_cast<Gathering*>(context);
    const NtfsVolume& volume = *g.volume;
    // The metadata files the root's index names are no entries of a listing.
    if (name.record < NtfsVolume::firstUserRecord) return true;
    if (name.record < volume.recordCount && !volume.isUnreadable(name.record)) return true;
    if (g.count == g.capacity) {
        uint32_t larger = g.capacity ? g.capacity * 2 : 16;
        IndexedName* grown = newArray<IndexedName>(larger);
        if (!grown) {
            g.short_ = true;
            return false;
        }
        for (uint32_t k = 0; k < g.count; ++k) grown[k] = g.names[k];
        if (g.names) deleteArray(g.names);
        g.names = grown;
        g.capacity = larger;
    }
    IndexedName& kept = g.names[g.count++];
    kept.record = name.record;
    kept.nameSpace = name.nameSpace;
    kept.folder = name.folder;
    shortNameOf(g, name, kept.shortName);
    return true;
}

}  // namespace

uint32_t NtfsVolume::unreadableEntriesOf(uint32_t folder, UnreadableEntry* entries, uint32_t room) {
    // A volume whose every record read names every entry: nothing to look
    // up, and no index is read.
    if (!firstPassDone || unreadableRecords == 0 || !unreadableKnown) return 0;
    if (folder == 0) folder = rootRecord;
    if (folder == orphanFolderRecord) return 0;
    Gathering g{this, folder, nullptr, 0, 0, false};
    IndexTally tally{};
    walkI30Index(*this, folder, gather, &g, tally);
    // An entry is each name but a DOS name, which goes with the long name
    // of its record that Windows made it beside.
    uint32_t found = 0;
    for (uint32_t k = 0; k < g.count; ++k) {
        const IndexedName& name = g.names[k];
        if (name.nameSpace == nameSpaceDos) continue;
        if (found < room) {
            UnreadableEntry& entry = entries[found];
            entry.record = name.record;
            entry.folder = name.folder;
            copyBytes(entry.shortName, name.shortName, 11);
            if (name.nameSpace == nameSpaceWin32) {
                for (uint32_t m = 0; m < g.count; ++m)
                    if (g.names[m].record == name.record && g.names[m].nameSpace == nameSpaceDos) {
                        copyBytes(entry.shortName, g.names[m].shortName, 11);
                        break;
                    }
            }
        }
        ++found;
    }
    if (g.names) deleteArray(g.names);
    return found;
}

uint32_t NtfsVolume::unreadableEntryCount(uint32_t folder) {
    if (!firstPass(progress)) return 0;
    return unreadableEntriesOf(folder, nullptr, 0);
}
