// The folder browser of an NTFS volume.
#pragma once

#include <cstdint>

#include "ui/string.h"

// Walks the folders of currentVolume from `folder` (0: the root), whose
// path below the drive letter is `path`; returns on Esc.
void browseFolder(char letter, uint32_t folder, const String& path);

// The volume's listing progress: 0 stops the listing, 1 goes on.
uint16_t scanProgress(uint8_t percent);
