#include "fs/lznt1.h"

// Not there yet: every stream is malformed.
uint16_t decompressLznt1(uint8_t*, uint32_t, const uint8_t*, uint32_t, uint32_t) { return 0; }
