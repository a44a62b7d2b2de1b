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

uint32_t RunList::mapSector(uint32_t index) const {
    if (!first) return noSector;
    uint32_t previousStart = 0;
    uint32_t runIndex = 0;
    const Run* run = first;
    if (hintRun && index >= hintIndex) {
        run = hintRun;
        runIndex = hintIndex;
        previousStart = hintPrevious;
    }
    index -= runIndex;
    while (run->sectorCount <= index) {
        index -= run->sectorCount;
        runIndex += run->sectorCount;
        previousStart = run->firstSector;
        run = run->next;
        if (!run) return noSector;
    }
    hintRun = run;
    hintIndex = runIndex;
    hintPrevious = previousStart;
    if (run->firstSector == previousStart) return 0;
    return run->firstSector + index;
}

RunList* newRunList() {
    RunList* list = newObject<RunList>();
    checkAlloc(list);
    return list;
}
