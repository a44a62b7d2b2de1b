// F1 help screens of the drive tree, the folder browser and the sector
// viewer.
#pragma once

#include <cstdint>

#include "ui/help_topics.h"

// Which drive-tree text F1 shows: 0 for a hard disk row, 1 for a logical
// drive, -1 for rows without help. The main screen sets it while the tree
// waits for a key; everywhere else it is 0.
extern int16_t helpContext;

// Makes showHelp the toolkit's F1 hook.
void installHelp();

// Shows the help window of the topic and returns when the user closes it
// with Esc; nothing for topic 0 or while helpContext is -1.
void showHelp(uint16_t topic);
