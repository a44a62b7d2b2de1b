#include "fs/folder_path_memo.h"

#include "base/memory.h"

// One bound for every scan the program runs, which tests lower.
uint32_t folderPathMemoLimit = 4u << 20;

namespace {

// The multiplier is odd, so records that differ in the bits under the mask get different places;
// the mask must be a power of two less one.
uint32_t placeOf(uint32_t record, uint32_t mask) { return (record * 2654435761u) & mask; }

}  // namespace

FolderPathMemo::FolderPathMemo() : slots(nullptr), count(0), capacity(0), index(nullptr) {}

FolderPathMemo::~FolderPathMemo() {
    if (slots) deleteArray(slots);
    if (index) deleteArray(index);
}

uint32_t FolderPathMemo::find(uint32_t record) const {
    if (!capacity) return none;
    uint32_t mask = 2 * capacity - 1;
    // Ends because at least half the index is free.
    for (uint32_t at = placeOf(record, mask);; at = (at + 1) & mask) {
        if (index[at] == 0) return none;
        if (slots[index[at] - 1].record == record) return index[at] - 1;
    }
}

bool FolderPathMemo::grow() {
    uint32_t larger = capacity ? 2 * capacity : 256;
    uint64_t bytes = uint64_t(larger) * (sizeof(Slot) + 2 * sizeof(uint32_t));
    if (larger < capacity || bytes > folderPathMemoLimit) return false;
    // Memory short: no error, the scan reads the ancestors again instead.
    Slot* grownSlots = newArray<Slot>(larger);
    uint32_t* grownIndex = newArray<uint32_t>(2 * size_t(larger));
    if (!grownSlots || !grownIndex) {
        if (grownSlots) deleteArray(grownSlots);
        if (grownIndex) deleteArray(grownIndex);
        return false;
    }
    // Slots keep their numbers, so parent links stay valid; index places depend on the mask and
    // are worked out anew.
    for (uint32_t k = 0; k < count; ++k) grownSlots[k] = slots[k];
    for (uint32_t k = 0; k < 2 * larger; ++k) grownIndex[k] = 0;
    uint32_t mask = 2 * larger - 1;
    for (uint32_t k = 0; k < count; ++k) {
        uint32_t at = placeOf(grownSlots[k].record, mask);
        while (grownIndex[at]) at = (at + 1) & mask;
        grownIndex[at] = k + 1;
    }
    if (slots) deleteArray(slots);
    if (index) deleteArray(index);
    slots = grownSlots;
    index = grownIndex;
    capacity = larger;
    return true;
}

uint32_t FolderPathMemo::add(uint32_t record, uint32_t parentSlot, const char* name, uint16_t nameLength,
                             uint8_t broken) {
    uint32_t known = find(record);
    if (known != none) return known;
    // Growing comes before the place is computed, because it changes the mask.
    if (count == capacity && !grow()) return none;
    Slot& slot = slots[count];
    slot.record = record;
    slot.parent = parentSlot;
    if (nameLength > nameRoom) nameLength = nameRoom;
    copyBytes(slot.name, name, nameLength);
    slot.nameLength = uint8_t(nameLength);
    uint16_t depth = uint16_t(depthOf(parentSlot) + 1);
    slot.depth = uint8_t(depth > 255 ? 255 : depth);
    slot.broken = broken;
    slot.unused = 0;
    uint32_t mask = 2 * capacity - 1;
    uint32_t at = placeOf(record, mask);
    while (index[at]) at = (at + 1) & mask;
    index[at] = ++count;
    return count - 1;
}

uint32_t FolderPathMemo::addTraced(uint32_t record, uint32_t parentSlot, const char* name, uint16_t nameLength) {
    return add(record, parentSlot, name, nameLength, 0);
}

// Looks like a nameless folder at the root apart from its flag, so check isBroken before using its
// path.
uint32_t FolderPathMemo::addBroken(uint32_t record) { return add(record, none, "", 0, 1); }

String FolderPathMemo::pathOf(uint32_t slot, const String& tail, char* text) const {
    uint16_t length = 0;
    uint16_t steps = 0;
    for (uint32_t s = slot; s != none && steps < 255; s = slots[s].parent, ++steps)
        length = uint16_t(length + slots[s].nameLength + 1);
    uint16_t end = length;
    text[end] = 0;
    for (uint32_t s = slot; end > 0; s = slots[s].parent) {
        text[--end] = '\\';
        end = uint16_t(end - slots[s].nameLength);
        copyBytes(text + end, slots[s].name, slots[s].nameLength);
    }
    String path(text);
    path.append(tail);
    return path;
}
