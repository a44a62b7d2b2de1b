// Tables that grow while a pass fills them, dropped whole when memory
// runs short, and looked up once sorted: what the first pass and the name
// tables it fills share.
#pragma once

#include <cstdint>

#include "base/memory.h"

// Whether the `count` sorted values hold `value`.
inline bool sortedHolds(const uint32_t* values, uint32_t count, uint32_t value) {
    uint32_t low = 0, high = count;
    while (low < high) {
        uint32_t middle = low + (high - low) / 2;
        if (values[middle] < value) low = middle + 1;
        else high = middle;
    }
    return low < count && values[low] == value;
}

// Doubles `table` when it is full; false when memory ran short.
template <class T>
bool makeRoom(T*& table, uint32_t count, uint32_t& capacity) {
    if (count < capacity) return true;
    uint32_t larger = capacity ? capacity * 2 : 1024;
    if (larger < capacity) return false;
    T* grown = newArray<T>(larger);
    if (!grown) return false;
    for (uint32_t k = 0; k < count; ++k) grown[k] = table[k];
    if (table) deleteArray(table);
    table = grown;
    capacity = larger;
    return true;
}
