// The sectors of one stream (a file's data, the MFT itself) laid onto the
// volume, run by run in stream order.
#pragma once

#include <cstdint>

struct Run {
    uint32_t firstSector;
    uint32_t sectorCount;
    Run* next;
};

// A run that starts where the run before it started is a hole and reads
// as zeros; a first run counts the sector before it as 0, so a first run
// at sector 0 is a hole too. Sparse NTFS runs carry no offset and come out
// of the run decoder in exactly that shape.
class RunList {
public:
    static constexpr uint32_t noSector = 0xFFFFFFFFu;

    RunList() = default;
    ~RunList();
    RunList(const RunList&) = delete;
    RunList& operator=(const RunList&) = delete;

    void append(uint32_t firstSector, uint32_t sectorCount);
    // The volume sector of stream sector `index`; 0 inside a hole; noSector
    // at or past the end of the list.
    uint32_t mapSector(uint32_t index) const;
    // The run holding stream sector `index`, with the stream sector it
    // starts at and the first sector of the run before it (0 for the
    // first run), which tells whether it is a hole; null at or past the
    // end of the list. Walks in stream order cost nothing extra.
    const Run* runAt(uint32_t index, uint32_t& runStart, uint32_t& previousStart) const;

    Run* first = nullptr;
    Run* last = nullptr;

private:
    // Where the last lookup ended: a walk over the stream in order (the
    // MFT read record by record) then starts there instead of at the
    // first run. The stream sector the run starts at, and the first
    // sector of the run before it.
    mutable const Run* hintRun = nullptr;
    mutable uint32_t hintIndex = 0;
    mutable uint32_t hintPrevious = 0;
};

// Created and appended through checkAlloc like every allocation.
RunList* newRunList();
