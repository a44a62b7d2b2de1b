// The input is one MFT record, record 16 of a small well-formed volume:
// it is read for a listing and opened with its data.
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
    ntfs.readRecord(16, 0);
    if (ntfs.openFile(16)) {
        for (uint32_t s = 0; s < 16; ++s) ntfs.readFileSector(s);
        ntfs.closeFile();
    }
    ntfs.listFolder(5, 0);
    return 0;
}
