// Sectors read as the program reads them: through the machine's interrupt
// 13h, extended functions 42h and 48h, into its low memory.
#pragma once

#include <cstdint>

namespace testing_support {

// Reads `count` (1 to 64) sectors from `lba` of BIOS drive `drive` into
// `out`; the BIOS status, 0 when all of them were read.
uint8_t biosRead(uint8_t drive, uint64_t lba, uint16_t count, uint8_t* out);
// The total sectors function 48h reports for the drive, 0 when it fails.
uint64_t biosSectors(uint8_t drive);

}  // namespace testing_support
