// $ATTRIBUTE_LIST: where a file's attributes lie when one record cannot
// hold them. Its bytes are loaded whole (resident, or from its runs), and
// its entries are walked within them.
#pragma once

#include <cstddef>
#include <cstdint>

#include "disk/sector_source.h"
#include "fs/attribute.h"

namespace ntfs {

// Where the fields of a list entry lie.
namespace listEntry {
constexpr size_t type = 0x00;
constexpr size_t length = 0x04;  // 16-bit, of the whole entry
constexpr size_t nameLength = 0x06;
constexpr size_t firstVcn = 0x08;
constexpr size_t record = 0x10;  // the holding record's reference; the number's low 32 bits
constexpr size_t identifier = 0x18;
constexpr size_t minimumSize = 0x1A;
}  // namespace listEntry

// Lists are read into one buffer whose size is a 16-bit byte count.
constexpr uint32_t maxListSectors = 127;

// The bytes of an $ATTRIBUTE_LIST in `list` (freed with deleteArray) and
// their count; `list` stays null unless the answer is ok.
Outcome loadAttributeList(SectorSource* source, const Attribute& attribute, uint32_t clusterSectors, uint8_t*& list,
                          uint16_t& length);

// One entry of an attribute list, bounded by the list.
struct ListEntry {
    uint32_t type;
    uint8_t nameLength;
    uint64_t firstVcn;
    uint32_t record;
    uint16_t identifier;
};
// What the step to the next entry found: an entry (in `entry`, and
// `offset` moved past it), the end of the list's bytes, or bytes that hold
// no whole entry, which is damage: the pieces they would name are lost.
enum class ListStep : uint8_t { entry, end, cut };
ListStep nextListEntry(ByteView list, uint16_t& offset, ListEntry& entry);
// The same for a walk over the list: true with an entry; false at the end,
// with `damage` set to listEntryCut when the end was a cut entry.
bool nextListEntry(ByteView list, uint16_t& offset, ListEntry& entry, Outcome& damage);

}  // namespace ntfs
