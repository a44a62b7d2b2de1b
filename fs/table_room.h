// Tables that grow while a pass fills them, dropped whole when memory
// runs short: what the first pass and the name tables it fills share.
#pragma once

#include <cstdint>

#include "base/memory.h"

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
