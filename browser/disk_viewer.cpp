/*
 * Shows one 512-byte sector of a file at a time in a scrolling pane, as hex or as text. The bytes
 * travel through the shared sectorBuffer, while a SectorPage carries their number, offset, valid
 * count and header, so the buffer must already hold the first sector when viewSectors is called.
 * From then on, keys that neither scroll, switch the view nor leave go to sectorLoader, which
 * refills the buffer and returns the matching page. The pane is rebuilt only when the page's
 * sector number differs from the one last drawn.
 */
#include "browser/disk_viewer.h"

#include "base/memory.h"
#include "disk/bios_disk.h"
#include "fs/current_volume.h"
#include "ui/help_topics.h"
#include "ui/input_field.h"
#include "ui/key_help.h"
#include "ui/keyboard.h"
#include "ui/message_box.h"
#include "ui/text_pane.h"

uint32_t viewedSectors = 1;
uint16_t lastSectorBytes = 512;
SectorLoader sectorLoader = nullptr;

namespace {

constexpr uint8_t paneColour = 0x1F;
constexpr uint8_t keyColour = 0x1E;
constexpr uint8_t errorColour = 0x4F;
constexpr uint16_t keyCtrlG = 7;
// Also the exact end of a hex row: the character column starts at 62 and takes 16 cells, the last
// at 77.
constexpr uint16_t lineWidth = 78;

const char keyHelpText[] =
    "\xCD\xB5 ~\x18~,~\x19~,~Home~,~End~-scroll    ~PgUp~,~PgDn~-prev/next    ~Ctrl+G~-go to    "
    "~Tab~-view \xC6\xCD";

const char hexDigits[] = "0123456789ABCDEF";

String blankLine(uint16_t length) {
    String line;
    line.resize(length);
    return line;
}

// 16 bytes from `row` * 16: address, hex cells and the character column;
// cells past the valid bytes stay blank.
String hexLine(const SectorPage& page, uint16_t row) {
    String line = blankLine(lineWidth);
    char* out = line.text();
    String address = String::hex(page.offset + 16u * row);
    copyBytes(out, address.text(), address.length());
    for (uint16_t k = 0; k < 16; ++k) {
        uint16_t at = uint16_t(row * 16 + k);
        if (at >= page.bytes) break;
        uint8_t byte = sectorBuffer[at];
        out[12 + 3 * k] = hexDigits[byte >> 4];
        out[13 + 3 * k] = hexDigits[byte & 0x0F];
        out[62 + k] = byte >= 0x20 ? char(byte) : '.';
    }
    return line;
}

void addHexLines(TextPane& pane, const SectorPage& page) {
    // Rounds up so that a partly filled row still shows: 512 bytes give 32 rows, 17 give 2.
    uint16_t rows = uint16_t(((page.bytes - 1) >> 4) + 1);
    for (uint16_t row = 0; row < rows; ++row) pane.addLine(hexLine(page, row));
}

// The valid bytes as lines of text: CR-LF ends a line, a tab is four
// spaces, NUL a space; a line stops growing at the pane's width.
void addTextLines(TextPane& pane, const SectorPage& page) {
    // A tab is taken whole while the length is below 78, so one at 77 brings it to 81; the closing
    // NUL then takes the last of the 82 places.
    char line[lineWidth + 4];
    uint16_t length = 0;
    auto flush = [&] {
        line[length] = 0;
        pane.addLine(String(line));
        length = 0;
    };
    for (uint16_t at = 0; at < page.bytes; ++at) {
        uint8_t byte = sectorBuffer[at];
        // The bound keeps the look-ahead within the valid bytes. A CR in the last byte, like a
        // lone CR or LF, is put in the line as a character.
        if (byte == 0x0D && at + 1 < page.bytes && sectorBuffer[at + 1] == 0x0A) {
            flush();
            ++at;
        } else if (byte == 0x09) {
            if (length < lineWidth) {
                for (int k = 0; k < 4; ++k) line[length++] = ' ';
            }
        } else if (length < lineWidth) {
            line[length++] = byte == 0 ? ' ' : char(byte);
        }
    }
    if (length > 0) flush();
}

void fillPane(TextPane& pane, const SectorPage& page, uint8_t hexMode) {
    pane.clear();
    pane.addLine(page.header);
    pane.addLine(String::repeated('\xC4', lineWidth));
    if (hexMode) addHexLines(pane, page);
    else addTextLines(pane, page);
}

}  // namespace

void viewSectors(const String& title, uint32_t sector, uint32_t offset, uint16_t bytes,
                 const String& header) {
    SectorPage page{sector, offset, bytes, header};
    // Any number other than `sector` makes the first pass draw the pane.
    uint32_t drawnSector = sector + 1;
    uint8_t hexMode = 1;
    TextPane* pane = newObject<TextPane>(0, 0, 80, 23, 2, paneColour, title, helpSectorViewer);
    checkAlloc(pane);
    pane->open();
    drawKeyHelp(String(keyHelpText), '~', 22, 2, 76, paneColour, keyColour);
    for (;;) {
        if (page.sector != drawnSector) {
            drawnSector = page.sector;
            fillPane(*pane, page, hexMode);
        }
        uint16_t key = pane->step();
        if (key == keyTab) {
            hexMode = !hexMode;
            // The sector is unchanged, so the mismatch is forced to have the same bytes drawn in
            // the other view.
            drawnSector = page.sector + 1;
        } else if (key == keyEsc) {
            break;
        } else if (key == keyUp || key == keyDown || key == keyHome || key == keyEnd) {
            // Without this, scrolling would reach the loader and read the sector again for
            // nothing.
            continue;
        } else if (sectorLoader) {
            page = sectorLoader(key, page.sector);
        }
    }
    pane->close();
    sectorLoader = nullptr;
    deleteObject(pane);
}

SectorPage fileSectorPage(uint32_t n) {
    SectorPage page;
    page.sector = n;
    page.offset = n * 512u;
    // A file of 1000 bytes has two sectors: sector 0 shows 512 bytes, sector 1 the remaining 488.
    page.bytes = n < viewedSectors - 1 ? uint16_t(512) : lastSectorBytes;
    uint64_t s = currentVolume ? currentVolume->readFileSector(n) : Volume::failedSector;
    String sectorText(" Sector: ");
    sectorText.append(String::decimal(n, 0));
    if (s == Volume::failedSector) {
        messageBox(String("Error"), String("Error reading file."), errorColour, helpNone);
        // Clears what the previous sector left, which would otherwise appear under this number.
        fillBytes(sectorBuffer, 0, 512);
        page.header = sectorText;
    } else if (s == 0) {
        page.header = " Resident data from $MFT";
    } else {
        page.header = sectorText;
        page.header.append("     Logical number: ");
        page.header.append(String::decimal64(s, 0));
    }
    return page;
}

SectorPage loadFileSector(uint16_t key, uint32_t n) {
    // Needs viewedSectors to be at least 1; zero would wrap to the largest number and lift the
    // limit.
    uint32_t last = viewedSectors - 1;
    if (key == keyCtrlG) {
        n = inputNumber(String("Go To Sector"), String("Enter sector number: "), 0x7F, 0x0F, 0xF0, n,
                        helpNone);
        // With 10 sectors, an entry of 50 lands on sector 9.
        if (n > last) n = last;
    } else if (key == keyPgUp) {
        if (n > 0) --n;
    } else if (key == keyPgDn) {
        if (n < last) ++n;
    }
    return fileSectorPage(n);
}
