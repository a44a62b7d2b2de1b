#include "fs/volume.h"

#include "base/memory.h"
#include "disk/bios_disk.h"

// NTFS cuts a compressed stream into units of unitSectors from its start,
// whatever its runs. A unit with every sector allocated is stored as it
// is, one with none is zeros; one with fewer holds LZNT1 data in its
// allocated sectors, which come first and are read in stream order. The
// runs do not follow the units: NTFS merges a unit stored whole with the
// compressed one after it into one run, and a unit's stored clusters may
// lie in two runs.
uint16_t Volume::compressedUnitAt(uint32_t index, uint64_t& firstSector, uint32_t& sectorCount,
                                  uint32_t& unitSize) {
    if (!fileRuns) return unitNone;
    if (fileUnitUndecodable) return unitUndecodable;
    if (unitSectors == 0 || index % unitSectors != 0) return unitNone;
    uint32_t firstRunStart = 0;
    const Run* run = fileRuns->runAt(index, firstRunStart);
    uint64_t runStart = firstRunStart;
    // Past the runs the sector reads report the failure.
    if (!run) return unitNone;
    uint64_t unitEnd = uint64_t(index) + unitSectors;
    uint64_t at = index;
    uint32_t stored = 0;
    uint64_t storedFirst = 0;
    bool gap = false;
    // Runs that end inside the unit leave the rest of it unallocated.
    while (run && at < unitEnd) {
        uint64_t runEnd = runStart + run->sectorCount;
        uint32_t piece = uint32_t((runEnd < unitEnd ? runEnd : unitEnd) - at);
        if (piece != 0) {
            if (run->hole) {
                gap = true;
            } else {
                // Data after a hole in one unit: not a shape NTFS writes.
                if (gap) return unitUndecodable;
                if (stored == 0) storedFirst = run->firstSector + (at - runStart);
                stored += piece;
            }
            at += piece;
        }
        runStart = runEnd;
        run = run->next;
    }
    if (stored == 0 || stored == unitSectors) return unitNone;
    firstSector = storedFirst;
    sectorCount = stored;
    unitSize = unitSectors;
    return unitCompressed;
}

uint16_t Volume::readUnitSectors(uint32_t index, uint32_t count, uint8_t* block) {
    if (!fileRuns) return 0;
    for (uint32_t i = 0; i < count; ++i) {
        uint64_t sector = fileRuns->mapSector(index + i);
        // A stored sector is never a hole, nor past the runs.
        if (sector == RunList::holeSector || sector == RunList::noSector) return 0;
        if (source->readSector(sector) != 0) return 0;
        copyBytes(block + i * sectorSize, sectorBuffer, sectorSize);
    }
    return 1;
}
