/*
 * Picks a help text by topic, and for the drive tree also by helpContext, then holds its window
 * open until Esc.
 */
#include "shell/help.h"

#include "shell/help_texts.h"
#include "ui/keyboard.h"
#include "ui/window.h"

int16_t helpContext = 0;

void installHelp() { helpHook = showHelp; }

void showHelp(uint16_t topic) {
    if (topic == helpNone || helpContext == -1) return;
    const HelpText* help = nullptr;
    switch (topic) {
    case helpDriveTree: help = helpContext == 1 ? &logicalDriveHelp : &hardDiskHelp; break;
    case helpFolderBrowser: help = &folderBrowserHelp; break;
    case helpSectorViewer: help = &sectorViewerHelp; break;
    default: return;
    }
    Window window(5, 1, 70, 21, 0x70, 1, help->title);
    for (uint8_t row = 1; row <= 19; ++row) window.putText(help->rows[row - 1], row, 1, 0x70);
    // Straight from the BIOS, so that F1 inside the help opens nothing.
    for (;;) {
        uint16_t bios = readBiosKey();
        // A key with a character is reduced to its low byte, so Esc, 011Bh, becomes 1Bh; a key
        // without one, such as F1, keeps its full code.
        uint16_t code = (bios & 0xFF) ? uint16_t(bios & 0xFF) : bios;
        if (code == keyEsc) break;
    }
}
