// Copies of existing files and folder trees of the current volume onto a
// drive DOS can write, compressed files decompressed on the way.
#pragma once

#include <cstdint>

#include "ui/string.h"

struct CopySession {
    // When a destination file exists: 0 ask, 1 keep it, 2 replace it.
    uint8_t overwritePolicy;
    uint8_t folderMode;
    uint8_t skipping;
    // Set by the caller before copyFile.
    uint8_t sourceCompressed;
    uint32_t copiedCount;
    uint32_t totalCount;
    String destinationFolder;
};

extern CopySession copySession;

// The open file of currentVolume (`size` bytes) into a new DOS file at
// `destination`: 1 go on, 0 stop (Esc, or No to "Continue process ?"). An
// empty destination does nothing and answers 1. The caller closes the file.
uint16_t copyFile(uint32_t size, const String& destination);

// The folder of row `index` of the current listing, with everything below
// it, into `destination`; nothing for an empty destination.
void copyFolder(uint16_t index, const String& destination);

// The visitor copyFolder hands to walkTree.
uint16_t copyTreeEntry(uint16_t folder, uint32_t record, uint32_t size, uint16_t deleted,
                       uint16_t compressed, String name);
