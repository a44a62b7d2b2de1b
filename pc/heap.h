// The program's heap. DOS gives a program the conventional memory left
// over, so allocations can fail; the limit makes that real on the host.
#pragma once

#include <cstddef>

namespace pc {

constexpr size_t defaultHeapLimit = size_t(64) << 20;

// nullptr when the block would take the heap past its limit.
void* heapAllocate(size_t bytes);
void heapFree(void* block);

void setHeapLimit(size_t bytes);
size_t heapLimit();
size_t heapInUse();

}  // namespace pc
