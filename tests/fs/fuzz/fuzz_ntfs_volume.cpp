// The whole input is an NTFS volume: it is opened, listed, walked,
// scanned as the search scans it (every name the scan meets is matched
// against a few masks, and the names themselves, taken from the disk,
// serve as masks for the next); what the root lists is opened (folders
// listed, files read and judged against $Bitmap), and so are its first
// records; the orphans are listed and walked.
#include "browser/search.h"
#include "fs/ntfs_volume.h"
#include "fuzz_volume.h"

namespace {

int budget = 0;
// The walk stops after a few visits, which would hide a walk that enters
// one folder again and again. Its visits nest: every folder entry is ended
// by a folder-end call, entered or not, and the start folder ends last; a
// folder whose entries show up under two of its entries was entered twice.
constexpr int deepest = 300;
uint32_t walkStack[deepest];
bool walkEntered[deepest];
int walkDepth = 0;
uint32_t foldersEntered[32];
int enteredCount = 0;
uint16_t visit(uint16_t folder, uint32_t record, uint64_t, uint16_t, uint16_t, String name) {
    if (folder && record == 0 && name.length() == 0) {
        if (walkDepth == 0) __builtin_trap();  // an end with nothing open
        --walkDepth;
        return --budget > 0;
    }
    if (walkDepth == 0) __builtin_trap();  // a visit after the start folder ended
    if (!walkEntered[walkDepth - 1]) {
        walkEntered[walkDepth - 1] = true;
        for (int k = 0; k < enteredCount; ++k)
            if (foldersEntered[k] == walkStack[walkDepth - 1]) __builtin_trap();
        if (enteredCount < 32) foldersEntered[enteredCount++] = walkStack[walkDepth - 1];
    }
    if (folder) {
        if (walkDepth == deepest) __builtin_trap();
        walkStack[walkDepth] = record;
        walkEntered[walkDepth++] = false;
    }
    return --budget > 0;
}
String lastName;
uint16_t hit(uint16_t, uint16_t, uint32_t, uint16_t, uint64_t, uint16_t, uint16_t, String name, String) {
    static const char* const masks[] = {"", "*", "*.*", "?", "*.TXT", "A*B?.C*", "????????.???", ".", "*."};
    for (const char* mask : masks) maskMatches(name, String(mask));
    maskMatches(name, lastName);
    maskMatches(lastName, name);
    lastName = name;
    return --budget > 0;
}

// What is left of the open file on the disk ($Bitmap and the runs
// judged), then its first sectors and the compression units there: the
// judgement must leave the open file as it was.
void readSome(NtfsVolume& volume) {
    volume.dataLeft();
    for (uint32_t s = 0; s < 48; ++s) {
        volume.readFileSector(s);
        uint64_t first;
        uint32_t count, unit;
        volume.compressedUnitAt(s, first, count, unit);
    }
    volume.closeFile();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzing::BytesSource source(data, size);
    NtfsVolume volume(&source, nullptr);
    if (!volume.isValid()) return 0;
    // Record counts from a damaged MFT size reach millions, and every pass
    // below is over the whole count: capped, a run takes milliseconds. The
    // cap hides no endless loop: each pass is bounded by the count (the
    // walk's levels and the scan's path steps by maxLevels), and a volume
    // that claims four million records is listed, walked and scanned to
    // the end in tests/fs/ntfs_volume_test.cpp (HugeRecordCountEndsEveryPass).
    if (volume.recordCount > 4096) volume.recordCount = 4096;
    for (uint16_t page = 0; page < 3; ++page)
        if (volume.listFolder(5, page) != listingMore) break;
    volume.sortItems();
    for (uint16_t i = 0; i < volume.itemCount; ++i) {
        volume.formatRow(i, 1);
        volume.formatRow(i, 0);
    }
    // What the root lists is opened the way the browser opens it: folders
    // listed (their deleted entries too), files read.
    uint32_t records[16];
    uint16_t folders[16];
    uint16_t listed = 0;
    for (uint16_t i = 0; i < volume.itemCount && listed < 16; ++i, ++listed) {
        records[listed] = volume.itemRecord(i);
        folders[listed] = volume.itemIsFolder(i);
    }
    uint16_t foldersListed = 0;
    for (uint16_t k = 0; k < listed; ++k) {
        if (folders[k]) {
            if (foldersListed++ >= 3) continue;
            volume.listFolder(records[k], 0);
            volume.sortItems();
            volume.listDeletedFolder(records[k], 0);
        } else if (volume.openFile(records[k])) {
            readSome(volume);
        }
    }
    volume.listDeletedFolder(16, 0);
    volume.listDeletedFolder(orphanFolderRecord, 0);
    budget = 20;
    walkStack[0] = 5;
    walkEntered[0] = false;
    walkDepth = 1;
    enteredCount = 0;
    volume.walkTree(5, visit);
    budget = 20;
    walkStack[0] = orphanFolderRecord;
    walkEntered[0] = false;
    walkDepth = 1;
    enteredCount = 0;
    volume.walkTree(orphanFolderRecord, visit);
    budget = 200;
    lastName = String("");
    volume.scanVolume(hit);
    lastName = String("");
    for (uint32_t record = 0; record < 32 && record < volume.recordCount; ++record)
        if (volume.openFile(record)) readSome(volume);
    return 0;
}
