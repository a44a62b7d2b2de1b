// The fixed boxes of the folder browser, each closed by any key.
#pragma once

// Deleted files and folders are listed but neither previewed nor copied.
void showDeletedNotice();
// Before the viewer shows a compressed file's stored bytes.
void showCompressedWarning();
// A file to copy whose data cannot be opened.
void showDamagedFileBox();
// Once per folder that holds more than one page of items.
void showPagingWarning();
