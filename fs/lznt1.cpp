// LZNT1 as NTFS writes it. A unit's data is a series of chunks, each the
// compressed or the stored form of 4096 bytes of output: a 16-bit header
// (bits 0-11 the chunk's data size minus 1, bit 15 set when compressed),
// then the data. Compressed data is groups of a flag byte and up to eight
// elements, lowest flag bit first: a clear bit a literal byte, a set bit
// a 16-bit back-reference into the output of the same chunk. A header of
// 0 ends the stream, as does the end of the input after a chunk.
#include "fs/lznt1.h"

#include <bit>
#include <cstring>

namespace {

constexpr uint32_t chunkBytes = 4096;

// How many low bits of a back-reference hold its length when the chunk
// has produced `pos` bytes (pos > 0): the displacement above them takes
// just the bits that reach back to the chunk's start, at least 4.
inline uint32_t lengthBits(uint32_t pos) {
    uint32_t reach = uint32_t(std::bit_width(pos - 1));
    return 16 - (reach < 4 ? 4 : reach);
}

// How a chunk ended: its data used up, the wanted bytes all made, or
// refused by a check.
enum class ChunkEnd { done, full, chunkTooLong, outputFull, referenceCut, referenceBeforeStart };

// Where one chunk writes: `room` bytes from its start are in the output
// buffer and still wanted (at most one chunk's worth). `roomIsLast` when
// the wanted bytes end there: reaching it ends the decode. Otherwise
// writing past it (past the buffer or past 4096 bytes) is malformed.
struct ChunkOutput {
    uint8_t* start;
    uint32_t room;
    bool roomIsLast;
    uint32_t pos;

    // The slow path of a write of `count` bytes that reaches the room:
    // how many of them to write, or 0 when the stream is malformed, which
    // edgeFailure then names.
    uint32_t countAtEdge(uint32_t count) const {
        if (pos + count > chunkBytes) return 0;
        if (roomIsLast) return room - pos;
        return pos + count > room ? 0 : count;
    }
    ChunkEnd edgeFailure(uint32_t count) const {
        return pos + count > chunkBytes ? ChunkEnd::chunkTooLong : ChunkEnd::outputFull;
    }
};

ChunkEnd storedChunk(ChunkOutput& out, const uint8_t* data, uint32_t size) {
    uint32_t count = size;
    if (out.pos + count >= out.room) {
        count = out.countAtEdge(size);
        if (count == 0) return out.edgeFailure(size);
    }
    std::memcpy(out.start + out.pos, data, count);
    out.pos += count;
    return out.roomIsLast && out.pos == out.room ? ChunkEnd::full : ChunkEnd::done;
}

ChunkEnd compressedChunk(ChunkOutput& out, const uint8_t* data, uint32_t size) {
    const uint8_t* p = data;
    const uint8_t* end = data + size;
    uint8_t* dst = out.start;
    uint32_t pos = out.pos;
    while (p < end) {
        uint8_t flags = *p++;
        for (int bit = 0; bit < 8 && p < end; ++bit, flags >>= 1) {
            if (!(flags & 1)) {
                if (pos + 1 >= out.room) {
                    out.pos = pos;
                    if (out.countAtEdge(1) == 0) return out.edgeFailure(1);
                    dst[pos++] = *p++;
                    out.pos = pos;
                    if (out.roomIsLast) return ChunkEnd::full;
                    continue;
                }
                dst[pos++] = *p++;
                continue;
            }
            if (end - p < 2) return ChunkEnd::referenceCut;
            uint32_t token = uint32_t(p[0]) | uint32_t(p[1]) << 8;
            p += 2;
            if (pos == 0) return ChunkEnd::referenceBeforeStart;
            uint32_t bits = lengthBits(pos);
            uint32_t displacement = (token >> bits) + 1;
            uint32_t length = (token & ((1u << bits) - 1)) + 3;
            if (displacement > pos) return ChunkEnd::referenceBeforeStart;
            bool last = false;
            if (pos + length >= out.room) {
                out.pos = pos;
                uint32_t count = out.countAtEdge(length);
                if (count == 0) return out.edgeFailure(length);
                last = out.roomIsLast;
                length = count;
            }
            uint8_t* to = dst + pos;
            const uint8_t* from = to - displacement;
            if (displacement >= length) {
                std::memcpy(to, from, length);
            } else if (displacement == 1) {
                std::memset(to, *from, length);
            } else {
                // Overlapping: the copy repeats the bytes it has just made.
                for (uint32_t k = 0; k < length; ++k) to[k] = from[k];
            }
            pos += length;
            if (last) {
                out.pos = pos;
                return ChunkEnd::full;
            }
        }
    }
    out.pos = pos;
    return ChunkEnd::done;
}

Lznt1Outcome refused(ChunkEnd how) {
    switch (how) {
    case ChunkEnd::chunkTooLong: return Lznt1Outcome::chunkTooLong;
    case ChunkEnd::outputFull: return Lznt1Outcome::outputFull;
    case ChunkEnd::referenceCut: return Lznt1Outcome::referenceCut;
    case ChunkEnd::referenceBeforeStart: return Lznt1Outcome::referenceBeforeStart;
    case ChunkEnd::done:
    case ChunkEnd::full: break;
    }
    return Lznt1Outcome::ok;
}

}  // namespace

const char* outcomeName(Lznt1Outcome outcome) {
    switch (outcome) {
    case Lznt1Outcome::ok: return "ok";
    case Lznt1Outcome::noChunk: return "noChunk";
    case Lznt1Outcome::chunkCut: return "chunkCut";
    case Lznt1Outcome::referenceCut: return "referenceCut";
    case Lznt1Outcome::referenceBeforeStart: return "referenceBeforeStart";
    case Lznt1Outcome::chunkTooLong: return "chunkTooLong";
    case Lznt1Outcome::outputFull: return "outputFull";
    }
    return "?";
}

Lznt1Outcome decompressLznt1(uint8_t* output, uint32_t outputSize, const uint8_t* input, uint32_t inputSize,
                             uint32_t wanted) {
    // The decode ends where the wanted bytes end, when the buffer holds
    // them; a stream that goes on past a smaller buffer is malformed.
    bool bounded = wanted <= outputSize;
    uint32_t end = bounded ? wanted : outputSize;
    uint32_t in = 0;
    uint32_t produced = 0;
    uint32_t chunkStart = 0;
    for (;;) {
        if (bounded && chunkStart >= end) break;
        if (inputSize - in < 2) {
            // An empty stream is no stream; after a chunk, a last odd byte
            // is slack.
            if (chunkStart == 0) return Lznt1Outcome::noChunk;
            break;
        }
        uint32_t header = uint32_t(input[in]) | uint32_t(input[in + 1]) << 8;
        in += 2;
        if (header == 0) break;
        uint32_t size = (header & 0x0FFF) + 1;
        if (size > inputSize - in) return Lznt1Outcome::chunkCut;
        if (chunkStart >= end) return Lznt1Outcome::outputFull;
        // A chunk that made less than 4096 bytes is followed by zeros up
        // to the next chunk's place.
        if (produced < chunkStart) std::memset(output + produced, 0, chunkStart - produced);
        uint32_t left = end - chunkStart;
        ChunkOutput out = {output + chunkStart, left < chunkBytes ? left : chunkBytes,
                           bounded && left <= chunkBytes, 0};
        ChunkEnd how = (header & 0x8000) ? compressedChunk(out, input + in, size)
                                         : storedChunk(out, input + in, size);
        if (how != ChunkEnd::done && how != ChunkEnd::full) return refused(how);
        produced = chunkStart + out.pos;
        if (how == ChunkEnd::full) break;
        in += size;
        chunkStart += chunkBytes;
    }
    // What the stream does not reach reads as zeros, as NTFS reads it.
    if (produced < end) std::memset(output + produced, 0, end - produced);
    return Lznt1Outcome::ok;
}
