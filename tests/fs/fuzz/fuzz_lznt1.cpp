// The input is three bytes that choose the output buffer's size and the
// wanted count, then an LZNT1 stream. Both buffers are exactly their
// size, so the sanitizers catch any access outside them; and the decode
// must agree with a plain byte-at-a-time decoder written from the same
// rules, which answers the same way and, on success, makes the same
// bytes.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "fs/lznt1.h"

namespace {

// One byte at a time, every rule checked where it applies.
class SlowDecoder {
public:
    // A wanted count that fits the buffer lets the decode stop with success once that many bytes
    // are made. A larger one makes the buffer's end a hard limit, and output past it a failure.
    SlowDecoder(uint8_t* output, uint32_t outputSize, uint32_t wanted)
        : out(output), bounded(wanted <= outputSize), end(bounded ? wanted : outputSize) {}

    bool decode(const uint8_t* in, uint32_t inSize) {
        uint32_t at = 0;
        uint32_t produced = 0;
        for (uint32_t chunk = 0;; chunk += 4096) {
            // A wanted count of 0 succeeds here before any input is read.
            if (bounded && chunk >= end) return finish(produced);
            // Fewer than two bytes left is a valid end only after a first chunk.
            if (inSize - at < 2) return chunk != 0 && finish(produced);
            uint32_t header = in[at] | uint32_t(in[at + 1]) << 8;
            at += 2;
            if (header == 0) return finish(produced);
            uint32_t size = (header & 0xFFF) + 1;
            // Only a decode with wanted above outputSize can get here with chunk at end or beyond,
            // and a further chunk then has no room.
            if (size > inSize - at || chunk >= end) return false;
            while (produced < chunk) out[produced++] = 0;
            start = chunk;
            pos = 0;
            Put how = (header & 0x8000) ? compressed(in + at, size) : stored(in + at, size);
            if (how == Put::fail) return false;
            // A chunk may make fewer than 4096 bytes; if another follows, the zero fill above
            // closes the gap.
            produced = start + pos;
            if (how == Put::full) return finish(produced);
            at += size;
        }
    }

private:
    enum class Put { ok, full, fail };

    Put put(uint8_t byte) {
        if (pos >= 4096 || start + pos >= end) return Put::fail;
        out[start + pos++] = byte;
        return bounded && start + pos == end ? Put::full : Put::ok;
    }
    Put stored(const uint8_t* data, uint32_t size) {
        for (uint32_t k = 0; k < size; ++k) {
            Put p = put(data[k]);
            if (p != Put::ok) return p;
        }
        return Put::ok;
    }
    Put compressed(const uint8_t* data, uint32_t size) {
        uint32_t k = 0;
        while (k < size) {
            uint8_t flags = data[k++];
            for (int bit = 0; bit < 8 && k < size; ++bit) {
                Put p;
                if (!((flags >> bit) & 1)) {
                    p = put(data[k++]);
                } else {
                    if (size - k < 2) return Put::fail;
                    uint32_t token = data[k] | uint32_t(data[k + 1]) << 8;
                    k += 2;
                    if (pos == 0) return Put::fail;
                    // A pos of 0 would wrap here, hence the check before. The split of the token
                    // moves with pos: up to 16 it leaves 12 length bits, 17 gives shift 11 and
                    // mask 0x7FF, 4095 gives shift 4 and mask 0xF.
                    uint32_t x = pos - 1, shift = 12, mask = 0xFFF;
                    while (x >= 16) {
                        --shift;
                        mask >>= 1;
                        x >>= 1;
                    }
                    uint32_t displacement = (token >> shift) + 1;
                    uint32_t length = (token & mask) + 3;
                    // The whole length is checked before a byte is copied, so a token that
                    // overruns its chunk fails even if the wanted bytes would end inside it.
                    if (displacement > pos || pos + length > 4096) return Put::fail;
                    p = Put::ok;
                    // The source may overlap the bytes being made: at pos 1, token 0x0002 has
                    // displacement 1 and length 5 and repeats the first byte five times.
                    for (uint32_t n = 0; n < length && p == Put::ok; ++n) p = put(out[start + pos - displacement]);
                }
                if (p != Put::ok) return p;
            }
        }
        return Put::ok;
    }
    bool finish(uint32_t produced) {
        while (produced < end) out[produced++] = 0;
        return true;
    }

    uint8_t* out;
    bool bounded;
    uint32_t end;
    uint32_t start = 0;
    uint32_t pos = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3) return 0;
    uint32_t outputSize = 1 + (uint32_t(data[0]) | uint32_t(data[1]) << 8 | uint32_t(data[2] & 1) << 16) % 70000;
    // Modes below 64 want the whole buffer, 64 to 95 from none to 31/32 of it, and 96 to 127 from
    // 1 to 31001 bytes more than it holds.
    uint32_t mode = data[2] >> 1;
    uint32_t wanted = outputSize;
    if (mode >= 96) wanted = outputSize + 1 + (mode - 96) * 1000;
    else if (mode >= 64) wanted = uint32_t(uint64_t(outputSize) * (mode - 64) / 32);
    std::vector<uint8_t> input(data + 3, data + size);
    // Both buffers start with the same nonzero filler, so a zero that only one decoder writes
    // shows as a difference.
    std::vector<uint8_t> fast(outputSize, 0xA5);
    std::vector<uint8_t> slow(outputSize, 0xA5);
    uint16_t got = decompressLznt1(fast.data(), outputSize, input.empty() ? nullptr : input.data(),
                                   uint32_t(input.size()), wanted) == Lznt1Outcome::ok;
    bool expected = SlowDecoder(slow.data(), outputSize, wanted).decode(input.data(), uint32_t(input.size()));
    if (got != (expected ? 1 : 0)) __builtin_trap();
    // Bytes past the wanted count are not compared.
    uint32_t compared = wanted < outputSize ? wanted : outputSize;
    if (got && std::memcmp(fast.data(), slow.data(), compared) != 0) __builtin_trap();
    return 0;
}
