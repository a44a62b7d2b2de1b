// LZNT1, the compression NTFS uses for compressed files: a stream of
// chunks that each decode to at most 4096 bytes.
#pragma once

#include <cstdint>

// Which check refused a stream, or ok.
enum class Lznt1Outcome : uint8_t {
    ok,
    noChunk,                // no chunk header at all: an empty stream is no stream
    chunkCut,               // a chunk's data runs past the end of the input
    referenceCut,           // a back-reference's two bytes cut by the chunk's end
    referenceBeforeStart,   // a back-reference at, or reaching back before, the chunk's start
    chunkTooLong,           // a chunk that makes more than 4096 bytes
    outputFull,             // a chunk, or a chunk's bytes, past the output buffer
};

// The value's name as the enum spells it.
const char* outcomeName(Lznt1Outcome outcome);

// Decodes `input` (inputSize bytes) into `output` until `wanted` bytes are
// produced or the stream ends; ok on success, else the check the stream
// failed. Nothing outside either buffer is read or written, whatever
// the input holds: a stream that would need more room than outputSize is
// malformed. On success the first `wanted` bytes (as far as outputSize
// goes) are the data: what the stream does not reach reads as zeros, as
// NTFS reads the end of a unit; nothing past them is touched.
Lznt1Outcome decompressLznt1(uint8_t* output, uint32_t outputSize, const uint8_t* input,
                             uint32_t inputSize, uint32_t wanted);
