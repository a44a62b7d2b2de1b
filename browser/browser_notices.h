// The fixed boxes of the folder browser, each closed by any key.
#pragma once

// Before the viewer shows a compressed file's stored bytes.
void showCompressedWarning();
// A file to copy whose data cannot be opened, or a deleted one whose
// clusters another file has taken.
void showDamagedFileBox();
// Once per folder that holds more than one page of items.
void showPagingWarning();
