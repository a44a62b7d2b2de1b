#include "parent_reference.h"

#include <gtest/gtest.h>

#include "fs/attribute.h"

namespace fs_testing {

size_t parentField(NtfsVolume& volume, uint32_t record) {
    volume.readItem(record, 0);
    ntfs::AttributeIterator walk(volume.currentRecord());
    ntfs::Attribute a;
    while (walk.next(a)) {
        if (a.type != ntfs::typeFileName) continue;
        uint32_t at = uint32_t(a.value.data() - volume.currentRecord().bytes().data());
        // The last two bytes of each sector of a record are its update
        // sequence number on disk, put back from the fix-up array when
        // read: a reference written there would not be the one read.
        EXPECT_NE(at % 512, 510u);
        uint32_t sector = volume.mftRuns->mapSector(record * volume.sectorsPerRecord + at / 512);
        return size_t(sector) * 512 + at % 512;
    }
    ADD_FAILURE() << "no name in record " << record;
    return 0;
}

void setParent(MemorySource& source, size_t field, uint32_t parent) {
    for (int k = 0; k < 4; ++k) source.bytes[field + size_t(k)] = uint8_t(parent >> (8 * k));
}

}  // namespace fs_testing
