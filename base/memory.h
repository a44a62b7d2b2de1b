// Byte helpers, the program's heap and the allocation check every
// allocation is followed by.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <utility>

void fillBytes(void* destination, uint8_t value, uint16_t count);
// Forward, first byte first: a move towards the start of a buffer is safe.
void copyBytes(void* destination, const void* source, uint16_t count);
int compareBytes(const void* first, const void* second, uint16_t count);
uint16_t textLength(const char* text);

// Run by checkAlloc before the out-of-memory end; start-up sets it.
extern void (*exitHook)();

// The exit code of the out-of-memory end: a run that could not finish is
// no success.
constexpr uint8_t outOfMemoryExit = 1;

// Returns when `pointer` is not null; otherwise runs exitHook, prints
// "Not enough memory. Program terminated." and ends the program with
// outOfMemoryExit.
void checkAlloc(const void* pointer);

// Run by allocBytes when the heap cannot give a block: it gives up what
// the program keeps only to save work, and answers true when it freed
// something, so that the allocation is tried again.
extern bool (*memoryShortHook)();

// The DOS heap. Every allocation of the program goes through these and is
// followed by checkAlloc; they return nullptr when memory is short.
void* allocBytes(size_t bytes);
void freeBytes(void* block);

template <class T, class... Args>
T* newObject(Args&&... args) {
    void* block = allocBytes(sizeof(T));
    return block ? new (block) T(std::forward<Args>(args)...) : nullptr;
}

template <class T>
void deleteObject(T* object) {
    if (!object) return;
    object->~T();
    freeBytes(object);
}

// Arrays of plain values (no constructors run); `count` elements.
template <class T>
T* newArray(size_t count) {
    return static_cast<T*>(allocBytes(sizeof(T) * (count ? count : 1)));
}

template <class T>
void deleteArray(T* array) {
    freeBytes(array);
}
