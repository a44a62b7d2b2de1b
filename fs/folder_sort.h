// Ordering the folder index by folder: one counting pass over the folders'
// record numbers instead of a comparison sort, so that its cost grows
// with the entries alone.
#pragma once

#include <cstdint>

#include "fs/ntfs_volume.h"

// Sorts `count` entries by folder, then record (flag bits ignored). Folders
// below `folderCount` are placed by counting; the few others (references a
// damaged record gives) are sorted after them. Entries that come in record
// order, as the first pass makes them, keep it within their folder, and
// each (folder, record) pair is there once; other input is sorted in place.
// The entries may move to a new array of exactly `count`; `capacity`
// follows. Memory too short for the counting leaves the sort in place.
void sortByFolder(FolderEntry*& entries, uint32_t count, uint32_t& capacity, uint32_t folderCount);
