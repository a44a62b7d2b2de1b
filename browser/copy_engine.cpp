#include "browser/copy_engine.h"

CopySession copySession = {};

// Not there yet: nothing is copied.
uint16_t copyFile(uint32_t, const String&) { return 1; }
void copyFolder(uint16_t, const String&) {}
uint16_t copyTreeEntry(uint16_t, uint32_t, uint32_t, uint16_t, uint16_t, String) { return 1; }
