// The machine's own interrupt services, one per file. `interrupt` calls
// them unless a test has hooked the number.
#pragma once

#include "pc/regs.h"

namespace pc {

void videoService(Regs& regs);      // int 10h, pc/video.cpp
void diskService(Regs& regs);       // int 13h, pc/disk_service.cpp
void keyboardService(Regs& regs);   // int 16h, pc/keyboard.cpp
void dosService(Regs& regs);        // int 21h, pc/dos.cpp
void multiplexService(Regs& regs);  // int 2Fh, pc/cdrom.cpp; the machine's own in pc/volume_letters.cpp

// DOS functions that touch drives, files and folders (pc/dos_files.cpp).
// Returns false when `regs` asks for a function it does not know.
bool dosFileService(Regs& regs);

// Interrupt 21h AH=71h, the long-file-name functions (pc/dos_long_names.cpp).
void dosLongNameService(Regs& regs);
// Back to names in DOS characters, as at the start of a run.
void forgetLongNameMode();

}  // namespace pc
