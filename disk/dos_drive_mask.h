// The letters DOS serves, beside the BIOS disks and their partitions'
// letters. Start-up builds the mask and the destination dialog offers its
// drives; it is kept with the disks so that both read it from below.
#pragma once

#include <cstdint>

// Bit n is letter n (bit 0 = A:).
extern uint32_t dosDriveMask;

void buildDosDriveMask();
// Asks DOS again, for a dialog that has no drive to offer: a drive may
// have got its media since start-up.
void rebuildDosDriveMask();
