#include "browser/folder_browser.h"

// The browser is not there yet: Enter on an NTFS drive returns at once.
void browseFolder(char, uint32_t, const String&) {}

uint16_t scanProgress(uint8_t) { return 1; }
