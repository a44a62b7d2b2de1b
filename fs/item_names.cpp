// The item a folder listing makes of a record's names: every folder one
// of them points to lists the record under the names it has there.
#include "base/memory.h"
#include "fs/ntfs_volume.h"
#include "fs/record_names.h"

using namespace ntfs;

namespace {

// The DOS attributes of a $FILE_NAME that a listing shows; the folder bit
// comes from the record's header instead.
constexpr uint8_t shownFileFlags = itemReadOnly | itemHidden | itemSystem | itemBit3 | itemArchive;

}  // namespace

uint16_t NtfsVolume::recordHasParent(uint32_t folder) const {
    for (uint16_t k = 0; k < recordNameCount; ++k)
        if (recordNames[k].parent == folder) return 1;
    return 0;
}

Outcome NtfsVolume::selectNames(uint32_t folder) {
    DirItem& item = currentItem;
    fillBytes(item.shortName, 0, 11);
    fillBytes(item.longName, 0, 36);
    item.dosTime = item.dosDate = 0;
    item.flags &= itemDeleted | itemCompressed;
    bool directory = recordDirectory;
    bool any = false;
    rowLongName = -1;
    for (uint16_t k = 0; k < recordNameCount; ++k) {
        RecordName& name = recordNames[k];
        if (name.parent != folder) continue;
        convertRecordName(name);
        any = true;
        item.flags |= name.fileFlags & shownFileFlags;
        if (directory) item.flags |= itemFolder;
        item.dosTime = name.dosTime;
        item.dosDate = name.dosDate;
        if (name.nameSpace == nameSpaceWin32) {
            copyBytes(item.longName, name.text, 36);
            rowLongName = int16_t(k);
        } else if (isDosName(name)) {
            if (item.longName[0] == 0) {
                copyBytes(item.longName, name.text, 36);
                rowLongName = int16_t(k);
            }
            copyBytes(item.shortName, name.shortName, 11);
        }
    }
    if (!any) return Outcome::unnamed;
    if (item.shortName[0] == 0) {
        // No DOS name here: Windows has made none on data volumes since
        // Windows 8, and other systems never do.
        int16_t chosen = nameForMadeUpShortName(recordNames, recordNameCount, folder);
        if (chosen < 0) return Outcome::unnamed;
        if (item.longName[0] == 0) {
            copyBytes(item.longName, recordNames[chosen].text, 36);
            rowLongName = chosen;
        }
        const uint8_t* plain = standsAsItIs(recordNames[chosen]) ? plainNameOf(item.record, folder) : nullptr;
        if (plain) copyBytes(item.shortName, plain, 11);
        else makeShortName(recordNames[chosen], item.record, recordCount, folder, takenNames, takenCount,
                           item.shortName);
    }
    return item.longName[0] && item.shortName[0] ? Outcome::ok : Outcome::unnamed;
}

String NtfsVolume::rowWholeLongName() {
    if (rowLongName < 0 || rowLongName >= int16_t(recordNameCount)) return String();
    return wholeName(recordNames[rowLongName]);
}

void NtfsVolume::rowLongNameUnits(LongName& name) const {
    name.length = 0;
    if (rowLongName < 0 || rowLongName >= int16_t(recordNameCount)) return;
    const RecordName& chosen = recordNames[rowLongName];
    for (uint8_t k = 0; k < chosen.length; ++k)
        name.units[k] = uint16_t(chosen.units[2 * k] | (chosen.units[2 * k + 1] << 8));
    name.length = chosen.length;
}

void NtfsVolume::longNameIn(uint32_t record, uint32_t folder, LongName& name) {
    name.length = 0;
    if (parseRecord(record, 0) != Outcome::ok) return;
    if (selectNames(folder) != Outcome::ok) return;
    rowLongNameUnits(name);
}

uint16_t NtfsVolume::linkCount(uint32_t folder) const {
    uint16_t links = 0;
    bool dosOnly = false;
    for (uint16_t k = 0; k < recordNameCount; ++k) {
        const RecordName& name = recordNames[k];
        if (name.parent != folder) continue;
        if (name.nameSpace == nameSpaceDos) dosOnly = true;
        else ++links;
    }
    return links ? links : dosOnly ? 1 : 0;
}

Outcome NtfsVolume::selectLink(uint32_t folder, uint16_t link) {
    const uint16_t links = linkCount(folder);
    // A record with one name in the folder (a long name with its DOS name
    // counts as one) is the row it always was.
    if (links <= 1) return link == 0 ? selectNames(folder) : Outcome::unnamed;
    DirItem& item = currentItem;
    fillBytes(item.shortName, 0, 11);
    fillBytes(item.longName, 0, 36);
    item.flags &= itemDeleted | itemCompressed;
    if (recordDirectory) item.flags |= itemFolder;
    // The link-th name that is not a DOS name; a DOS name goes with the last
    // Win32 name, whose pair Windows made it as.
    int16_t chosen = -1, lastWin32 = -1, dos = -1;
    for (uint16_t k = 0, seen = 0; k < recordNameCount; ++k) {
        const RecordName& name = recordNames[k];
        if (name.parent != folder) continue;
        if (name.nameSpace == nameSpaceDos) {
            dos = int16_t(k);
            continue;
        }
        if (name.nameSpace == nameSpaceWin32) lastWin32 = int16_t(k);
        if (seen++ == link) chosen = int16_t(k);
    }
    if (chosen < 0) return Outcome::unnamed;
    RecordName& name = recordNames[chosen];
    convertRecordName(name);
    rowLongName = chosen;
    item.flags |= name.fileFlags & shownFileFlags;
    item.dosTime = name.dosTime;
    item.dosDate = name.dosDate;
    copyBytes(item.longName, name.text, 36);
    if (name.nameSpace == nameSpaceWin32AndDos) {
        copyBytes(item.shortName, name.shortName, 11);
    } else if (dos >= 0 && chosen == lastWin32) {
        convertRecordName(recordNames[dos]);
        copyBytes(item.shortName, recordNames[dos].shortName, 11);
    } else {
        const uint8_t* plain =
            chosen == nameForMadeUpShortName(recordNames, recordNameCount, folder) && standsAsItIs(name) ? plainNameOf(item.record, folder) : nullptr;
        if (plain) copyBytes(item.shortName, plain, 11);
        else makeShortName(name, item.record, recordCount, folder, takenNames, takenCount, item.shortName, link, links);
    }
    return item.longName[0] && item.shortName[0] ? Outcome::ok : Outcome::unnamed;
}
