/*
 * Builds in zeroed memory a volume of 144 sectors: a boot sector that points to the MFT, and a
 * record 0 whose data attribute maps the MFT's own 64 sectors, so that a fuzz target only has to
 * overwrite other records or the free sectors.
 */
#include "fuzz_volume.h"

namespace fuzzing {

namespace {

void put16(uint8_t* p, uint16_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}
void put32(uint8_t* p, uint32_t v) {
    for (int k = 0; k < 4; ++k) p[k] = uint8_t(v >> (8 * k));
}

}  // namespace

std::vector<uint8_t> templateVolume(uint8_t sectorsPerCluster) {
    std::vector<uint8_t> volume(512 * (templateFreeSector + 64), 0);
    uint8_t* boot = volume.data();
    std::memcpy(boot + 3, "NTFS    ", 8);
    put16(boot + 0x0B, 512);
    boot[0x0D] = sectorsPerCluster;
    boot[0x15] = 0xF8;
    put32(boot + 0x28, uint32_t(volume.size() / 512 - 1));
    put32(boot + 0x30, templateMftSector / sectorsPerCluster);
    // As a signed byte this is -10, which means records of 2^10 = 1024 bytes.
    boot[0x40] = 0xF6;
    boot[510] = 0x55;
    boot[511] = 0xAA;

    uint8_t* record = volume.data() + templateMftSector * 512;
    std::memcpy(record, "FILE", 4);
    put16(record + 4, 0x30);  // update sequence array
    put16(record + 6, 3);
    put16(record + 0x14, 0x38);
    put16(record + 0x16, 1);
    put32(record + 0x1C, 1024);
    uint8_t* data = record + 0x38;
    put32(data, 0x80);
    put32(data + 4, 0x48);
    data[8] = 1;
    put16(data + 0x20, 0x40);
    put32(data + 0x30, 32 * 1024);
    put32(data + 0x38, 32 * 1024);
    data[0x40] = 0x11;  // the MFT's 64 sectors in one run
    // With 8 sectors per cluster the run is 8 clusters at cluster 2; with 1 it is 64 at 16, so
    // both values fit their single byte.
    data[0x41] = uint8_t(64 / sectorsPerCluster);
    data[0x42] = uint8_t(templateMftSector / sectorsPerCluster);
    put32(data + 0x48, 0xFFFFFFFFu);
    put32(record + 0x18, 0x38 + 0x48 + 8);
    // The update sequence: number 1, and the true sector tails (zero).
    put16(record + 0x30, 1);
    put16(record + 510, 1);
    put16(record + 1022, 1);
    return volume;
}

}  // namespace fuzzing
