// The hex and text viewer of one file's sectors, and the loader that
// moves it through the open file of currentVolume.
#pragma once

#include <cstdint>

#include "base/string.h"

// What the viewer shows: sector `sector` of the file, whose valid `bytes`
// (1..512) are in sectorBuffer.
struct SectorPage {
    uint32_t sector;
    uint32_t offset;
    uint16_t bytes;
    String header;
};

// Asked for the page to show after every key the viewer does not handle
// itself, with the sector on show.
using SectorLoader = SectorPage (*)(uint16_t key, uint32_t sector);

// Set by the browser before it opens the viewer on a file: its number of
// 512-byte sectors (at least 1) and the bytes of its last one (1..512).
extern uint32_t viewedSectors;
extern uint16_t lastSectorBytes;
// Null when no loader is installed; viewSectors leaves it null.
extern SectorLoader sectorLoader;

// Modal; returns on Esc.
void viewSectors(const String& title, uint32_t sector, uint32_t offset, uint16_t bytes,
                 const String& header);

// The loader for the open file: Ctrl+G, PgUp and PgDn move, every other
// key reads the same sector again.
SectorPage loadFileSector(uint16_t key, uint32_t sector);

// Sector `sector` of the open file read into sectorBuffer, with its
// header; a read error is reported and shows as zeros.
SectorPage fileSectorPage(uint32_t sector);
