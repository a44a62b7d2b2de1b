// The walk over a record's attributes. Each failed check ends the walk
// with the record damaged; nothing past a header that does not fit is
// read.
#include "fs/attribute.h"

namespace ntfs {

// A bytes-in-use count larger than the record's buffer, or a first attribute that starts inside
// the record header, leaves the walk already done, so next() answers false at once.
AttributeIterator::AttributeIterator(const MftRecord& record)
    : offset(record.firstAttribute()), done(false), result(Outcome::ok) {
    uint32_t bytesInUse = record.bytesInUse();
    if (bytesInUse > record.bytes().size() || offset < recordHeader::attributesFrom) {
        result = Outcome::attributesOutside;
        done = true;
        return;
    }
    inUse = record.bytes().sub(0, bytesInUse);
}

bool AttributeIterator::next(Attribute& a) {
    namespace at = attributeHeader;
    if (done) return false;
    // Set before the checks, so every early return ends the walk for good; only a fully checked
    // attribute clears it again at the bottom.
    done = true;
    // Reaching the end of the bytes in use without an end marker is no damage: the outcome stays
    // ok.
    if (offset >= inUse.size()) return false;
    // The end marker may be the last four bytes, so the type is read before a whole common header
    // is required.
    if (!inUse.has(offset, 4)) {
        result = Outcome::attributeCut;
        return false;
    }
    a.type = inUse.le32(offset + at::type);
    if (a.type == typeEnd) return false;
    if (!inUse.has(offset, at::commonSize)) {
        result = Outcome::attributeCut;
        return false;
    }
    uint32_t length = inUse.le32(offset + at::length);
    // The subtraction cannot wrap, as offset is below the size here: at offset 0x38 with 0x100
    // bytes in use, length may be at most 0xC8. The lower bound keeps the walk moving forward.
    if (length < at::commonSize || length > inUse.size() - offset) {
        result = Outcome::attributeLength;
        return false;
    }
    const ByteView h = inUse.sub(offset, length);
    a.bytes = h;
    a.nonResident = h.u8(at::nonResident) != 0;
    a.nameLength = h.u8(at::nameLength);
    if (a.nameLength && !h.has(h.le16(at::nameOffset), 2u * a.nameLength)) {
        result = Outcome::attributeNameOutside;
        return false;
    }
    a.flags = h.le16(at::flags);
    a.identifier = h.le16(at::identifier);
    // Both forms' fields are cleared, so an Attribute passed in again keeps nothing from the one
    // before.
    a.value = ByteView();
    a.runs = ByteView();
    a.firstVcn = a.dataSize = a.initializedSize = 0;
    a.compressionUnit = 0;
    if (a.nonResident) {
        if (length < at::nonResidentSize) {
            result = Outcome::nonResidentHeaderCut;
            return false;
        }
        uint16_t runsOffset = h.le16(at::runsOffset);
        if (runsOffset > length) {
            result = Outcome::runsOutside;
            return false;
        }
        a.firstVcn = h.le64(at::firstVcn);
        a.dataSize = h.le64(at::dataSize);
        a.initializedSize = h.le64(at::initializedSize);
        a.compressionUnit = h.u8(at::compressionUnit);
        a.runs = h.sub(runsOffset, length - runsOffset);
    } else {
        uint32_t valueLength = h.le32(at::valueLength);
        uint16_t valueOffset = h.le16(at::valueOffset);
        if (!h.has(valueOffset, valueLength)) {
            result = Outcome::valueOutside;
            return false;
        }
        a.value = h.sub(valueOffset, valueLength);
    }
    offset += length;
    done = false;
    return true;
}

}  // namespace ntfs
