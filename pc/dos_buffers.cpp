/*
 * Limits how far a DOS call may reach into a buffer, and uses that limit to bound the search for
 * the end of a path.
 */
#include "pc/dos_buffers.h"

#include <cstdint>
#include <cstring>

#include "pc/machine.h"

namespace pc {

namespace {

constexpr size_t dosTextLimit = 128;

}  // namespace

size_t dosBufferRoom(const void* buffer, size_t wanted) {
    if (!buffer) return 0;
    auto at = reinterpret_cast<uintptr_t>(buffer);
    auto start = reinterpret_cast<uintptr_t>(memory());
    if (at < start || at >= start + memorySize) return wanted;
    // With 10 bytes left before the end, a request for 43 is cut to 10.
    size_t left = start + memorySize - at;
    return wanted < left ? wanted : left;
}

bool readDosText(const void* buffer, std::string& text) {
    size_t room = dosBufferRoom(buffer, dosTextLimit);
    const char* bytes = static_cast<const char*>(buffer);
    const void* end = room ? std::memchr(bytes, 0, room) : nullptr;
    if (!end) return false;
    text.assign(bytes, size_t(static_cast<const char*>(end) - bytes));
    return true;
}

}  // namespace pc
