#include <termios.h>
#include <unistd.h>

#include "pc/console.h"

namespace pc {

uint8_t consoleReadChar() {
    unsigned char c = 0x1A;
    if (::isatty(STDIN_FILENO)) {
        termios saved{};
        if (::tcgetattr(STDIN_FILENO, &saved) == 0) {
            termios raw = saved;
            raw.c_lflag &= tcflag_t(~(ICANON | ECHO));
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

}  // namespace pc
