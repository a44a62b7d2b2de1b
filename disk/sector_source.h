// What a volume reads its partition through.
#pragma once

#include <cstdint>

class SectorSource {
public:
    virtual ~SectorSource() = default;
    // Reads sector `lba`, counted from the start of the source, into
    // sectorBuffer; 0 on success. The base reads nothing and fails.
    virtual uint16_t readSector(uint32_t lba) { (void)lba; return 0xFFFF; }
};

class LetterSource : public SectorSource {
public:
    explicit LetterSource(uint8_t letterIndex) : letter(letterIndex) {}
    uint16_t readSector(uint32_t lba) override;

    uint8_t letter;
};
