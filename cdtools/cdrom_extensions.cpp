/*
 * Each call puts a 15xxh function number in AX and its arguments in the other registers, then
 * raises interrupt 2Fh.
 */
#include "cdtools/cdrom_extensions.h"

#include "pc/machine.h"

void cdromDriveCount(uint16_t& count, uint16_t& first) {
    pc::Regs regs;
    regs.ax = 0x1500;
    // BX stays 0 when nothing answers the interrupt, and callers take that as no drives.
    regs.bx = 0;
    pc::interrupt(0x2F, regs);
    count = regs.bx;
    first = regs.cx;
}

void cdromDeviceList(uint16_t segment, uint16_t offset) {
    pc::Regs regs;
    regs.ax = 0x1501;
    regs.es = segment;
    regs.bx = offset;
    pc::interrupt(0x2F, regs);
}

void cdromSendRequest(uint16_t drive, uint16_t segment, uint16_t offset) {
    pc::Regs regs;
    regs.ax = 0x1510;
    regs.cx = drive;
    regs.es = segment;
    regs.bx = offset;
    pc::interrupt(0x2F, regs);
}
