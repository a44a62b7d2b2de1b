#include "pc/volume_letters.h"

#include <errno.h>

#include <cstdio>
#include <string>

#include "pc/dos_drives.h"
#include "pc/machine.h"
#include "pc/video.h"

namespace pc {

namespace {

constexpr uint8_t functionVolumeLetters = 0x01;
constexpr uint8_t firstHardDiskLetter = 2;  // C:; A: and B: are the floppy drives'

uint32_t volumeLetters = 0;
// Letters a DOS call asked for while the program's screen was up, with
// nothing mapped to them.
uint32_t missingLetters = 0;

bool has(uint32_t letters, uint8_t index) { return (letters >> index) & 1; }

// A letter from C: that neither a volume nor a DOS drive takes, nor one of
// `taken`; 0 when every one is used.
char freeLetter(uint32_t taken) {
    for (uint8_t index = firstHardDiskLetter; index < dosDriveCount; ++index) {
        if (!has(volumeLetters | taken, index) && !dosDrive(index)) return char('A' + index);
    }
    return 0;
}

std::string driveText(uint8_t index) {
    const DosDrive* drive = dosDrive(index);
    return drive && !drive->option.empty() ? drive->option : std::string(1, char('A' + index)) + "=...";
}

// Every --drive on a volume's letter is named, each with a free letter of
// its own, so that one correction settles them all.
void refuseDrivesOnVolumeLetters() {
    uint32_t suggested = 0;
    bool refused = false;
    for (uint8_t index = firstHardDiskLetter; index < dosDriveCount; ++index) {
        if (!has(volumeLetters, index) || !dosDrive(index)) continue;
        refused = true;
        std::string message = "--drive " + driveText(index) + ": " + char('A' + index) +
                              ": is a volume on the drive tree; give the folder a free letter";
        char letter = freeLetter(suggested);
        if (letter) {
            message += std::string(", such as ") + letter + ":";
            suggested |= 1u << (letter - 'A');
        } else {
            message += " (the tree and the other drives take every one)";
        }
        std::fprintf(stderr, "%s: %s\n", program_invocation_short_name, message.c_str());
    }
    if (refused) exitProgram(2);
}

}  // namespace

void machineMultiplexService(Regs& regs) {
    if (regs.al() != functionVolumeLetters) return;
    volumeLetters = (uint32_t(regs.cx) << 16 | regs.dx) & ((1u << dosDriveCount) - 1);
    regs.setAl(0xFF);
    refuseDrivesOnVolumeLetters();
}

void noteDosDriveMissing(uint8_t index) {
    if (videoState().modeSet && index < dosDriveCount) missingLetters |= 1u << index;
}

void noteMissingDosDrives() {
    if (!missingLetters) return;
    char letter = 0;
    for (uint8_t index = firstHardDiskLetter; index < dosDriveCount && !letter; ++index) {
        if (has(missingLetters, index) && !has(volumeLetters, index)) letter = char('A' + index);
    }
    if (!letter) letter = freeLetter(0);
    if (!letter) return;
    std::fprintf(stderr, "%s: no DOS drive to copy to was given; start it with --drive %c=DIR (a host folder)\n",
                 program_invocation_short_name, letter);
}

}  // namespace pc
