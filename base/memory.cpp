#include "base/memory.h"

#include <cstring>

#include "base/dos_calls.h"
#include "pc/heap.h"

void (*exitHook)() = nullptr;

void fillBytes(void* destination, uint8_t value, uint16_t count) {
    auto* d = static_cast<uint8_t*>(destination);
    for (uint16_t i = 0; i < count; ++i) d[i] = value;
}

void copyBytes(void* destination, const void* source, uint16_t count) {
    auto* d = static_cast<uint8_t*>(destination);
    const auto* s = static_cast<const uint8_t*>(source);
    // Towards the start, or without overlap, a forward copy is a move; only
    // a copy onto the bytes ahead of it repeats what it has just written.
    if (d <= s || d >= s + count) {
        std::memmove(d, s, count);
        return;
    }
    for (uint16_t i = 0; i < count; ++i) d[i] = s[i];
}

int compareBytes(const void* first, const void* second, uint16_t count) {
    const auto* a = static_cast<const uint8_t*>(first);
    const auto* b = static_cast<const uint8_t*>(second);
    for (uint16_t i = 0; i < count; ++i) {
        if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
    }
    return 0;
}

// A String holds at most 65,535 characters: a longer text counts as that
// many, so that the count cannot wrap and walk on past its NUL for ever.
uint16_t textLength(const char* text) {
    uint16_t n = 0;
    while (n < 0xFFFF && text[n]) ++n;
    return n;
}

void checkAlloc(const void* pointer) {
    if (pointer) return;
    if (exitHook) exitHook();
    static char message[] = "\n\r\n\rNot enough memory. Program terminated.\n\r$";
    dos::print(message);
    dos::exit(outOfMemoryExit);
}

bool (*memoryShortHook)() = nullptr;

void* allocBytes(size_t bytes) {
    void* block = pc::heapAllocate(bytes);
    while (!block && memoryShortHook && memoryShortHook()) block = pc::heapAllocate(bytes);
    return block;
}
void freeBytes(void* block) { pc::heapFree(block); }
