/*
 * Computes a CRC-32 one byte at a time, with a 256-entry table built at compile time.
 */
#include "disk/crc32.h"

namespace {

struct Crc32Table {
    uint32_t value[256];
    constexpr Crc32Table() : value() {
        for (uint32_t n = 0; n < 256; ++n) {
            uint32_t c = n;
            for (int bit = 0; bit < 8; ++bit) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            value[n] = c;
        }
    }
};

constexpr Crc32Table table;

}  // namespace

uint32_t crc32(uint32_t running, const uint8_t* bytes, uint32_t count) {
    // Undoes the closing inversion of the previous piece; 0 becomes all ones.
    uint32_t c = running ^ 0xFFFFFFFFu;
    for (uint32_t i = 0; i < count; ++i) c = table.value[(c ^ bytes[i]) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}
