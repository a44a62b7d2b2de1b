// The calls of the DOS CD-ROM extensions the four programs make, on the
// multiplex interrupt.
#pragma once

#include <cstdint>

// Installation check: the number of CD-ROM drive letters (0 when the
// extensions are not loaded) and the number of the first (0 = A:).
void cdromDriveCount(uint16_t& count, uint16_t& first);

// Writes one 5-byte entry per CD-ROM drive letter, in drive order, to the
// buffer at segment:offset: the subunit, then the far address of the
// driver's device header, offset first.
void cdromDeviceList(uint16_t segment, uint16_t offset);

// Hands the request header at segment:offset to the driver of `drive`.
// Only the status word in the header tells how it went.
void cdromSendRequest(uint16_t drive, uint16_t segment, uint16_t offset);
