// Run lists in memory, and the decoding of NTFS run lists into them with
// every field checked against the bytes that hold it.
#include "fs/run_list.h"

#include "base/memory.h"
#include "disk/sector_source.h"

RunList::~RunList() {
    Run* run = first;
    while (run) {
        Run* next = run->next;
        deleteObject(run);
        run = next;
    }
}

void RunList::append(uint64_t firstSector, uint64_t sectorCount) {
    Run* run = newObject<Run>();
    checkAlloc(run);
    run->firstSector = firstSector;
    run->sectorCount = sectorCount;
    run->next = nullptr;
    if (last) last->next = run; else first = run;
    last = run;
}

const Run* RunList::runAt(uint32_t index, uint32_t& runStart, uint64_t& previousStart) const {
    if (!first) return nullptr;
    uint64_t previous = 0;
    uint32_t runIndex = 0;
    const Run* run = first;
    if (hintRun && index >= hintIndex) {
        run = hintRun;
        runIndex = hintIndex;
        previous = hintPrevious;
    }
    index -= runIndex;
    // Only runs shorter than the index left are passed, so the stream
    // position stays 32-bit.
    while (run->sectorCount <= index) {
        index -= uint32_t(run->sectorCount);
        runIndex += uint32_t(run->sectorCount);
        previous = run->firstSector;
        run = run->next;
        if (!run) return nullptr;
    }
    hintRun = run;
    hintIndex = runIndex;
    hintPrevious = previous;
    runStart = runIndex;
    previousStart = previous;
    return run;
}

uint64_t RunList::mapSector(uint32_t index) const {
    uint32_t runStart = 0;
    uint64_t previousStart = 0;
    const Run* run = runAt(index, runStart, previousStart);
    if (!run) return noSector;
    if (run->firstSector == previousStart) return 0;
    return run->firstSector + (index - runStart);
}

RunList* newRunList() {
    RunList* list = newObject<RunList>();
    checkAlloc(list);
    return list;
}

namespace ntfs {

Outcome decodeRuns(ByteView runs, uint32_t clusterSectors, RunSink sink, void* context) {
    int64_t cluster = 0;
    size_t p = 0;
    while (p < runs.size()) {
        uint8_t header = runs.u8(p);
        if (header == 0) return Outcome::ok;
        uint8_t lengthBytes = header & runLengthBytes;
        uint8_t offsetBytes = header >> runOffsetShift;
        if (lengthBytes == 0 || lengthBytes > maxRunFieldBytes || offsetBytes > maxRunFieldBytes)
            return Outcome::runFieldTooWide;
        if (!runs.has(p + 1, size_t(lengthBytes) + offsetBytes)) return Outcome::runCut;
        uint64_t clusters = runs.leN(p + 1, lengthBytes);
        // The offset is a signed step from the run before; a sparse run
        // has none.
        int64_t step = 0;
        if (offsetBytes) {
            uint64_t raw = runs.leN(p + 1 + lengthBytes, offsetBytes);
            uint64_t sign = uint64_t(1) << (8 * offsetBytes - 1);
            step = (raw & sign) ? int64_t(raw) - int64_t(sign << 1) : int64_t(raw);
        }
        cluster += step;
        if (cluster < 0) return Outcome::runBeforeVolume;
        // Checked before the multiplications, which could otherwise wrap
        // onto sectors of the volume that hold something else.
        if (clusterSectors == 0 || uint64_t(cluster) >= sectorReach / clusterSectors ||
            clusters >= sectorReach / clusterSectors)
            return Outcome::runPastReach;
        uint64_t firstSector = uint64_t(cluster) * clusterSectors;
        uint64_t sectorCount = clusters * clusterSectors;
        if (firstSector + sectorCount > sectorReach) return Outcome::runPastReach;
        sink(context, firstSector, sectorCount);
        p += 1u + lengthBytes + offsetBytes;
    }
    return Outcome::ok;
}

namespace {

struct RunAppend {
    RunList* list;
    uint64_t previousFirst;
};

}  // namespace

Outcome appendRuns(ByteView runs, uint32_t clusterSectors, RunList* list) {
    // Each attribute's runs count from cluster 0 again, so a hole that
    // opens an attribute comes out at sector 0, and a hole that follows it
    // there too: neither is where the list's last run starts, which is
    // what marks a hole in the list. Holes are appended in the list's form.
    RunAppend append = {list, 0};
    return decodeRuns(
        runs, clusterSectors,
        [](void* context, uint64_t first, uint64_t count) {
            auto* a = static_cast<RunAppend*>(context);
            bool hole = first == a->previousFirst;
            a->previousFirst = first;
            if (hole) first = a->list->last ? a->list->last->firstSector : 0;
            a->list->append(first, count);
        },
        &append);
}

}  // namespace ntfs
