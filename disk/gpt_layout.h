// Where the fields of a GPT header and of one entry of its array lie.
#pragma once

#include <cstddef>
#include <cstdint>

namespace gptHeader {
constexpr size_t signature = 0;  // "EFI PART"
constexpr size_t revision = 8;
constexpr size_t headerSize = 12;  // the bytes the CRC covers
constexpr size_t headerCrc = 16;   // taken with its own four bytes as zero
constexpr size_t myLba = 24;       // 64-bit: where this copy lies
constexpr size_t alternateLba = 32;
constexpr size_t firstUsable = 40;
constexpr size_t lastUsable = 48;
constexpr size_t diskGuid = 56;
constexpr size_t entryLba = 72;  // 64-bit
constexpr size_t entryCount = 80;
constexpr size_t entrySize = 84;
constexpr size_t entryArrayCrc = 88;
constexpr uint32_t minSize = 92;  // the fields above
}  // namespace gptHeader

namespace gptEntry {
constexpr size_t typeGuid = 0;  // all zero: the entry is unused
constexpr size_t uniqueGuid = 16;
constexpr size_t firstLba = 32;  // 64-bit, inclusive
constexpr size_t lastLba = 40;   // 64-bit, inclusive
constexpr size_t attributes = 48;
constexpr size_t name = 56;  // 36 UTF-16 units
constexpr uint32_t minSize = 128;  // the fields above; larger entries only pad them
}  // namespace gptEntry
