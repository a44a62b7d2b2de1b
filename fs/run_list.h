// The sectors of one stream (a file's data, the MFT itself) laid onto the
// volume, run by run in stream order, and the decoding of NTFS run lists
// into them.
#pragma once

#include <cstdint>

#include "base/byte_view.h"
#include "fs/ntfs_outcome.h"

// Volume sectors are 64-bit; a stream's own sectors stay 32-bit (a stream
// read here is below 4 GiB), but a run of a larger one may be longer.
struct Run {
    uint64_t firstSector;  // 0 in a hole, where it names nothing
    uint64_t sectorCount;
    // A hole reads as zeros and has no sectors on the volume. It is marked,
    // not told by its start: a run may lie anywhere, sector 0 ($Boot's
    // data) and the start of the run before it (damage, but data) too.
    bool hole;
    Run* next;
};

class RunList {
public:
    static constexpr uint64_t noSector = ~uint64_t(0);
    // What mapSector answers inside a hole: no sector of any disk (they
    // stay below 2^48), and not 0, which is a sector like any other.
    static constexpr uint64_t holeSector = ~uint64_t(0) - 1;

    RunList() = default;
    ~RunList();
    RunList(const RunList&) = delete;
    RunList& operator=(const RunList&) = delete;

    void append(uint64_t firstSector, uint64_t sectorCount);
    void appendHole(uint64_t sectorCount);
    // The volume sector of stream sector `index`; holeSector inside a
    // hole; noSector at or past the end of the list.
    uint64_t mapSector(uint32_t index) const;
    // The run holding stream sector `index`, with the stream sector it
    // starts at; null at or past the end of the list. Walks in stream
    // order cost nothing extra.
    const Run* runAt(uint32_t index, uint32_t& runStart) const;

    Run* first = nullptr;
    Run* last = nullptr;

private:
    // Where the last lookup ended: a walk over the stream in order (the
    // MFT read record by record) then starts there instead of at the
    // first run. The stream sector the run starts at.
    mutable const Run* hintRun = nullptr;
    mutable uint32_t hintIndex = 0;

    void appendRun(uint64_t firstSector, uint64_t sectorCount, bool hole);
};

// Created and appended through checkAlloc like every allocation.
RunList* newRunList();

namespace ntfs {

// A run starts with a header byte: its low four bits give the bytes of the
// length field that follows, its high four bits those of the offset field
// after that. A header of 0 ends the list.
constexpr uint8_t runLengthBytes = 0x0F;
constexpr uint8_t runOffsetShift = 4;
// Cluster counts and steps of more than 32 bits are taken for damage: the
// volumes read here have fewer clusters than that.
constexpr uint8_t maxRunFieldBytes = 4;

// Decodes a run list into (first sector, sector count) pairs, handing
// each run on only once it has been checked whole. A sparse run (one
// with no offset field) comes with `hole` set and a first sector of 0; a
// run whose offset is an explicit 0 is data where the run before lies.
using RunSink = void (*)(void* context, uint64_t firstSector, uint64_t sectorCount, bool hole);
Outcome decodeRuns(ByteView runs, uint32_t clusterSectors, RunSink sink, void* context);
// Appends the runs of one attribute's piece of a stream to `list`.
Outcome appendRuns(ByteView runs, uint32_t clusterSectors, RunList* list);

}  // namespace ntfs
