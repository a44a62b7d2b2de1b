#include "cdtools/error_report.h"

#include <cerrno>
#include <cstdio>

void reportError(const char* text) {
    std::fflush(stdout);
    // The DOS C library names error number 0 "Error 0"; glibc says
    // "Success", which would read oddly under a failure.
    if (errno == 0) std::fprintf(stderr, "%s: Error 0\n", text);
    else std::perror(text);
}
