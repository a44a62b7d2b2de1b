/*
 * Builds dosDriveMask once and keeps it until a rebuild clears the flag: the floppy bits come from
 * the BIOS disk records, the others from asking DOS.
 */
#include "disk/dos_drive_mask.h"

#include "base/dos_calls.h"
#include "disk/bios_disk.h"
#include "disk/partitions.h"

// The drives the machine's one DOS has.
uint32_t dosDriveMask = 0;

namespace {

bool dosMaskBuilt = false;

}  // namespace

void rebuildDosDriveMask() {
    dosMaskBuilt = false;
    buildDosDriveMask();
}

void buildDosDriveMask() {
    if (dosMaskBuilt) return;
    buildLetterTable();
    dosDriveMask = 0;
    if (diskTable[0].present) dosDriveMask |= 1u << 0;
    if (diskTable[1].present) dosDriveMask |= 1u << 1;
    char scratch[64];
    for (uint8_t drive = 3; drive <= 26; ++drive) {
        // DOS drive 3 is C: and sets bit 2; drive 26 sets bit 25.
        if (dos::currentFolder(drive, scratch) == 0) dosDriveMask |= 1u << (drive - 1);
    }
    dosMaskBuilt = true;
}
