#include "pc/chunk_cache.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "pc/disk_status.h"

namespace pc {

ChunkCache::ChunkCache() : chunks_(cachedChunks) {}

void ChunkCache::clear() {
    for (Chunk& c : chunks_) {
        c.first = ~0ull;
        std::vector<uint8_t>().swap(c.bytes);
    }
    last_ = nullptr;
}

uint8_t ChunkCache::read(int fd, uint64_t totalSectors, uint64_t lba, uint8_t* out) {
    uint64_t first = lba - lba % chunkSectors;
    // A walk in sector order stays in one chunk for its whole length.
    Chunk* chunk = last_ && last_->first == first ? last_ : nullptr;
    Chunk* oldest = &chunks_[0];
    for (size_t i = 0; !chunk && i < chunks_.size(); ++i) {
        Chunk& c = chunks_[i];
        if (c.first == first) chunk = &c;
        else if (c.lastUse < oldest->lastUse) oldest = &c;
    }
    if (!chunk) {
        chunk = oldest;
        uint64_t left = totalSectors - first;
        uint32_t sectors = left < chunkSectors ? uint32_t(left) : chunkSectors;
        size_t want = size_t(sectors) * imageSectorBytes;
        if (chunk->bytes.size() < size_t(chunkSectors) * imageSectorBytes)
            chunk->bytes.resize(size_t(chunkSectors) * imageSectorBytes);
        ssize_t got = ::pread(fd, chunk->bytes.data(), want, off_t(first * imageSectorBytes));
        if (got != ssize_t(want)) {
            chunk->first = ~0ull;
            ssize_t one = ::pread(fd, out, imageSectorBytes, off_t(lba * imageSectorBytes));
            if (one == ssize_t(imageSectorBytes)) return 0;
            return one < 0 && errno != EIO ? biosStatusTimeout : biosStatusBadCrc;
        }
        chunk->first = first;
        chunk->sectors = sectors;
    }
    chunk->lastUse = ++clock_;
    last_ = chunk;
    std::memcpy(out, chunk->bytes.data() + (lba - first) * imageSectorBytes, imageSectorBytes);
    return 0;
}

}  // namespace pc
