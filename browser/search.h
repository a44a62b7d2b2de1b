// The search of a whole NTFS volume by name or mask.
#pragma once

#include <cstdint>

#include "ui/string.h"

// 1 when the user chose a hit: `folder` and `path` then name its folder.
uint8_t runSearch(uint32_t& folder, String& path);
