// The folders one volume scan has traced to the root, so that each
// folder's ancestors are read once per scan instead of once per entry.
#pragma once

#include <cstdint>

#include "base/string.h"

// Most bytes the memo of one scan takes: 32 bytes a folder, so 131,072
// folders. Folders past that are traced record by record each time.
extern uint32_t folderPathMemoLimit;

class FolderPathMemo {
public:
    static constexpr uint32_t none = 0xFFFFFFFFu;
    static constexpr uint16_t nameRoom = 12;
    // At most 255 folders of 12 characters and their backslashes.
    static constexpr uint16_t pathRoom = 255 * (nameRoom + 1) + 1;

    FolderPathMemo();
    ~FolderPathMemo();
    FolderPathMemo(const FolderPathMemo&) = delete;
    FolderPathMemo& operator=(const FolderPathMemo&) = delete;

    // The slot of `record`, or none.
    uint32_t find(uint32_t record) const;
    // A folder whose chain reaches the root: its short name below the
    // folder in slot `parentSlot` (none: the root). The new slot, or none
    // when memory is short; the folder is then simply not remembered.
    uint32_t addTraced(uint32_t record, uint32_t parentSlot, const char* name, uint16_t nameLength);
    // A folder whose chain cannot be traced.
    uint32_t addBroken(uint32_t record);

    bool isBroken(uint32_t slot) const { return slots[slot].broken != 0; }
    // Folders between the slot's folder and the root, itself included.
    uint16_t depthOf(uint32_t slot) const { return slot == none ? 0 : slots[slot].depth; }
    // The path below the root through the slot's folder, each short name
    // followed by "\"; `tail` is appended. Empty for none. `text`: pathRoom
    // bytes to build it in.
    String pathOf(uint32_t slot, const String& tail, char* text) const;

private:
    struct Slot {
        uint32_t record;
        uint32_t parent;
        char name[nameRoom];
        uint8_t nameLength;
        uint8_t depth;
        uint8_t broken;
        uint8_t unused;
    };

    uint32_t add(uint32_t record, uint32_t parentSlot, const char* name, uint16_t nameLength, uint8_t broken);
    bool grow();

    Slot* slots;
    uint32_t count;
    uint32_t capacity;
    // Open addressing: slot number + 1, 0 for a free place; twice the
    // slots, a power of two.
    uint32_t* index;
};
