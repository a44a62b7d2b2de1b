// Sorting the long tables one pass over the MFT fills: in place, without
// recursion or extra memory.
#pragma once

#include <cstdint>

template <class T, class Less>
void heapSort(T* items, uint32_t count, Less less) {
    auto siftDown = [&](uint32_t root, uint32_t end) {
        for (;;) {
            uint32_t child = 2 * root + 1;
            if (child >= end) return;
            if (child + 1 < end && less(items[child], items[child + 1])) ++child;
            if (!less(items[root], items[child])) return;
            T swapped = items[root];
            items[root] = items[child];
            items[child] = swapped;
            root = child;
        }
    };
    for (uint32_t start = count / 2; start-- > 0;) siftDown(start, count);
    for (uint32_t end = count; end > 1; --end) {
        T swapped = items[0];
        items[0] = items[end - 1];
        items[end - 1] = swapped;
        siftDown(0, end - 1);
    }
}
