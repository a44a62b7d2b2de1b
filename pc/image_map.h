// An image file mapped read-only, so that a sector is one copy out of the
// page cache. A file cut short by someone else raises SIGBUS on the pages
// past its new end: the copy out of the map is guarded, the fault ends the
// copy, and the caller goes back to reading the file.
#pragma once

#include <cstddef>
#include <cstdint>

namespace pc {

class ImageMap {
public:
    // Maps the first `bytes` bytes of `fd`; nothing when it cannot.
    void map(int fd, uint64_t bytes);
    void unmap();
    bool mapped() const { return bytes_ != nullptr; }
    // Copies `count` bytes from `offset`, which the caller keeps inside
    // the mapped size; false when the file has shrunk under them.
    bool copy(uint64_t offset, uint8_t* out, size_t count) const;

private:
    const uint8_t* bytes_ = nullptr;
    size_t size_ = 0;
};

}  // namespace pc
