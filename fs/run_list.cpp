#include "fs/run_list.h"

#include "ui/memory.h"

RunList::~RunList() {
    Run* run = first;
    while (run) {
        Run* next = run->next;
        deleteObject(run);
        run = next;
    }
}

void RunList::append(uint32_t firstSector, uint32_t sectorCount) {
    Run* run = newObject<Run>();
    checkAlloc(run);
    run->firstSector = firstSector;
    run->sectorCount = sectorCount;
    run->next = nullptr;
    if (last) last->next = run; else first = run;
    last = run;
}

const Run* RunList::runAt(uint32_t index, uint32_t& runStart, uint32_t& previousStart) const {
    if (!first) return nullptr;
    uint32_t previous = 0;
    uint32_t runIndex = 0;
    const Run* run = first;
    if (hintRun && index >= hintIndex) {
        run = hintRun;
        runIndex = hintIndex;
        previous = hintPrevious;
    }
    index -= runIndex;
    while (run->sectorCount <= index) {
        index -= run->sectorCount;
        runIndex += run->sectorCount;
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

uint32_t RunList::mapSector(uint32_t index) const {
    uint32_t runStart = 0;
    uint32_t previousStart = 0;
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
