#include "browser/search.h"

// The search is not there yet: Ctrl+F finds nothing.
uint8_t runSearch(uint32_t&, String&) { return 0; }
