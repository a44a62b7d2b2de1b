#include "fs/volume.h"

#include "disk/bios_disk.h"
#include "ui/memory.h"

uint16_t Volume::compressedUnitAt(uint32_t index, uint32_t& firstSector, uint32_t& sectorCount,
                                  uint32_t& unitSize) {
    if (!fileRuns || unitSectors == 0) return 0;
    const Run* run = fileRuns->first;
    while (run && run->sectorCount <= index) {
        index -= run->sectorCount;
        run = run->next;
    }
    if (!run || index != 0) return 0;
    const Run* hole = run->next;
    if (!hole || hole->firstSector != run->firstSector) return 0;
    if (run->sectorCount + hole->sectorCount != unitSectors) return 0;
    firstSector = run->firstSector;
    sectorCount = run->sectorCount;
    unitSize = unitSectors;
    return 1;
}

uint16_t Volume::readUnitSectors(uint32_t index, uint32_t count, uint8_t* block) {
    if (!fileRuns) return 0;
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t sector = fileRuns->mapSector(index + i);
        // A stored sector is never a hole, nor past the runs.
        if (sector == 0 || sector == RunList::noSector) return 0;
        if (source->readSector(sector) != 0) return 0;
        copyBytes(block + i * sectorSize, sectorBuffer, sectorSize);
    }
    return 1;
}
