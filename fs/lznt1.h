// LZNT1, the compression NTFS uses for compressed files: a stream of
// chunks that each decode to at most 4096 bytes.
#pragma once

#include <cstdint>

// Decodes `input` (inputSize bytes) into `output` until `wanted` bytes are
// produced or the stream ends; 1 on success, 0 when the stream is
// malformed. Nothing outside either buffer is read or written, whatever
// the input holds: a stream that would need more room than outputSize is
// malformed. On success the first `wanted` bytes (as far as outputSize
// goes) are the data: what the stream does not reach reads as zeros, as
// NTFS reads the end of a unit; nothing past them is touched.
uint16_t decompressLznt1(uint8_t* output, uint32_t outputSize, const uint8_t* input,
                         uint32_t inputSize, uint32_t wanted);
