// The input is one MFT record, record 16 of a small well-formed volume:
// it is read for a listing, opened with its data, listed as a folder,
// walked and scanned.
#include <vector>

#include "fs/ntfs_volume.h"
#include "fuzz_volume.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::vector<uint8_t> pristine = fuzzing::templateVolume();
    std::vector<uint8_t> volume = pristine;
    uint8_t* record = volume.data() + (fuzzing::templateMftSector + 32) * 512;
    std::memcpy(record, data, size < 1024 ? size : 1024);
    fuzzing::BytesSource source(volume.data(), volume.size());
    NtfsVolume ntfs(&source, nullptr);
    if (!ntfs.isValid()) __builtin_trap();
    ntfs.readItem(16, 0);
    if (ntfs.openFile(16)) {
        for (uint32_t s = 0; s < 16; ++s) {
            ntfs.readFileSector(s);
            uint64_t first;
            uint32_t count, unit;
            ntfs.compressedUnitAt(s, first, count, unit);
        }
        ntfs.closeFile();
    }
    ntfs.listFolder(5, 0);
    ntfs.sortItems();
    for (uint16_t i = 0; i < ntfs.itemCount; ++i) {
        ntfs.formatRow(i, 1);
        ntfs.formatRow(i, 0);
    }
    // The record as a folder, and the folders its names point to.
    ntfs.listFolder(16, 0);
    ntfs.listDeletedFolder(16, 0);
    ntfs.walkTree(5, [](uint16_t, uint32_t, uint64_t, uint16_t, uint16_t, String) -> uint16_t { return 1; });
    ntfs.scanVolume([](uint16_t, uint16_t, uint32_t, uint16_t, uint64_t, uint16_t, uint16_t, String, String)
                        -> uint16_t { return 1; });
    return 0;
}
