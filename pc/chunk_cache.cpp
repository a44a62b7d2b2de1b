#include "pc/chunk_cache.h"

#include <cerrno>
#include <cstring>

#include "pc/disk_status.h"

namespace pc {

namespace {

uint32_t sectorsFrom(uint64_t first, uint64_t totalSectors, uint32_t chunkSectors) {
    uint64_t left = totalSectors - first;
    return left < chunkSectors ? uint32_t(left) : chunkSectors;
}

}  // namespace

ChunkCache::ChunkCache() : chunks_(cachedChunks) {}

void ChunkCache::clear() {
    ahead_.cancel();
    for (Chunk& c : chunks_) {
        c.first = ~0ull;
        c.lastUse = 0;
        std::vector<uint8_t>().swap(c.bytes);
    }
    last_ = nullptr;
    clock_ = 0;
}

void ChunkCache::dropPast(uint64_t first, uint64_t got) {
    uint64_t end = first * imageSectorBytes + got;
    for (Chunk& c : chunks_) {
        if (c.first != ~0ull && (c.first + c.sectors) * imageSectorBytes > end) c.first = ~0ull;
    }
    last_ = nullptr;
}

bool ChunkCache::load(Chunk& chunk, ImageReader& image, uint64_t first, uint32_t sectors, bool& streamed) {
    size_t want = size_t(sectors) * imageSectorBytes;
    chunk.first = ~0ull;
    // A piece read ahead may have been read before someone cut the file
    // short, and must not outlive the cut.
    streamed = ahead_.take(&image, first * imageSectorBytes, want, chunk.bytes) &&
               image.reaches(first * imageSectorBytes + want);
    if (!streamed) {
        if (chunk.bytes.size() < chunkBytes) chunk.bytes.resize(chunkBytes);
        ssize_t got = image.readAt(first * imageSectorBytes, chunk.bytes.data(), want);
        if (got != ssize_t(want)) {
            if (got >= 0 && image.shortMeansEnd()) dropPast(first, uint64_t(got));
            return false;
        }
    }
    chunk.first = first;
    chunk.sectors = sectors;
    return true;
}

uint8_t ChunkCache::read(ImageReader& image, uint64_t totalSectors, uint64_t lba, uint8_t* out) {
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
        // The chunk right after the last one: a walk in sector order,
        // whose next chunk is read ahead while this one is used.
        bool walking = last_ && first == last_->first + chunkSectors;
        // A walk takes the place of the chunk it leaves, so that a pass
        // over a whole MFT neither pushes out what the other chunks hold
        // nor moves its bytes through more buffers than it reads ahead.
        chunk = walking ? last_ : oldest;
        bool streamed = false;
        if (!load(*chunk, image, first, sectorsFrom(first, totalSectors, chunkSectors), streamed)) {
            ssize_t one = image.readAt(lba * imageSectorBytes, out, imageSectorBytes);
            if (one == ssize_t(imageSectorBytes)) return 0;
            return one < 0 && errno != EIO ? biosStatusTimeout : biosStatusBadCrc;
        }
        // A piece the walk came to before it was read leaves the stream
        // going on after it.
        uint64_t next = (first + chunkSectors) * imageSectorBytes;
        if (walking && !streamed && !ahead_.follows(&image, next))
            ahead_.start(&image, next, chunkBytes, totalSectors * imageSectorBytes);
    }
    chunk->lastUse = ++clock_;
    last_ = chunk;
    // memmove, not memcpy: the compiler expands a memcpy of a known 512
    // bytes into a string instruction that costs about twice the
    // library's copy, for every sector read from a chunk at hand.
    std::memmove(out, chunk->bytes.data() + (lba - first) * imageSectorBytes, imageSectorBytes);
    return 0;
}

}  // namespace pc
