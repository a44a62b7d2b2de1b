// The attributes of an MFT record: the fields of their headers, and the
// walk over a record's attributes, each header checked against the
// record's bytes in use before anything in it is read.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/byte_view.h"
#include "fs/mft_record.h"
#include "fs/ntfs_outcome.h"

namespace ntfs {

constexpr uint32_t typeAttributeList = 0x20;
constexpr uint32_t typeFileName = 0x30;
constexpr uint32_t typeData = 0x80;
constexpr uint32_t typeReparsePoint = 0xC0;
constexpr uint32_t typeEnd = 0xFFFFFFFFu;  // in the type field: no attribute follows

// Where the header fields of an attribute lie.
namespace attributeHeader {
constexpr size_t type = 0x00;
constexpr size_t length = 0x04;  // of the whole attribute, header included
constexpr size_t nonResident = 0x08;
constexpr size_t nameLength = 0x09;  // UTF-16 code units
constexpr size_t nameOffset = 0x0A;
constexpr size_t flags = 0x0C;  // attributeCompressed
constexpr size_t identifier = 0x0E;
constexpr size_t commonSize = 0x18;  // the fields both forms have; a resident header is no longer
// A resident attribute's value.
constexpr size_t valueLength = 0x10;  // 32-bit
constexpr size_t valueOffset = 0x14;  // 16-bit
// A non-resident attribute's runs and sizes.
constexpr size_t firstVcn = 0x10;
constexpr size_t runsOffset = 0x20;       // 16-bit
constexpr size_t compressionUnit = 0x22;  // clusters per unit as a power of two
constexpr size_t dataSize = 0x30;
constexpr size_t initializedSize = 0x38;
constexpr size_t nonResidentSize = 0x40;
}  // namespace attributeHeader

constexpr uint16_t attributeCompressed = 0x0001;

// A reparse point's value starts with its tag; WOF's marks a file whose
// data Windows keeps elsewhere.
constexpr size_t reparseTag = 0x00;
constexpr uint32_t wofReparseTag = 0x80000017u;

// One attribute of a record, its header already checked against the
// record's bytes in use.
struct Attribute {
    ByteView bytes;  // the whole attribute
    uint32_t type;
    bool nonResident;
    uint8_t nameLength;
    uint16_t flags;
    uint16_t identifier;
    // Resident attributes: the value, inside the attribute.
    ByteView value;
    // Non-resident attributes.
    uint64_t firstVcn;
    uint64_t dataSize;
    uint64_t initializedSize;
    // Clusters per compression unit as a power of two.
    uint8_t compressionUnit;
    ByteView runs;
};

// Walks the attributes of one record. `next` answers true with the next
// attribute, false at the end marker, at the end of the bytes in use or
// at a header that does not fit; outcome() then tells which it was.
class AttributeIterator {
public:
    explicit AttributeIterator(const MftRecord& record);
    bool next(Attribute& attribute);
    Outcome outcome() const { return result; }
    bool damaged() const { return result != Outcome::ok; }

private:
    ByteView inUse;  // the record's bytes in use
    uint32_t offset;
    bool done;
    Outcome result;
};

}  // namespace ntfs
