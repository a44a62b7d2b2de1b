// The program-wide store of MFT summaries: a few partitions' worth, the
// one used longest ago given up first, and all unused ones given up when
// an allocation would fail.
#include "fs/mft_summary.h"

#include "base/memory.h"

namespace {

constexpr uint16_t slotCount = 4;
// One store for the program: summaries outlive the volume objects they serve.
MftSummary* slots[slotCount];
// When each slot was last asked for.
uint32_t lastUse[slotCount];
// Counts uses, not time: a higher `lastUse` means a more recent find or keep.
uint32_t clock = 0;

void freeSummary(MftSummary* summary) {
    if (summary->takenNames) deleteArray(summary->takenNames);
    if (summary->plainNames) deleteArray(summary->plainNames);
    if (summary->folderEntries) deleteArray(summary->folderEntries);
    if (summary->orphanNames) deleteArray(summary->orphanNames);
    if (summary->unreadableList) deleteArray(summary->unreadableList);
    deleteObject(summary);
}

}  // namespace

// A match adds a user, to be paired with one releaseMftSummary.
MftSummary* findMftSummary(uint8_t disk, uint64_t start, uint64_t serialNumber, uint32_t recordCount) {
    for (uint16_t k = 0; k < slotCount; ++k) {
        MftSummary* s = slots[k];
        if (!s || s->disk != disk || s->start != start || s->serialNumber != serialNumber ||
            s->recordCount != recordCount)
            continue;
        lastUse[k] = ++clock;
        ++s->users;
        return s;
    }
    return nullptr;
}

MftSummary* keepMftSummary(const MftSummary& learned) {
    int16_t free = -1;
    for (uint16_t k = 0; k < slotCount; ++k) {
        if (!slots[k]) {
            free = int16_t(k);
            break;
        }
        // With last uses 5, 2, 9, 3 and only the second slot in use, the fourth is chosen.
        if (slots[k]->users == 0 && (free < 0 || lastUse[k] < lastUse[free])) free = int16_t(k);
    }
    if (free < 0) return nullptr;
    MftSummary* summary = newObject<MftSummary>(learned);
    if (!summary) return nullptr;
    // Looked at again after the allocation, which may have run dropIdleMftSummaries and emptied
    // this slot. Freeing only now also keeps the old summary if the allocation returned null.
    if (slots[free]) freeSummary(slots[free]);
    summary->users = 1;
    slots[free] = summary;
    lastUse[free] = ++clock;
    memoryShortHook = dropIdleMftSummaries;
    return summary;
}

// The summary stays in its slot at zero users, ready for a later find.
void releaseMftSummary(MftSummary* summary) {
    if (summary && summary->users) --summary->users;
}

bool dropIdleMftSummaries() {
    bool freed = false;
    for (uint16_t k = 0; k < slotCount; ++k) {
        if (!slots[k] || slots[k]->users) continue;
        freeSummary(slots[k]);
        // Without this, findMftSummary would read freed memory.
        slots[k] = nullptr;
        freed = true;
    }
    return freed;
}
