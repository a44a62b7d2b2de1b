/*
 * Hands console bytes to the installed sink or, without one, writes them to standard output, going
 * on after short writes until a write fails.
 */
#include "pc/console.h"

#include <unistd.h>

namespace pc {

namespace {

ConsoleSink sink = nullptr;

}  // namespace

void setConsoleSink(ConsoleSink newSink) { sink = newSink; }

void consoleWrite(const char* bytes, size_t count) {
    if (sink) {
        sink(bytes, count);
        return;
    }
    while (count > 0) {
        ssize_t written = ::write(STDOUT_FILENO, bytes, count);
        if (written <= 0) return;
        bytes += written;
        count -= size_t(written);
    }
}

}  // namespace pc
