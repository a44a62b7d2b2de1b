// A folder's own index of names on the disk ($I30: $INDEX_ROOT, and for a
// larger folder the blocks of $INDEX_ALLOCATION its $BITMAP marks in use):
// which records it names and under what names. Not the program's index of
// the first MFT pass (folder_index.cpp); the names here let an entry whose
// record cannot be read be counted and named instead of vanishing.
#pragma once

#include <cstddef>
#include <cstdint>

#include "fs/ntfs_outcome.h"

class NtfsVolume;

namespace ntfs {

constexpr uint32_t typeIndexRoot = 0x90;
constexpr uint32_t typeIndexAllocation = 0xA0;
constexpr uint32_t typeBitmap = 0xB0;

// Where the fields of an $INDEX_ROOT value lie.
namespace indexRoot {
constexpr size_t indexedType = 0x00;  // the attribute the keys are: $FILE_NAME for $I30
constexpr size_t blockSize = 0x08;    // bytes of each block of $INDEX_ALLOCATION
constexpr size_t node = 0x10;         // the root's node header, then its entries
}  // namespace indexRoot

// Where the fields of an index block lie: its signature and fix-up fields
// where an MFT record has them (recordHeader), then its node header.
namespace indexBlock {
constexpr size_t signature = 0x00;  // "INDX"
constexpr size_t node = 0x18;
}  // namespace indexBlock

// A node header; its offsets count from the header itself.
namespace indexNode {
constexpr size_t firstEntry = 0x00;  // 32-bit
constexpr size_t bytesInUse = 0x04;  // 32-bit: the entries end there, and what follows is slack
constexpr size_t size = 0x10;
}  // namespace indexNode

// Where the fields of an index entry lie.
namespace indexEntry {
constexpr size_t reference = 0x00;      // the named record: its number in 48 bits, then the sequence
constexpr size_t referenceHigh = 0x04;  // the number's top 16 bits
constexpr size_t sequence = 0x06;
constexpr size_t length = 0x08;     // 16-bit, of the whole entry
constexpr size_t keyLength = 0x0A;  // 16-bit: the $FILE_NAME value
constexpr size_t flags = 0x0C;      // 16-bit: entryHasSubNode, entryIsLast
constexpr size_t key = 0x10;
// An entry with a sub-node ends with the sub-node's VCN.
constexpr size_t subNodeVcnSize = 8;
}  // namespace indexEntry

constexpr uint16_t entryHasSubNode = 0x0001;
// The entry that ends a node names nothing; what follows it is slack,
// where deleted names linger.
constexpr uint16_t entryIsLast = 0x0002;

// In a $FILE_NAME's file flags: the name is a folder's.
constexpr uint32_t fileNameIsFolder = 0x10000000u;

// Windows and mkntfs make blocks of 4 KiB. A block is read whole into the
// heap, so a larger claim is taken for damage past this.
constexpr uint32_t maxIndexBlockSize = 0x10000;

// One entry of a folder's index: its file reference and its key, a copy of
// the named record's $FILE_NAME.
struct IndexName {
    uint32_t record;    // the reference's record number (its top 16 bits are 0)
    uint16_t sequence;  // the record's sequence number when the name was made
    uint32_t parent;    // the key's folder reference, the same way
    uint16_t parentSequence;
    uint32_t fileFlags;  // the DOS attributes in the low byte, fileNameIsFolder
    uint8_t nameSpace;   // nameSpacePosix ... nameSpaceWin32AndDos (record_names.h)
    bool folder;         // fileNameIsFolder is set
    uint8_t length;      // UTF-16 code units
    uint8_t units[2 * 255];  // the name as stored, UTF-16LE: the form convertName takes
};

// What a walk met besides the names it handed on.
struct IndexTally {
    uint32_t names;        // handed to the sink
    uint32_t blocks;       // in the allocation: its size over the block size
    uint32_t blocksInUse;  // that the bitmap marks in use
    uint32_t blocksRead;   // of those, read and checked, their node walked
    // Every piece refused on the way, and the check that refused the
    // first: an attribute of the index, a block, a node, an entry. The
    // walk goes on past each with what is left.
    uint32_t damaged;
    Outcome firstDamage;
    bool stopped;  // the sink asked to stop
};

// Answers true to go on, false to end the walk there.
using IndexNameSink = bool (*)(void* context, const IndexName& name);

// Hands every entry of the $I30 index of record `folder` to `sink`: the
// root's entries, then those of each block in use, block by block in
// their order on the disk (not in the tree's order). The entry that ends
// a node and the slack after it are never handed on.
//
// ok once the index was walked, however much of it was damaged (`tally`
// says what was skipped); otherwise the reason there was nothing to walk:
// the record did not read (fetchRecord's outcome), is an extension
// record, holds no $I30 root, its attributes or its root are damaged.
//
// Reads the folder's record and the extension records its attribute list
// names through fetchRecord: recordBuffer holds the last of them
// afterwards, so call this between record reads, never while a record in
// recordBuffer is still needed. sectorBuffer holds the last sector read.
// Nothing else of the volume changes: its open file, its run lists, its
// tables and currentItem stay as they were. The index's attributes are
// copied before the first name is handed on, so the sink may read
// records and sectors itself.
Outcome walkI30Index(NtfsVolume& volume, uint32_t folder, IndexNameSink sink, void* context, IndexTally& tally);

}  // namespace ntfs
