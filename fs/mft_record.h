// One MFT record: the fields of its header, the update-sequence fix-ups and
// the signature that make it trustworthy, and a view that reads it within
// its own size.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "base/byte_view.h"
#include "fs/ntfs_outcome.h"

namespace ntfs {

// Where the header fields of a record lie.
namespace recordHeader {
constexpr size_t signature = 0x00;       // "FILE"
constexpr size_t fixupArray = 0x04;      // 16-bit offset of the update sequence array
constexpr size_t fixupCount = 0x06;      // its words: the number itself, then one per stride
constexpr size_t sequence = 0x10;        // raised each time the record is freed; references carry it
constexpr size_t firstAttribute = 0x14;  // 16-bit
constexpr size_t flags = 0x16;           // recordInUse, recordIsDirectory
constexpr size_t bytesInUse = 0x18;      // 32-bit
constexpr size_t bytesAllocated = 0x1C;  // the record's size; record 0 tells the volume's
constexpr size_t baseRecord = 0x20;      // the base reference: record number in 48 bits, then the sequence
constexpr size_t baseRecordHigh = 0x24;  // the record number's top 16 bits
// The fields above bytes in use; attributes start after them at least.
constexpr size_t attributesFrom = 0x18;
}  // namespace recordHeader

constexpr uint16_t recordInUse = 0x0001;
constexpr uint16_t recordIsDirectory = 0x0002;

// The fix-ups work in strides of 512 bytes whatever the sector size, and
// no record is larger than 4096 bytes: eight strides, and the array holds
// the update sequence number before their words.
constexpr uint32_t fixupStride = 512;
constexpr uint16_t maxFixupStrides = 8;
constexpr uint16_t maxRecordFixupWords = maxFixupStrides + 1;

// Applies the update-sequence fix-ups in `bytes` in place: the header
// fields at recordHeader::fixupArray and fixupCount, which MFT records and
// index blocks share, with at most `maxCount` words in the array and no
// fewer than the sequence number and one for each stride of `bytes`.
Outcome applyFixups(std::span<uint8_t> bytes, uint16_t maxCount);

// Applies the fix-ups of the record in `bytes` in place and checks its
// signature.
Outcome checkRecord(std::span<uint8_t> bytes);

// A record that has passed checkRecord, read within its own size (at
// least one stride, so the header is always there).
class MftRecord {
public:
    explicit MftRecord(std::span<const uint8_t> bytes) : view(bytes) {}
    MftRecord(const uint8_t* start, size_t length) : view(start, length) {}

    const ByteView& bytes() const { return view; }
    uint16_t flags() const { return view.le16(recordHeader::flags); }
    uint16_t sequence() const { return view.le16(recordHeader::sequence); }
    bool isDirectory() const { return (flags() & recordIsDirectory) != 0; }
    bool inUse() const { return (flags() & recordInUse) != 0; }
    uint16_t firstAttribute() const { return view.le16(recordHeader::firstAttribute); }
    uint32_t bytesInUse() const { return view.le32(recordHeader::bytesInUse); }
    uint32_t bytesAllocated() const { return view.le32(recordHeader::bytesAllocated); }
    // A base record's reference is 0; every other record is a piece of one.
    bool isExtension() const { return view.le64(recordHeader::baseRecord) != 0; }
    // Whether this is an extension record of `base` (record numbers are
    // 32-bit here, so the top 16 bits of one that is must be 0).
    bool isPieceOf(uint32_t base) const {
        return view.le32(recordHeader::baseRecord) == base && view.le16(recordHeader::baseRecordHigh) == 0;
    }

private:
    ByteView view;
};

// What reading one record gave: ok, or the check that turned it away; and
// the record's bytes as read, within the volume's record size (to be
// trusted only when ok).
struct RecordRead {
    Outcome outcome = Outcome::readFailed;
    MftRecord record{nullptr, 0};
    bool ok() const { return outcome == Outcome::ok; }
};

}  // namespace ntfs
