#include "shell/startup.h"

#include "base/dos_calls.h"
#include "base/memory.h"
#include "disk/bios_disk.h"
#include "disk/dos_drive_mask.h"
#include "disk/partitions.h"
#include "fs/name_conversion.h"
#include "pc/machine.h"
#include "shell/help.h"
#include "shell/main_screen.h"
#include "ui/text_cursor.h"

namespace {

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

// Whether the open file ends at the table's last byte. A file of another
// size under the name (a common one) is no table: read as one, it would
// give some names or all of them wrong characters, so names take the rule
// for no table instead.
bool isWholeTable(uint16_t handle) {
    uint8_t byte = 0;
    uint16_t done = 0;
    if (dos::seek(handle, unicodeTableBytes - 1) != 0 || dos::read(handle, &byte, 1, done) != 0 || done != 1)
        return false;
    return dos::read(handle, &byte, 1, done) == 0 && done == 0;
}

}  // namespace

void openUnicodeTable() {
    if (dos::open(unicodeTableName, 0, unicodeHandle) != 0) return;
    if (!isWholeTable(unicodeHandle)) {
        dos::close(unicodeHandle);
        unicodeHandle = 0;
    }
}

namespace {

// The letters the drive tree gives to volumes, told to the machine's own
// function (interrupt 2Fh, AX=DA01h, the letters in CX:DX) so that no DOS
// drive it serves shares one: a letter would name two things. A DOS
// without it leaves the call unanswered.
void nameVolumeLetters() {
    uint32_t letters = 0;
    for (uint8_t i = 0; i < driveCount; ++i) {
        const DriveEntry& row = DriveTable[i];
        if ((row.kind == kindPrimary || row.kind == kindLogical) && row.hasLetter) letters |= 1u << row.index;
    }
    pc::Regs regs;
    regs.ax = 0xDA01;
    regs.cx = uint16_t(letters >> 16);
    regs.dx = uint16_t(letters);
    pc::interrupt(0x2F, regs);
}

}  // namespace

void shutdown() {
    if (unicodeHandle != 0) {
        dos::close(unicodeHandle);
        unicodeHandle = 0;
    }
    showCursorAt(24, 0);  // with its shape too, which a field may have left hidden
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
    nameVolumeLetters();
    exitHook = shutdown;
    setUpScreen();
    openUnicodeTable();
    runMainScreen();
    return 0;
}
