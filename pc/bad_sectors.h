// Sectors a disk is told to fail (--bad-sectors), to see what the program
// makes of a failing disk: its retries, the media-changed repeat, the
// messages it shows.
#pragma once

#include <cstdint>
#include <string>

namespace pc {

// 0 when a read of sector `lba` of BIOS drive `drive` goes ahead;
// otherwise the BIOS status the attempt fails with. Each call is one
// attempt: a sector told to fail its first N attempts counts them.
uint8_t injectedReadFault(uint8_t drive, uint64_t lba);

// A drive given bad sectors but no disk; false with the message then.
bool checkBadSectorDrives(std::string& error);

void forgetBadSectors();

}  // namespace pc
