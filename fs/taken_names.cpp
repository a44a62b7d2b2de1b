// The two tables the first pass over the MFT (first_pass.cpp) fills with
// names: the real DOS names that made-up names must step around
// (takenNames), and the long names that may stand as 8.3 names
// (plainNames).
//
// Entries without a DOS name whose long name is already a valid 8.3 name
// (README.TXT, IMG_0001.JPG, readme.txt) keep that name, as Windows gives
// it, rather than a made-up one. Two entries of a folder may spell it the
// same (POSIX names differ by case; a real DOS name may equal it), so the
// whole volume is looked at once: a live entry before a deleted one, then
// the one with the lowest record keeps the name, unless a real DOS name of
// the folder has it; the others get made-up names. The live file is the
// one that is copied, under the name Windows gives it; a deleted entry's
// real DOS name is free again for it, as it is for Windows, and at most a
// deleted row shares its name. The choice is the same in every listing,
// path and search.
#include "base/memory.h"
#include "fs/heap_sort.h"
#include "fs/name_conversion.h"
#include "fs/ntfs_volume.h"
#include "fs/record_names.h"
#include "fs/table_room.h"

using namespace ntfs;

namespace {

// The lowest bit tells a deleted entry's name from a live one's. Every
// DOS name of the volume is hashed in the first pass: the name's eleven
// bytes are taken as two words and mixed with the folder by three
// multiplications, not one per byte, each waiting for the last.
uint32_t nameHash(uint32_t parent, const uint8_t* name, bool deleted) {
    uint64_t head = 0, tail = 0;
    for (uint16_t k = 0; k < 8; ++k) head |= uint64_t(name[k]) << (8 * k);
    for (uint16_t k = 0; k < 3; ++k) tail |= uint64_t(name[8 + k]) << (8 * k);
    uint64_t hash = (head ^ 0x9E3779B97F4A7C15u) * 0xBF58476D1CE4E5B9u;
    hash ^= (tail | uint64_t(parent) << 24) * 0x94D049BB133111EBu;
    hash ^= hash >> 31;
    hash *= 0xD6E8FEB86659FD93u;
    hash ^= hash >> 32;
    return (uint32_t(hash) & ~1u) | (deleted ? 1u : 0u);
}

bool byFolderAndName(const PlainShortName& a, const PlainShortName& b) {
    if (a.parent != b.parent) return a.parent < b.parent;
    int order = compareBytes(a.name, b.name, 11);
    if (order != 0) return order < 0;
    if (a.deleted != b.deleted) return a.deleted < b.deleted;
    return a.record < b.record;
}

bool byRecordAndFolder(const PlainShortName& a, const PlainShortName& b) {
    return a.record != b.record ? a.record < b.record : a.parent < b.parent;
}

// Which of the plain names' hashes a real DOS name has, live or deleted
// (the hash's lowest bit): an open-addressed set of the plain names'
// hashes, marked by one look at every DOS name's.
class DosNameHits {
public:
    DosNameHits() = default;
    DosNameHits(const DosNameHits&) = delete;
    DosNameHits& operator=(const DosNameHits&) = delete;
    ~DosNameHits() {
        if (slots) deleteArray(slots);
    }

    // False when memory is short.
    bool build(const PlainShortName* plain, uint32_t plainCount, const uint32_t* dosHashes, uint32_t dosCount) {
        uint32_t size = 16;
        while (size < 2 * plainCount) {
            if (size >= 0x80000000u) return false;
            size *= 2;
        }
        slots = newArray<Slot>(size);
        if (!slots) return false;
        mask = size - 1;
        for (uint32_t k = 0; k < size; ++k) slots[k] = Slot{0, 0};
        for (uint32_t k = 0; k < plainCount; ++k) {
            uint32_t hash = nameHash(plain[k].parent, plain[k].name, false);
            find(hash)->key = hash | 1u;
        }
        for (uint32_t k = 0; k < dosCount; ++k) {
            Slot* slot = find(dosHashes[k]);
            if (slot->key) slot->marks |= uint8_t(1u << (dosHashes[k] & 1u));
        }
        return true;
    }

    bool holds(uint32_t hash) const {
        const Slot* slot = find(hash);
        return slot->key && (slot->marks & (1u << (hash & 1u))) != 0;
    }

private:
    // key: the hash with its lowest bit set (0 for a free slot); marks:
    // bit 0 a live DOS name has it, bit 1 a deleted one.
    struct Slot {
        uint32_t key;
        uint8_t marks;
    };

    Slot* find(uint32_t hash) const {
        uint32_t key = hash | 1u;
        uint32_t at = (key * 2654435761u >> 7) & mask;
        while (slots[at].key && slots[at].key != key) at = (at + 1) & mask;
        return &slots[at];
    }

    Slot* slots = nullptr;
    uint32_t mask = 0;
};

}  // namespace

void NtfsVolume::addTakenName(uint32_t parent, const uint8_t* name) {
    // Enough for any volume Windows made; a hostile one with more only
    // loses the guarantee for its extra names.
    constexpr uint16_t capacity = 4096;
    if (!takenNames) {
        takenNames = newArray<TakenShortName>(capacity);
        checkAlloc(takenNames);
    }
    if (takenCount == capacity) return;
    takenNames[takenCount].parent = parent;
    for (uint16_t c = 0; c < 11; ++c) takenNames[takenCount].name[c] = dosCharacter(name[c]);
    ++takenCount;
}

void NtfsVolume::notePlainNames(uint32_t record, uint16_t deleted) {
    for (uint16_t k = 0; k < recordNameCount; ++k) {
        RecordName& name = recordNames[k];
        if (isDosName(name)) {
            uint8_t scratch[11];
            const uint8_t* shortName = dosShortName(name, scratch);
            if (looksMadeUp(shortName)) addTakenName(name.parent, shortName);
            if (!plainUsable) continue;
            if (!makeRoom(dosNameHashes, dosHashCount, dosHashCapacity)) {
                dropPlainNames();
                continue;
            }
            uint8_t upper[11];
            for (uint16_t c = 0; c < 11; ++c) upper[c] = dosCharacter(shortName[c]);
            dosNameHashes[dosHashCount++] = nameHash(name.parent, upper, deleted != 0);
            continue;
        }
        if (!plainUsable) continue;
        // Once per folder the record has names in.
        bool seen = false;
        for (uint16_t e = 0; e < k && !seen; ++e) seen = recordNames[e].parent == name.parent;
        if (seen) continue;
        int16_t chosen = nameForMadeUpShortName(recordNames, recordNameCount, name.parent);
        if (chosen < 0 || !standsAsItIs(recordNames[chosen])) continue;
        if (!makeRoom(plainNames, plainCount, plainCapacity)) {
            dropPlainNames();
            continue;
        }
        PlainShortName& entry = plainNames[plainCount++];
        entry.record = record;
        entry.parent = name.parent;
        copyBytes(entry.name, recordNames[chosen].plainName, 11);
        entry.deleted = deleted ? 1 : 0;
        entry.accepted = 0;
    }
}

void NtfsVolume::settlePlainNames() {
    if (!plainUsable) return;
    // Most volumes Windows made have a DOS name for every entry and no
    // plain name to settle; the others have few DOS names. The DOS names
    // are looked up in a set of the plain names' hashes, built once, when
    // memory allows it; else they are sorted and searched.
    DosNameHits hits;
    const bool hashed = plainCount == 0 || hits.build(plainNames, plainCount, dosNameHashes, dosHashCount);
    if (!hashed) heapSort(dosNameHashes, dosHashCount, [](uint32_t a, uint32_t b) { return a < b; });
    auto taken = [&](const PlainShortName& entry, bool deleted) {
        uint32_t hash = nameHash(entry.parent, entry.name, deleted);
        return hashed ? hits.holds(hash) : sortedHolds(dosNameHashes, dosHashCount, hash);
    };
    heapSort(plainNames, plainCount, byFolderAndName);
    for (uint32_t i = 0; i < plainCount; ++i) {
        PlainShortName& entry = plainNames[i];
        // Only the first of a folder's entries that spell the name alike
        // may keep it: a live one when there is one.
        const PlainShortName* before = i ? &plainNames[i - 1] : nullptr;
        if (before && before->parent == entry.parent && compareBytes(before->name, entry.name, 11) == 0) continue;
        // A hash that matches by chance only costs the entry its plain
        // name; it still gets a name of its own.
        if (taken(entry, false)) continue;
        if (entry.deleted && taken(entry, true)) continue;
        entry.accepted = 1;
        // Made-up names step around it like around a real DOS name.
        if (looksMadeUp(entry.name)) addTakenName(entry.parent, entry.name);
    }
    heapSort(plainNames, plainCount, byRecordAndFolder);
    if (dosNameHashes) deleteArray(dosNameHashes);
    dosNameHashes = nullptr;
    dosHashCount = dosHashCapacity = 0;
}

void NtfsVolume::dropPlainNames() {
    if (plainNames) deleteArray(plainNames);
    if (dosNameHashes) deleteArray(dosNameHashes);
    plainNames = nullptr;
    dosNameHashes = nullptr;
    plainCount = plainCapacity = dosHashCount = dosHashCapacity = 0;
    plainUsable = 0;
}

const uint8_t* NtfsVolume::plainNameOf(uint32_t record, uint32_t folder) const {
    uint32_t low = 0, high = plainCount;
    while (low < high) {
        uint32_t middle = low + (high - low) / 2;
        const PlainShortName& entry = plainNames[middle];
        if (entry.record < record || (entry.record == record && entry.parent < folder)) low = middle + 1;
        else high = middle;
    }
    if (low == plainCount) return nullptr;
    const PlainShortName& entry = plainNames[low];
    return entry.record == record && entry.parent == folder && entry.accepted ? entry.name : nullptr;
}
