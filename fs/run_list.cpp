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
    const Run* run = first;
    while (run->sectorCount <= index) {
        index -= run->sectorCount;
        previousStart = run->firstSector;
        run = run->next;
        if (!run) return noSector;
    }
    if (run->firstSector == previousStart) return 0;
    return run->firstSector + index;
}

RunList* newRunList() {
    RunList* list = newObject<RunList>();
    checkAlloc(list);
    return list;
}
