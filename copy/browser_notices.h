// The fixed boxes of the folder browser, each closed by any key. They sit
// with the copy, below the browser, since a copy shows the damaged-file
// box as well.
#pragma once

// Before the viewer shows a compressed file's stored bytes.
void showCompressedWarning();
// A file to copy whose data cannot be opened, or a deleted one whose
// clusters another file has taken.
void showDamagedFileBox();
// Once per folder that holds more than one page of items.
void showPagingWarning();
