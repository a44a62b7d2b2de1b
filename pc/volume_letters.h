// Drive letters between the program and the host folders of --drive. A
// program that reads the disks' volumes itself gives them letters of its
// own, as DOS gives letters to the partitions it knows; a host folder on
// one of those letters would make one letter name two things. And a copy
// that finds no DOS drive to write to is told, at the run's end, how to
// give one.
//
// The program names its letters with the machine's own function on the
// multiplex interrupt:
//
//     int 2Fh AX=DA01h  CX:DX = the letters (bit n = letter n, bit 2 = C:)
//                       returns AL = FFh
//
// A DOS without the machine leaves AL as it was, and the program goes on
// as before. A --drive on one of the letters ends the run there, before
// the program shows anything, with exit status 2 and a message naming a
// free letter, as a bad host option does.
#pragma once

#include <cstdint>

#include "pc/regs.h"

namespace pc {

constexpr uint8_t machineMultiplexNumber = 0xDA;

// Interrupt 2Fh with AH = machineMultiplexNumber.
void machineMultiplexService(Regs& regs);

// Called by the DOS drive lookup for a letter nothing is mapped to; counts
// once the program's screen is up, when a person wants the drive.
void noteDosDriveMissing(uint8_t index);

// Run at the end of the run: a program that looked for a DOS drive while
// its screen was up and found none gets one line on standard error that
// says how to give one.
void noteMissingDosDrives();

}  // namespace pc
