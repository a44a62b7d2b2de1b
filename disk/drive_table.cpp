#include "base/memory.h"
#include "disk/bios_disk.h"
#include "disk/gpt.h"
#include "disk/partitions.h"

// The rows of the machine's disks and partitions the main screen lists.
DriveEntry DriveTable[driveTableSize];
uint8_t driveCount = 0;

namespace {

// One bound on the rows of that one list, which tests lower.
uint8_t rowLimit = driveTableSize - 1;

// Positions are kept in 64 bits: a damaged entry's start + size must not
// wrap around and send the scan back over areas it has listed.
using Position = uint64_t;

Position raise(Position value, uint32_t track) {
    Position rest = value % track;
    return rest ? value + (track - rest) : value;
}

bool append(uint8_t kind, uint8_t index, uint8_t type, Position start, Position length,
            uint8_t hasLetter = 1, uint8_t gpt = 0) {
    DriveEntry& row = DriveTable[driveCount];
    row.kind = kind;
    row.index = index;
    row.type = type;
    row.start = start;
    row.length = length;
    row.hasLetter = hasLetter;
    row.gpt = gpt;
    if (driveCount == rowLimit) return false;
    ++driveCount;
    return true;
}

// The primary entry with the smallest start in [from, total), the earlier
// entry on equal starts; -1 when there is none.
int nextPrimary(uint8_t d, Position from, Position total) {
    int best = -1;
    for (int i = 0; i < 4; ++i) {
        const PartitionEntry& e = primaryTables[d][i];
        // An entry of size 0 holds no area: listing it would leave the scan
        // where it is, and one damaged entry would fill the tree.
        if (e.type == 0 || e.sectors == 0 || e.relativeStart < from || e.relativeStart >= total) continue;
        if (best < 0 || e.relativeStart < primaryTables[d][best].relativeStart) best = i;
    }
    return best;
}

// The logical drive of disk d whose position inside the extended partition
// at E of size Z is the smallest in [from, Z); -1 when there is none.
int nextLogical(uint8_t d, uint32_t E, uint32_t Z, Position from, uint32_t& position) {
    int best = -1;
    for (int l = 0; l < letterCount; ++l) {
        const LetterEntry& e = letterTable[l];
        // A drive of size 0 holds no area; listing it would not move the
        // scan on.
        if (!e.valid || e.disk != d || e.ebrLba == 0 || e.sectors == 0) continue;
        uint32_t r = e.ebrLba + e.relStart - E;
        if (r < from || r >= Z) continue;
        if (best < 0 || r < position) {
            best = l;
            position = r;
        }
    }
    return best;
}

// Raising to the next track boundary must not step over the start of the
// next area: partitions laid out on 1 MiB boundaries follow each other
// directly, off the track grid, and would vanish from the tree.
Position raiseToPrimary(uint8_t d, Position cur, uint32_t track, Position total) {
    Position raised = raise(cur, track);
    int next = nextPrimary(d, cur, total);
    if (next >= 0 && primaryTables[d][next].relativeStart < raised) return primaryTables[d][next].relativeStart;
    return raised;
}

// Likewise stepping over the track that holds an extended boot record,
// from `from` to `stepped`: some tools write the record directly before
// its drive, so the next drive may start less than a track after the end
// of the previous one, or after the start of the extended partition.
Position stepToLogical(uint8_t d, uint32_t E, uint32_t Z, Position from, Position stepped, uint32_t track) {
    Position raised = raise(stepped, track);
    uint32_t r = 0;
    if (nextLogical(d, E, Z, from, r) >= 0 && r < raised) return r;
    return raised;
}

bool listExtended(uint8_t d, uint32_t E, uint32_t Z, uint32_t track) {
    Position p = stepToLogical(d, E, Z, 0, track, track);
    while (p < Z) {
        uint32_t r = 0;
        int letter = nextLogical(d, E, Z, p, r);
        if (letter < 0) {
            Position length = Position(Z) - p + track;
            return append(kindExtFree, d, 0, E + p - track, length);
        }
        if (r == p) {
            const LetterEntry& e = letterTable[letter];
            if (!append(kindLogical, uint8_t(letter), e.type, Position(e.ebrLba) + e.relStart, e.sectors)) return false;
            p = stepToLogical(d, E, Z, p + e.sectors, p + e.sectors + track, track);
        } else {
            if (!append(kindExtFree, d, 0, E + p - track, r - p)) return false;
            p = stepToLogical(d, E, Z, r, r, track);
        }
    }
    return true;
}

// The row of a primary entry that is not extended: the last letter at its
// start, or a row without a letter that keeps the entry's type.
bool appendPrimary(uint8_t d, const PartitionEntry& entry) {
    int letter = -1;
    for (int l = 2; l < letterCount; ++l) {
        const LetterEntry& e = letterTable[l];
        if (e.valid && e.disk == d && e.ebrLba == 0 && e.relStart == entry.relativeStart) letter = l;
    }
    return letter >= 0 ? append(kindPrimary, uint8_t(letter), letterTable[letter].type, entry.relativeStart, entry.sectors)
                       : append(kindPrimary, d, entry.type, entry.relativeStart, entry.sectors, 0);
}

// The disks DOS partitioned put every partition and every extended boot
// record on a track boundary, and the tree's rows step over the track
// that holds a record. Tools since then put everything on 1 MiB
// boundaries, which a track size dividing 1 MiB would not tell apart.
// Entries inside the first track are never listed and say nothing about
// the layout.
bool trackAligned(uint8_t d, uint32_t track) {
    constexpr uint32_t mebibyte = 2048;
    bool onMebibytes = true;
    int starts = 0;
    auto onTrack = [&](uint64_t start) {
        ++starts;
        if (start % mebibyte != 0) onMebibytes = false;
        return start % track == 0;
    };
    for (const PartitionEntry& e : primaryTables[d]) {
        if (e.type == 0 || e.sectors == 0 || e.relativeStart < track) continue;
        if (!onTrack(e.relativeStart)) return false;
    }
    for (const LetterEntry& e : letterTable) {
        if (!e.valid || e.disk != d || e.ebrLba == 0 || e.sectors == 0) continue;
        if (!onTrack(e.ebrLba) || !onTrack(uint64_t(e.ebrLba) + e.relStart)) return false;
    }
    return starts == 0 || !onMebibytes;
}

// Sector 0 and the extended boot records of the disk's logical drives.
bool isBootRecord(uint8_t d, Position sector) {
    if (sector == 0) return true;
    for (const LetterEntry& e : letterTable) {
        if (e.valid && e.disk == d && e.ebrLba != 0 && e.ebrLba == sector) return true;
    }
    return false;
}

// Off the track grid (and on GPT disks) a gap row covers exactly the
// sectors no partition holds, boot records among them, as partition tools
// list free space; a run of nothing but boot records (one written directly
// before its drive) is no free space and gets no row.
bool appendGap(uint8_t kind, uint8_t d, Position start, Position length) {
    if (length == 0) return true;
    if (length <= letterCount) {
        bool records = true;
        for (Position s = start; records && s < start + length; ++s) records = isBootRecord(d, s);
        if (records) return true;
    }
    return append(kind, d, 0, start, length);
}

bool listExtendedExactly(uint8_t d, uint32_t E, uint32_t Z) {
    Position p = 0;
    while (p < Z) {
        uint32_t r = 0;
        int letter = nextLogical(d, E, Z, p, r);
        if (letter < 0) return appendGap(kindExtFree, d, E + p, Z - p);
        if (r > p) {
            if (!appendGap(kindExtFree, d, E + p, r - p)) return false;
            p = r;
        }
        const LetterEntry& e = letterTable[letter];
        if (!append(kindLogical, uint8_t(letter), e.type, Position(e.ebrLba) + e.relStart, e.sectors)) return false;
        p = Position(r) + e.sectors;
    }
    return true;
}

bool listExactly(uint8_t d, uint32_t track) {
    Position total = diskTable[d].total();
    Position cur = 0;
    while (cur < total) {
        int next = nextPrimary(d, cur < track ? track : cur, total);
        if (next < 0) return appendGap(kindFree, d, cur, total - cur);
        const PartitionEntry& entry = primaryTables[d][next];
        if (entry.relativeStart > cur) {
            if (!appendGap(kindFree, d, cur, entry.relativeStart - cur)) return false;
            cur = entry.relativeStart;
        }
        if (fsCode(entry.type) != fsExtended) {
            if (!appendPrimary(d, entry)) return false;
            cur = Position(entry.relativeStart) + entry.sectors;
            continue;
        }
        if (!append(kindExtended, d, entry.type, entry.relativeStart, entry.sectors)) return false;
        cur = Position(entry.relativeStart) + entry.sectors;
        if (!listExtendedExactly(d, entry.relativeStart, entry.sectors)) return false;
    }
    return true;
}

// The start of the free run that ends at `at` on a GPT disk: the end of
// the partitions that begin before it, 0 when none does.
Position gptFreeBefore(const GptDisk& info, Position at) {
    Position start = 0;
    for (uint8_t i = info.first; i < info.first + info.count; ++i) {
        const GptPartition& q = gptPartitions[i];
        if (q.first < at && q.last + 1 > start) start = q.last + 1;
    }
    return start;
}

// A GUID partition table's partitions in table order, each a primary row.
// Each free run is listed before the partition it precedes on the disk
// (the first in table order of those that start there), the one at the
// disk's end last: in a table in position order, as the disk lies.
bool listGpt(uint8_t d) {
    Position total = diskTable[d].total();
    const GptDisk& info = gptDisks[d];
    for (uint8_t i = info.first; i < info.first + info.count; ++i) {
        const GptPartition& p = gptPartitions[i];
        bool firstThere = true;
        for (uint8_t j = info.first; j < i; ++j) firstThere = firstThere && gptPartitions[j].first != p.first;
        if (firstThere && p.first < total) {
            Position start = gptFreeBefore(info, p.first);
            if (start < p.first && !appendGap(kindFree, d, start, p.first - start)) return false;
        }
        Position length = p.last - p.first + 1;
        uint8_t ref = uint8_t(i + 1);
        bool added = p.hasLetter
            ? append(kindPrimary, p.letter, letterTable[p.letter].type, p.first, length, 1, ref)
            : append(kindPrimary, d, 0, p.first, length, 0, ref);
        if (!added) return false;
    }
    Position start = gptFreeBefore(info, total);
    return start >= total || appendGap(kindFree, d, start, total - start);
}

bool listDisk(uint8_t d) {
    const DiskRecord& disk = diskTable[d];
    Position total = disk.total();
    uint32_t track = disk.sectorsPerTrack;
    if (!append(kindDisk, d, 0, 0, total)) return false;
    if (gptDisks[d].used) return listGpt(d);
    // Without a track size nothing can be laid out; show no partitions.
    if (track == 0) return append(kindFree, d, 0, 0, total);
    if (!trackAligned(d, track)) return listExactly(d, track);
    Position cur = track;
    while (cur < total) {
        int next = nextPrimary(d, cur, total);
        if (next < 0) return append(kindFree, d, 0, cur, total - cur);
        const PartitionEntry& entry = primaryTables[d][next];
        if (entry.relativeStart > cur) {
            if (!append(kindFree, d, 0, cur, entry.relativeStart - cur)) return false;
            cur = entry.relativeStart;
            continue;
        }
        if (fsCode(entry.type) != fsExtended) {
            if (!appendPrimary(d, entry)) return false;
            cur = raiseToPrimary(d, cur + entry.sectors, track, total);
            continue;
        }
        uint32_t E = entry.relativeStart;
        uint32_t Z = entry.sectors;
        if (!append(kindExtended, d, entry.type, E, Z)) return false;
        cur = raiseToPrimary(d, Position(E) + Z, track, total);
        if (!listExtended(d, E, Z, track)) return false;
    }
    return true;
}

}  // namespace

void limitDriveRows(uint8_t rows) { rowLimit = rows; }

int buildDriveTable(uint16_t includeFloppies) {
    buildLetterTable();
    fillBytes(DriveTable, 0, sizeof DriveTable);
    driveCount = 0;
    if (includeFloppies) {
        for (uint8_t i = 0; i < 2; ++i) {
            if (diskTable[i].present && !append(kindFloppy, i, 1, 0, diskTable[i].totalSectors)) return 0;
        }
    }
    for (uint8_t d = 2; d < diskCount; ++d) {
        if (diskTable[d].present && !listDisk(d)) return 0;
    }
    return 1;
}
