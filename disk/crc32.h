// The CRC-32 that GUID partition tables carry (the polynomial of Ethernet
// and zip, reflected, starting and ending with all bits set).
#pragma once

#include <cstdint>

// The CRC of `count` bytes following `running`, the CRC of the bytes
// before them (0 for none): a long area can be taken in pieces.
uint32_t crc32(uint32_t running, const uint8_t* bytes, uint32_t count);
