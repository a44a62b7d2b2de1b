#include "cdtools/error_report.h"

#include <cerrno>
#include <cstdio>

namespace {

bool lineOpen = false;

}  // namespace

void consoleLineLeftOpen() { lineOpen = true; }

void reportError(const char* text) {
    int number = errno;
    if (lineOpen) {
        std::printf("\n");
        lineOpen = false;
    }
    std::fflush(stdout);
    // Error number 0 means nothing failed in the library: a ": " and the
    // library's name for it ("Error 0", "Success") would only puzzle.
    if (number == 0) {
        std::fprintf(stderr, "%s\n", text);
    } else {
        errno = number;
        std::perror(text);
    }
}
