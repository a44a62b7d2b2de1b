// Sectors of a block device, or of a file that cannot be mapped, read in
// chunks: walking a volume sector by sector then costs one system call per
// chunk, not per sector. A chunk that does not read whole falls back to
// the one sector asked for, so that a bad spot on a device fails only its
// own sectors.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace pc {

constexpr uint32_t imageSectorBytes = 512;

class ChunkCache {
public:
    ChunkCache();
    // Forgets the chunks and gives their memory back.
    void clear();
    // Copies sector `lba` of the `totalSectors` of `fd` into `out`; 0, or
    // the BIOS status of the failed read.
    uint8_t read(int fd, uint64_t totalSectors, uint64_t lba, uint8_t* out);

private:
    static constexpr uint32_t chunkSectors = 128;
    static constexpr size_t cachedChunks = 64;

    struct Chunk {
        uint64_t first = ~0ull;  // first sector, ~0 when empty
        uint32_t sectors = 0;
        uint64_t lastUse = 0;
        // Taken at the chunk's first use: the six drives' caches would hold
        // 24 MB from the start, most of them for drives that are never
        // read through them.
        std::vector<uint8_t> bytes;
    };

    std::vector<Chunk> chunks_;
    Chunk* last_ = nullptr;  // the chunk the last read came from
    uint64_t clock_ = 0;
};

}  // namespace pc
