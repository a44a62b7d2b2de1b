#include "fs/volume.h"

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
