// What the browser and viewer tests share: runs of the program with a key
// script, keys that walk the browser, and the Sleuth Kit's view of the
// same volume to compare with.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "screen_reader.h"

namespace browser_e2e {

// The test disks put their NTFS volume at this sector, as the first
// primary partition: C:, the third row of the drive tree.
constexpr uint64_t volumeStart = 2048;
extern const char openC[];

// A run whose key script is used up (exit 3); the screen it left.
testing_support::Screen run(const std::string& image, const std::string& keys);

std::string repeat(const std::string& key, int times);
// "Go To Sector" typed in the viewer: the field's old number deleted, `n`
// typed and taken.
std::string goToSector(uint32_t n);

// The Sleuth Kit on the test volume: the record of a path, its data, and
// the volume sectors (clusters of 512 bytes) its unnamed data lies in.
unsigned recordOf(const std::string& image, const std::string& path);
std::string icatOf(const std::string& image, unsigned record);
std::vector<uint64_t> dataSectorsOf(const std::string& image, unsigned record);

// The list rows of the browser window (18), each 52 cells from window
// column 0, and the index of the highlighted one (-1 if none).
std::vector<std::string> listRows(const testing_support::Screen& s);
int selectedRow(const testing_support::Screen& s);
// The path cells of the browser's top line, blanks trimmed; the page
// indicator cells.
std::string browserPath(const testing_support::Screen& s);
std::string pageIndicator(const testing_support::Screen& s);

// A hex row of the viewer: the file offset its address gives, and the
// bytes its cells show.
struct HexRow {
    uint32_t offset = 0;
    std::string bytes;
    std::string characters;  // the character column, one cell a byte (UTF-8)
};
// The hex rows the viewer pane shows (screen rows 3 to 21).
std::vector<HexRow> hexRows(const testing_support::Screen& s);
std::string viewerHeader(const testing_support::Screen& s);
// The text lines the pane shows under its header, blanks trimmed at the end.
std::vector<std::string> paneLines(const testing_support::Screen& s);

}  // namespace browser_e2e

namespace browser_e2e {

// The rows the NTFS core itself makes of a listing of the volume at
// `start` in `image` (as the screen shows them, UTF-8): formatRow of every
// item of the page, sorted, in the DOS (dosView) or the long-name view.
std::vector<std::string> coreRows(const std::string& image, uint32_t folder, bool dosView,
                                  bool deleted = false, uint16_t page = 0, uint64_t start = volumeStart);

}  // namespace browser_e2e
