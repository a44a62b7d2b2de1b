// The folder browser of an NTFS volume.
#pragma once

#include <cstdint>

#include "base/string.h"
#include "ui/window.h"

// Walks the folders of currentVolume from `folder` (0: the root), whose
// path below the drive letter is `path` (empty or ending with a
// backslash); returns on Esc. Draws nothing without a valid volume. With
// `selectName` (11 bytes), the cursor starts on the entry of record
// `selectRecord` under that 8.3 name, on its page.
void browseFolder(char letter, uint32_t folder, const String& path, uint32_t selectRecord = 0,
                  const uint8_t* selectName = nullptr);

// The volume's listing progress: 0 stops the listing, 1 goes on. Draws
// into waitWindow while a listing runs; without it, it only goes on.
uint16_t scanProgress(uint8_t percent);

// The "Wait" window, open for the time of one listing.
extern Window* waitWindow;
