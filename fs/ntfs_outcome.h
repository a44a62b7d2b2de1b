// What one step of reading NTFS structures found. A failed read stops the
// pass that asked for it; every other answer but ok names the check that
// refused the bytes, which were read but are damaged, or (the last two)
// sound but no entry of their own. The public volume operations still
// answer 0 or 1: they map the outcome at their edge.
#pragma once

#include <cstdint>

namespace ntfs {

enum class Outcome : uint8_t {
    ok,
    readFailed,  // a sector could not be read

    // The boot sector.
    noBootSignature,      // sector 0 did not read or ends without 55h AAh
    notNtfsBootFields,    // the fields NTFS keeps zero, or a media byte but F8h
    clusterSizeUnusable,  // sectors per cluster 0, or an exponent above 12
    volumeTooLarge,       // more sectors than any disk has (2^48)
    mftOutOfReach,        // the MFT's first sectors lie past any disk's end
    recordSizeUnusable,   // record 0 gives a size below a sector or above the buffer

    // An MFT record's header.
    recordOutOfReach,      // its sectors lie past 32 bits or past the MFT's runs
    fixupCountTooLarge,    // more update sequence words than the record has strides of 512 bytes, and one
    fixupCountTooSmall,    // fewer: strides the words do not check
    fixupArrayOutside,     // the update sequence array runs past the record
    fixupStridesOutside,   // the words repair sectors past the record
    tornSector,            // a sector's tail is not the update sequence number
    badSignature,          // no "FILE"
    attributesOutside,     // bytes in use past the record, or attributes inside the header

    // An attribute header.
    attributeCut,           // too few bytes in use left for a header
    attributeLength,        // shorter than a header or past the bytes in use
    attributeNameOutside,   // the name runs past the attribute
    nonResidentHeaderCut,   // a non-resident header shorter than its fields
    runsOutside,            // the run list starts past the attribute
    valueOutside,           // a resident value runs past the attribute

    // A run list.
    runFieldTooWide,  // a length field of 0 or more than 4 bytes, an offset field of more than 4
    runCut,           // a run cut off by the end of the list's bytes
    runBeforeVolume,  // an offset that steps before cluster 0
    runPastReach,     // sectors past any disk's end (2^48)

    // An attribute list.
    listTooLarge,  // more than its 16-bit byte count holds
    listEntryCut,  // bytes left that hold no whole entry: shorter than its fields or running past the list

    // A $FILE_NAME value.
    fileNameCut,  // shorter than its fixed fields, or its name runs past the value

    // A folder's index of names ($I30).
    noFolderIndex,            // the record has no $INDEX_ROOT named $I30
    indexRootUnusable,        // not resident, shorter than its headers, or an index of something else
    indexAllocationUnusable,  // resident, or pieces that do not follow one another
    listedPieceMissing,       // the extension record the attribute list names does not hold the piece (any more)
    indexBlockSizeUnusable,   // not a power of two from 512 bytes to 64 KiB
    indexBitmapShort,         // fewer bits than the allocation has blocks, or no $BITMAP at all
    indexBlockUnmapped,       // a block in use that lies in a hole or past the allocation's runs
    noIndexSignature,         // a block in use without "INDX"
    indexNodeOutside,         // a node's entries start inside its header, or its bytes in use run past it
    indexEntryOutside,        // an entry shorter than its header or running past its node's bytes in use
    subNodeOutside,           // a sub-node VCN that names no block of the allocation

    // Sound records that give no entry of their own.
    extensionRecord,  // a piece of another record
    unnamed,          // no long and short name in the folder asked for
};

// The value's name as the enum spells it ("runCut").
const char* outcomeName(Outcome outcome);

// 1 for ok, 0 for everything else: the answer of the public operations.
inline uint16_t passed(Outcome outcome) { return outcome == Outcome::ok ? 1 : 0; }

}  // namespace ntfs
