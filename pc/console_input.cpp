#include <termios.h>
#include <unistd.h>

#include <cerrno>

#include "pc/console.h"
#include "pc/key_script.h"
#include "pc/machine.h"

namespace pc {

namespace {

uint8_t readConsoleByte() {
    unsigned char c = 0x1A;
    if (::isatty(STDIN_FILENO)) {
        termios saved{};
        if (::tcgetattr(STDIN_FILENO, &saved) == 0) {
            termios raw = saved;
            raw.c_lflag &= tcflag_t(~(ICANON | ECHO));
            // Enter gives CR, as the DOS keyboard does, not the terminal's LF.
            raw.c_iflag &= tcflag_t(~ICRNL);
            raw.c_cc[VMIN] = 1;
            raw.c_cc[VTIME] = 0;
            ::tcsetattr(STDIN_FILENO, TCSANOW, &raw);
            if (::read(STDIN_FILENO, &c, 1) != 1) c = 0x1A;
            ::tcsetattr(STDIN_FILENO, TCSANOW, &saved);
            return c;
        }
    }
    if (::read(STDIN_FILENO, &c, 1) != 1) c = 0x1A;
    return c;
}

// With a key script DOS reads its console as it does on a PC, from the
// BIOS keyboard: a key without a character (F1, an arrow) gives 0, then
// its scan code at the next read. The script used up ends the run, as it
// does for a program that reads the keyboard itself.
uint8_t readKeyboardChar() {
    static int pendingScanCode = -1;
    if (pendingScanCode >= 0) {
        uint8_t scan = uint8_t(pendingScanCode);
        pendingScanCode = -1;
        return scan;
    }
    Regs regs;
    regs.setAh(0x00);
    interrupt(0x16, regs);
    if (regs.al() == 0) pendingScanCode = regs.ah();
    return regs.al();
}

}  // namespace

uint8_t consoleReadChar() {
    if (keyScriptActive()) return readKeyboardChar();
    // The program's C library must not see the host's errno from isatty.
    int savedErrno = errno;
    uint8_t c = readConsoleByte();
    errno = savedErrno;
    return c;
}

}  // namespace pc
