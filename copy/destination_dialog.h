// "SAVE IN DOS REAL MODE": where a copy goes, chosen among the drives and
// folders DOS can write.
#pragma once

#include <cstdint>

#include "base/string.h"

constexpr uint16_t destinationFolder = 0;  // no file-name field
constexpr uint16_t destinationFile = 1;

// The chosen folder + "\" + name (possibly edited in file mode); the empty
// String when the user cancels.
// In file mode a drive that keeps long names offers `longName` (DOS
// characters) where one is given.
String chooseDestination(const String& name, uint16_t mode, const String& longName = String());
