/*
 * Reads keys through BIOS interrupt 16h and folds each into one code for the program's loops; F1
 * read with a help topic also runs helpHook before it is returned.
 */
#include "ui/keyboard.h"

#include "pc/machine.h"

void (*helpHook)(uint16_t topic) = nullptr;

uint8_t keyPressed() {
    pc::Regs regs;
    regs.ax = 0x0100;
    pc::interrupt(0x16, regs);
    return regs.zero ? 0 : 1;
}

uint16_t readBiosKey() {
    pc::Regs regs;
    regs.ax = 0x0000;
    pc::interrupt(0x16, regs);
    return regs.ax;
}

uint16_t readKey(uint16_t helpTopic) {
    uint16_t bios = readBiosKey();
    // Enter arrives as 1C0Dh and becomes 13; F1 has no character, so its 3B00h stays whole.
    uint16_t code = (bios & 0xFF) ? uint16_t(bios & 0xFF) : bios;
    if (code == keyF1 && helpHook && helpTopic != 0) helpHook(helpTopic);
    return code;
}

uint8_t readYesNoKey(uint16_t helpTopic) {
    for (;;) {
        uint16_t code = readKey(helpTopic);
        if (code == 'Y' || code == 'y') return 2;
        if (code == 'N' || code == 'n') return 1;
        if (code == keyEsc) return 0;
    }
}
