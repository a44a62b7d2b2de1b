#include <termios.h>
#include <unistd.h>

#include <cerrno>

#include "pc/console.h"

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

}  // namespace

uint8_t consoleReadChar() {
    // The program's C library must not see the host's errno from isatty.
    int savedErrno = errno;
    uint8_t c = readConsoleByte();
    errno = savedErrno;
    return c;
}

}  // namespace pc
