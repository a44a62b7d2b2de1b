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

void RunList::append(uint64_t firstSector, uint64_t sectorCount) { appendRun(firstSector, sectorCount, false); }

void RunList::appendHole(uint64_t sectorCount) { appendRun(0, sectorCount, true); }

void RunList::appendRun(uint64_t firstSector, uint64_t sectorCount, bool hole) {
    Run* run = newObject<Run>();
    checkAlloc(run);
    run->firstSector = firstSector;
    run->sectorCount = sectorCount;
    run->hole = hole;
    run->next = nullptr;
    if (last) last->next = run; else first = run;
    last = run;
}

const Run* RunList::runAt(uint32_t index, uint32_t& runStart) const {
    if (!first) return nullptr;
    uint32_t runIndex = 0;
    const Run* run = first;
    if (hintRun && index >= hintIndex) {
        run = hintRun;
        runIndex = hintIndex;
    }
    index -= runIndex;
    // Only runs shorter than the index left are passed, so the stream
    // position stays 32-bit.
    while (run->sectorCount <= index) {
        index -= uint32_t(run->sectorCount);
        runIndex += uint32_t(run->sectorCount);
        run = run->next;
        if (!run) return nullptr;
    }
    hintRun = run;
    hintIndex = runIndex;
    runStart = runIndex;
    return run;
}

uint64_t RunList::mapSector(uint32_t index) const {
    uint32_t runStart = 0;
    const Run* run = runAt(index, runStart);
    if (!run) return noSector;
    if (run->hole) return holeSector;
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
        // A sparse run leaves the cluster where it was: the next offset
        // still steps from the last run with data.
        if (offsetBytes == 0) sink(context, 0, sectorCount, true);
        else sink(context, firstSector, sectorCount, false);
        p += 1u + lengthBytes + offsetBytes;
    }
    return Outcome::ok;
}

Outcome appendRuns(ByteView runs, uint32_t clusterSectors, RunList* list) {
    return decodeRuns(
        runs, clusterSectors,
        [](void* context, uint64_t first, uint64_t count, bool hole) {
            auto* into = static_cast<RunList*>(context);
            if (hole) into->appendHole(count);
            else into->append(first, count);
        },
        list);
}

}  // namespace ntfs
