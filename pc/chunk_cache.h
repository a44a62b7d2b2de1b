// Sectors of a disk image of any kind, or of a block device, read in
// chunks: walking a volume sector by sector then costs one system call (or
// one call of an image format's library) per chunk, not per sector, and what the program holds of the disk stays at the size of the
// cache, however much of the disk it walks: a walk in order holds one
// chunk at a time (and the pieces read ahead of it), and leaves the
// others as they were. A chunk that does not read
// whole falls back to the one sector asked for, so that a bad spot on a
// device or a damaged part of an image, or the end of a file cut short
// under the program, fails only its own sectors.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "pc/image_reader.h"
#include "pc/read_ahead.h"

namespace pc {

constexpr uint32_t imageSectorBytes = 512;

class ChunkCache {
public:
    ChunkCache();
    // Forgets the chunks, and a read ahead in flight, before the image is
    // closed or another one read.
    void clear();
    // Copies sector `lba` of the `totalSectors` of `image` into `out`; 0,
    // or the BIOS status of the failed read.
    uint8_t read(ImageReader& image, uint64_t totalSectors, uint64_t lba, uint8_t* out);

    static constexpr uint32_t chunkSectors = 128;
    static constexpr size_t cachedChunks = 64;

private:
    static constexpr size_t chunkBytes = size_t(chunkSectors) * imageSectorBytes;

    struct Chunk {
        uint64_t first = ~0ull;  // first sector, ~0 when empty
        uint32_t sectors = 0;
        uint64_t lastUse = 0;
        // Taken at the chunk's first use: a disk that is never read, or
        // read only in a few places, holds only what it reads.
        std::vector<uint8_t> bytes;
    };

    // Reads the chunk of `sectors` sectors from `first` into `chunk`,
    // from the read-ahead when it has it (`streamed`); false when it does
    // not read whole.
    bool load(Chunk& chunk, ImageReader& image, uint64_t first, uint32_t sectors, bool& streamed);
    // A chunk that came back short from `first`, `got` bytes long: the
    // file may have been cut short there, so no chunk keeps sectors
    // past that point.
    void dropPast(uint64_t first, uint64_t got);

    std::vector<Chunk> chunks_;
    Chunk* last_ = nullptr;  // the chunk the last read came from
    uint64_t clock_ = 0;
    ReadAhead ahead_;
};

}  // namespace pc
