#include "base/capped.h"
#include "base/memory.h"
#include "disk/bios_disk.h"
#include "disk/boot_record.h"
#include "disk/gpt.h"
#include "disk/partitions.h"
#include "disk/sector_source.h"

// The machine's partition tables and the letters its one DOS gives them.
PartitionEntry primaryTables[6][4];
LetterEntry letterTable[letterCount];
LetterPlace letterPlaces[letterCount];
ScanReport scanReports[6];

namespace {

bool lettersBuilt = false;

// An extended chain that links back, or never ends, stops here.
constexpr int maxChainRecords = 255;

ByteView sectorView() { return ByteView(sectorBuffer, sectorSize); }

struct LetterAssigner {
    int next = 2;  // C:, whether or not floppy drives exist

    // The letter index given, or -1 after Z:.
    // The record's sector is 64-bit: a chain's links are 32-bit steps from
    // the extended partition's start, which may add up past 2^32.
    int assign(uint8_t disk, uint8_t type, uint64_t ebrLba, uint32_t relStart, uint32_t sectors) {
        if (next >= letterCount) return -1;  // no letters after Z:
        letterPlaces[next] = {ebrLba + relStart, sectors};
        return fill(disk, type, capped32(ebrLba), relStart, sectors);
    }
    // A GPT partition's letter: its place may not fit the entry's fields.
    int assignWide(uint8_t disk, uint8_t type, uint64_t start, uint64_t sectors) {
        if (next >= letterCount) return -1;
        letterPlaces[next] = {start, sectors};
        return fill(disk, type, 0, capped32(start), capped32(sectors));
    }

private:
    int fill(uint8_t disk, uint8_t type, uint32_t ebrLba, uint32_t relStart, uint32_t sectors) {
        LetterEntry& e = letterTable[next];
        e.valid = 1;
        e.disk = disk;
        e.type = type;
        e.ebrLba = ebrLba;
        e.relStart = relStart;
        e.sectors = sectors;
        return next++;
    }
};

bool hasProtectiveEntry(uint8_t disk) {
    for (const PartitionEntry& entry : primaryTables[disk]) {
        if (entry.type == protectiveType) return true;
    }
    return false;
}

// A GPT partition gets a letter when its first sector holds a boot sector
// of a file system Quarrik reads; the letter's type is that file system's
// partition type byte.
void assignGptLetters(uint8_t disk, LetterAssigner& letters) {
    const GptDisk& info = gptDisks[disk];
    for (uint8_t i = info.first; i < info.first + info.count; ++i) {
        GptPartition& p = gptPartitions[i];
        if (p.first >= sectorReach || p.last >= sectorReach) continue;
        if (BiosDisk::readSector(disk, p.first) != 0) continue;
        uint8_t type = bootSectorType(sectorView());
        if (fsCode(type) < fsFat12) continue;
        uint64_t sectors = p.last - p.first + 1;
        int letter = letters.assignWide(disk, type, p.first, sectors);
        if (letter < 0) continue;
        p.hasLetter = 1;
        p.letter = uint8_t(letter);
    }
}

// Every logical drive of the chain from the extended partition at
// `extendedStart`; how the chain ended.
DiskOutcome walkExtendedChain(uint8_t disk, uint32_t extendedStart, LetterAssigner& letters) {
    uint64_t visited[maxChainRecords];  // 2 KiB, once a disk
    int records = 0;
    uint32_t offset = 0;
    for (;;) {
        const uint64_t sector = uint64_t(extendedStart) + offset;
        for (int i = 0; i < records; ++i) {
            if (visited[i] == sector) return DiskOutcome::chainLoops;
        }
        if (records == maxChainRecords) return DiskOutcome::chainTooLong;
        visited[records++] = sector;
        DiskOutcome read = readBootRecord(disk, sector);
        if (read != DiskOutcome::ok) return read;
        // Taken whole before letters are assigned: nothing below reads a
        // sector, but the table must not depend on that.
        PartitionEntry table[bootRecord::entries];
        for (int i = 0; i < bootRecord::entries; ++i) table[i] = partitionEntryAt(sectorView(), i);
        bool linked = false;
        uint32_t nextOffset = 0;
        for (const PartitionEntry& entry : table) {
            uint8_t code = fsCode(entry.type);
            if (code == fsNone) continue;
            if (code == fsExtended) {
                linked = true;
                nextOffset = entry.relativeStart;
                continue;
            }
            letters.assign(disk, entry.type, sector, entry.relativeStart, entry.sectors);
        }
        if (!linked) return DiskOutcome::ok;
        offset = nextOffset;
    }
}

}  // namespace

void forgetPartitionTables() { lettersBuilt = false; }

void buildLetterTable() {
    if (lettersBuilt) return;
    fillBytes(primaryTables, 0, sizeof primaryTables);
    fillBytes(letterTable, 0, sizeof letterTable);
    fillBytes(letterPlaces, 0, sizeof letterPlaces);
    for (ScanReport& report : scanReports) {
        report.masterRecord = DiskOutcome::notRead;
        report.extendedChain = DiskOutcome::ok;
        for (DiskOutcome& gpt : report.gpt) gpt = DiskOutcome::notRead;
    }
    forgetGpt();
    BiosDisk::detect();

    for (uint8_t i = 0; i < 2; ++i) {
        if (!diskTable[i].present) continue;
        LetterEntry& e = letterTable[i];
        e.valid = 1;
        e.disk = i;
        e.type = 1;
        e.sectors = diskTable[i].totalSectors;
        letterPlaces[i] = {0, e.sectors};
    }

    for (uint8_t d = 2; d < diskCount; ++d) {
        if (!diskTable[d].present) continue;
        scanReports[d].masterRecord = readBootRecord(d, 0);
        if (scanReports[d].masterRecord != DiskOutcome::ok) continue;
        for (int i = 0; i < bootRecord::entries; ++i) primaryTables[d][i] = partitionEntryAt(sectorView(), i);
    }

    // A protective entry with a sound GPT behind it: the GPT's partitions
    // replace the master boot record's, real entries beside the protective
    // one (a hybrid table) included, as Linux reads such disks.
    for (uint8_t d = 2; d < diskCount; ++d) {
        if (diskTable[d].present && hasProtectiveEntry(d)) readGpt(d);
    }

    // A BIOS that reports one head, one cylinder and one sector per track
    // knows nothing; the first partition's start says what a track is.
    for (uint8_t d = 2; d < diskCount; ++d) {
        DiskRecord& disk = diskTable[d];
        if (uint32_t(disk.heads + disk.cylinders + disk.sectorsPerTrack) != 3) continue;
        for (const PartitionEntry& entry : primaryTables[d]) {
            if (entry.startHead == 1 && entry.startSector == 0x01 && entry.startCylinder == 0x00) {
                disk.sectorsPerTrack = entry.relativeStart;
            }
        }
    }

    LetterAssigner letters;
    for (uint8_t d = 2; d < diskCount; ++d) {
        if (gptDisks[d].used) {
            assignGptLetters(d, letters);
            continue;
        }
        for (const PartitionEntry& entry : primaryTables[d]) {
            if (fsCode(entry.type) >= fsFat12) {
                letters.assign(d, entry.type, 0, entry.relativeStart, entry.sectors);
            }
        }
    }
    for (uint8_t d = 2; d < diskCount; ++d) {
        if (gptDisks[d].used) continue;
        for (const PartitionEntry& entry : primaryTables[d]) {
            if (fsCode(entry.type) == fsExtended) scanReports[d].extendedChain = walkExtendedChain(d, entry.relativeStart, letters);
        }
    }
    lettersBuilt = true;
}

namespace {

uint8_t readPlaceSector(uint8_t letter, uint64_t lba, uint64_t limit) {
    const LetterEntry& e = letterTable[letter];
    if (lba >= limit) return 0x04;
    uint64_t sector = letterPlaces[letter].start + lba;
    uint8_t status = BiosDisk::readSector(e.disk, sector);
    if (status == 0x06) status = BiosDisk::readSector(e.disk, sector);  // media changed: once more
    return status;
}

}  // namespace

uint8_t readLetterSector(uint8_t letter, uint64_t lba) {
    if (letter >= letterCount || !letterTable[letter].valid) return 0xFF;
    // A volume reads its own partition only: past its end lie other
    // partitions' sectors, whatever its boot sector says.
    return readPlaceSector(letter, lba, letterPlaces[letter].sectors);
}

uint8_t readLetterSectorToTrackEnd(uint8_t letter, uint64_t lba) {
    if (letter >= letterCount || !letterTable[letter].valid) return 0xFF;
    const uint32_t track = diskTable[letterTable[letter].disk].sectorsPerTrack;
    uint64_t end = letterPlaces[letter].sectors;
    if (track != 0 && end % track != 0) end += track - end % track;
    return readPlaceSector(letter, lba, end < sectorReach ? end : sectorReach);
}

uint16_t LetterSource::readSector(uint64_t lba) { return readLetterSector(letter, lba); }

uint16_t SectorSource::readSectors(uint64_t lba, uint16_t count, uint8_t* into) {
    for (uint16_t k = 0; k < count; ++k) {
        if (uint16_t status = readSector(lba + k)) return status;
        copyBytes(into + uint32_t(k) * sectorSize, sectorBuffer, sectorSize);
    }
    return 0;
}

uint16_t LetterSource::readSectors(uint64_t lba, uint16_t count, uint8_t* into) {
    // A run inside the partition goes to the BIOS as one read; anything
    // else, and a run that fails, sector by sector as readSector reads.
    if (letter < letterCount && letterTable[letter].valid && count >= 2 && lba < letterPlaces[letter].sectors &&
        count <= letterPlaces[letter].sectors - lba &&
        BiosDisk::readRunOnce(letterTable[letter].disk, letterPlaces[letter].start + lba, count, into) == 0)
        return 0;
    return SectorSource::readSectors(lba, count, into);
}

uint16_t LetterSource::whereFrom(uint8_t& disk, uint64_t& start) const {
    // The program only reads the BIOS disks.
    if (letter >= letterCount || !letterTable[letter].valid) return 0;
    disk = letterTable[letter].disk;
    start = letterPlaces[letter].start;
    return 1;
}
