// The main screen: the drive tree and the information panel of the
// selected row.
#pragma once

#include <cstdint>

#include "base/string.h"

// Runs until Esc, then takes the screen down, shuts down and draws the
// closing box; 0.
int runMainScreen();

void fillDriveList();
void showDiskPanel(uint8_t row);
void showLogicalPanel(uint8_t row, char letter);
void showExtendedPanel(uint8_t row);
void showFreePanel(uint8_t row);
// Seven cells: Kb, Mb, Gb or Tb.
String formatSize(uint64_t sectors);

// The maker's texts on the bottom lines and in the closing box.
extern const char makerAddress[];
extern const char makerNotice[];
