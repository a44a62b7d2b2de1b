#include "pc/heap.h"

#include <cstdlib>

namespace pc {

namespace {

size_t limit = defaultHeapLimit;
size_t inUse = 0;

// Each block carries its size in front so that freeing gives it back.
struct alignas(std::max_align_t) BlockHeader {
    size_t bytes;
};

}  // namespace

void* heapAllocate(size_t bytes) {
    if (bytes > limit || inUse > limit - bytes) return nullptr;
    auto* header = static_cast<BlockHeader*>(std::malloc(sizeof(BlockHeader) + bytes));
    if (!header) return nullptr;
    header->bytes = bytes;
    inUse += bytes;
    return header + 1;
}

void heapFree(void* block) {
    if (!block) return;
    BlockHeader* header = static_cast<BlockHeader*>(block) - 1;
    inUse -= header->bytes;
    std::free(header);
}

void setHeapLimit(size_t bytes) { limit = bytes; }
size_t heapLimit() { return limit; }
size_t heapInUse() { return inUse; }

}  // namespace pc
