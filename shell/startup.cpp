#include "shell/startup.h"

#include "disk/bios_disk.h"
#include "disk/partitions.h"
#include "fs/name_conversion.h"
#include "pc/machine.h"
#include "shell/help.h"
#include "shell/main_screen.h"
#include "ui/dos_calls.h"
#include "ui/memory.h"

uint32_t dosDriveMask = 0;

namespace {

bool dosMaskBuilt = false;

void setCursor(uint8_t row, uint8_t column) {
    pc::Regs regs;
    regs.ax = 0x0200;
    regs.bx = 0;  // page 0
    regs.setDh(row);
    regs.setDl(column);
    pc::interrupt(0x10, regs);
}

void setUpScreen() {
    pc::Regs regs;
    regs.ax = 0x0003;  // 80x25 colour text, clears the screen
    pc::interrupt(0x10, regs);
    regs = pc::Regs();
    regs.ax = 0x1003;  // blinking off: attribute bit 7 brightens the background
    regs.bx = 0;
    pc::interrupt(0x10, regs);
    setCursor(26, 0);  // parked below the screen, which hides it
}

}  // namespace

void openUnicodeTable() {
    dos::open(unicodeTableName, 0, unicodeHandle);
}

void buildDosDriveMask() {
    if (dosMaskBuilt) return;
    buildLetterTable();
    dosDriveMask = 0;
    if (diskTable[0].present) dosDriveMask |= 1u << 0;
    if (diskTable[1].present) dosDriveMask |= 1u << 1;
    static char scratch[64];
    for (uint8_t drive = 3; drive <= 26; ++drive) {
        if (dos::currentFolder(drive, scratch) == 0) dosDriveMask |= 1u << (drive - 1);
    }
    dosMaskBuilt = true;
}

void shutdown() {
    if (unicodeHandle != 0) {
        dos::close(unicodeHandle);
        unicodeHandle = 0;
    }
    setCursor(24, 0);
    restoreCriticalError();
}

int runQuarrik(int argc, char** argv) {
    installHelp();
    hookCriticalError();
    BiosDisk::detect();
    int exitCode = 0;
    if (!parseCommandLine(argc, argv, exitCode)) {
        restoreCriticalError();
        return exitCode;
    }
    buildDosDriveMask();
    if (!buildDriveTable(0)) {
        printDos("\n\rToo many partitions detected on your computer. Program terminated.\n\r$");
        restoreCriticalError();
        return tooManyPartitionsExit;
    }
    exitHook = shutdown;
    setUpScreen();
    openUnicodeTable();
    runMainScreen();
    return 0;
}
