// Moving entries between folders on a volume held in memory: the parent
// reference of a record's name, found through the volume's own MFT runs
// and written over in the image's bytes.
#pragma once

#include <cstddef>
#include <cstdint>

#include "fs/ntfs_volume.h"
#include "image_source.h"

namespace fs_testing {

// Image offset of the parent reference of record `record`'s first name.
size_t parentField(NtfsVolume& volume, uint32_t record);

void setParent(MemorySource& source, size_t field, uint32_t parent);

}  // namespace fs_testing
