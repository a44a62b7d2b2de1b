// The item a folder listing makes of a record's names: every folder one
// of them points to lists the record under the names it has there.
#include "fs/ntfs_volume.h"
#include "fs/record_names.h"
#include "ui/memory.h"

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
        } else if (isDosName(name)) {
            if (item.longName[0] == 0) copyBytes(item.longName, name.text, 36);
            copyBytes(item.shortName, name.shortName, 11);
        }
    }
    if (!any) return Outcome::unnamed;
    if (item.shortName[0] == 0) {
        // No DOS name here: Windows has made none on data volumes since
        // Windows 8, and other systems never do.
        int16_t chosen = nameForMadeUpShortName(folder);
        if (chosen < 0) return Outcome::unnamed;
        if (item.longName[0] == 0) copyBytes(item.longName, recordNames[chosen].text, 36);
        const uint8_t* plain = standsAsItIs(recordNames[chosen]) ? plainNameOf(item.record, folder) : nullptr;
        if (plain) copyBytes(item.shortName, plain, 11);
        else makeShortName(recordNames[chosen], item.record, recordCount, folder, takenNames, takenCount,
                           item.shortName);
    }
    return item.longName[0] && item.shortName[0] ? Outcome::ok : Outcome::unnamed;
}
