// What one step of reading the disks' own structures found: a BIOS that
// answered, a partition table, an extended chain, a GPT header and its
// entries, a boot sector. A failed read stops the step that asked for it;
// every other answer but ok names the check that refused the bytes. The
// public scan operations still answer 0 or 1 or leave a table empty: they
// map the outcome at their edge, and keep it in a report for tests.
#pragma once

#include <cstdint>

enum class DiskOutcome : uint8_t {
    ok,
    readFailed,  // a sector could not be read

    // The extensions of interrupt 13h, at detection.
    noExtensions,         // function 41h refused, or answered without AA55h
    parametersRefused,    // function 48h failed
    parametersSize,       // function 48h filled other than 26 bytes
    sectorSizeUnusable,   // sectors of other than 512 bytes
    diskOutOfReach,       // 2^48 sectors or more
    // Function 08h, when the extensions are not used.
    noGeometry,  // zero sectors per track: no drive

    // A master or extended boot record.
    noTableSignature,  // no 55h AAh at its end

    // An extended chain.
    chainLoops,    // a link back to a record already read
    chainTooLong,  // 255 records read without an end

    // A GPT header.
    noGptSignature,      // no "EFI PART"
    headerSizeUnusable,  // below 92 bytes or above a sector
    headerCrcMismatch,
    headerElsewhere,      // it says it lies at another sector than it was read from
    entrySizeUnusable,    // not 128 bytes times a power of two
    entryArrayTooLarge,   // more than 1 MiB of entries
    entryArrayOutOfReach, // at sector 0, or past the sectors any disk has
    // A GPT entry array.
    entryArrayCrcMismatch,

    // A boot sector, when a GPT partition's type does not say what it holds.
    noBootSignature,     // no 55h AAh at its end
    notFatParameters,    // neither "NTFS" nor the parameter block every FAT has
    fatLayoutUnusable,   // its reserved sectors, FATs and root fill the volume, or FAT32 without a FAT size

    // Not read at all: a GPT candidate the scan did not need.
    notRead,
};

// The value's name as the enum spells it ("chainLoops").
const char* outcomeName(DiskOutcome outcome);

// 1 for ok, 0 for everything else: the answer of the public operations.
inline int passed(DiskOutcome outcome) { return outcome == DiskOutcome::ok ? 1 : 0; }
