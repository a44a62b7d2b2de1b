// What a volume reads its partition through.
#pragma once

#include <cstdint>

// Sector numbers are 64-bit; no disk addresses more than 48 bits of them
// (the ATA limit), so anything past this is damage, and sums and products
// below it never wrap.
constexpr uint64_t sectorReach = uint64_t(1) << 48;

class SectorSource {
public:
    virtual ~SectorSource() = default;
    // Reads sector `lba`, counted from the start of the source, into
    // sectorBuffer; 0 on success. The base reads nothing and fails.
    virtual uint16_t readSector(uint64_t lba) { (void)lba; return 0xFFFF; }
    // Reads `count` sectors from `lba` into `into` (count * 512 bytes);
    // 0 on success, else what readSector answered for the first sector
    // that failed. As one read where the source can; what a failing
    // sector does is as for readSector.
    virtual uint16_t readSectors(uint64_t lba, uint16_t count, uint8_t* into);
    // 1 when the source reads a disk that nothing writes while the program
    // runs, with the BIOS disk and the partition's first sector: what a
    // volume learned of it then holds for every later volume of the same
    // place. 0 when its bytes may change under a volume.
    virtual uint16_t whereFrom(uint8_t& disk, uint64_t& start) const {
        (void)disk;
        (void)start;
        return 0;
    }
};

class LetterSource : public SectorSource {
public:
    explicit LetterSource(uint8_t letterIndex) : letter(letterIndex) {}
    uint16_t readSector(uint64_t lba) override;
    uint16_t readSectors(uint64_t lba, uint16_t count, uint8_t* into) override;
    uint16_t whereFrom(uint8_t& disk, uint64_t& start) const override;

    uint8_t letter;
};
