/*
 * Notes whether sector 0 carries the boot signature, then serves the open file one sector at a
 * time, either through its run list or from a resident copy in memory. Data goes through the
 * shared sectorBuffer, so a caller must use a sector before the next read replaces it. The virtual
 * methods here give empty answers for derived classes to override. An opener fills the file
 * fields, and closeFile puts them back to their no-file values.
 */
#include "fs/volume.h"

#include "base/memory.h"
#include "disk/bios_disk.h"

// A null source or a failed read leaves bootSigned 0; valid stays 0 here in every case.
Volume::Volume(SectorSource* sectorSource)
    : source(sectorSource), valid(0), bootSigned(0), itemCount(0), fileRuns(nullptr), fileData(nullptr),
      fileInitialized(~uint64_t(0)), unitSectors(0), fileUnitUndecodable(0), fileDataLength(0),
      fileDataElsewhere(0), fileOversized(0) {
    fillBytes(items, 0, uint16_t(sizeof items));
    fillBytes(&walkEntry, 0, sizeof walkEntry);
    if (!source) return;
    if (source->readSector(0) != 0) return;
    // Every boot sector this program reads ends with 55h AAh.
    constexpr uint16_t bootSignature = 510;
    if (sectorBuffer[bootSignature] == 0x55 && sectorBuffer[bootSignature + 1] == 0xAA) bootSigned = 1;
}

Volume::~Volume() = default;

uint16_t Volume::isNtfs(uint32_t) { return 0; }

uint8_t Volume::listFolder(uint32_t, uint16_t) {
    itemCount = 0;
    return listingDone;
}

// The call is virtual, so a class that overrides just listFolder answers both listings alike.
uint8_t Volume::listDeletedFolder(uint32_t folder, uint16_t page) { return listFolder(folder, page); }

uint32_t Volume::sectorToCluster(uint64_t) { return 0; }
uint16_t Volume::openFile(uint32_t) { return 0; }
void Volume::walkTree(uint32_t, TreeVisitor) {}
void Volume::scanVolume(ScanVisitor) {}
uint64_t Volume::clusterToSector(uint32_t) { return 0; }
uint32_t Volume::nullOperation(uint32_t) { return 0; }

uint32_t Volume::unreadableEntryCount(uint32_t) { return 0; }

void Volume::walkLongName(LongName& name) { name.length = 0; }

void Volume::longNameIn(uint32_t, uint32_t, LongName& name) { name.length = 0; }

DataLeft Volume::dataLeft() {
    // Nothing here is ever deleted: what is read is the file.
    DataLeft left;
    left.state = DataLeft::resident;
    return left;
}

uint64_t Volume::readFileSector(uint32_t index) {
    // Sectors wholly past the initialized size hold whatever the disk had
    // there before; NTFS reads them as zeros, and so do we.
    const uint64_t firstByte = uint64_t(index) * sectorSize;
    if (fileRuns) {
        uint64_t sector = fileRuns->mapSector(index);
        if (sector == RunList::noSector) return failedSector;
        // This test also keeps the subtraction below from wrapping, since firstByte is below
        // fileInitialized after it.
        if (sector == RunList::holeSector || firstByte >= fileInitialized) {
            fillBytes(sectorBuffer, 0, sectorSize);
            return 0;
        }
        if (source->readSector(sector) != 0) return failedSector;
        // With 1300 initialized bytes, sector 2 starts at 1024: 276 bytes are kept and the last
        // 236 cleared.
        uint64_t written = fileInitialized - firstByte;
        if (written < sectorSize) fillBytes(sectorBuffer + written, 0, uint16_t(sectorSize - written));
        return sector;
    }
    if (fileData) {
        fillBytes(sectorBuffer, 0, sectorSize);
        // Past the end of the resident data the answer is a sector of zeros, not a failure.
        if (firstByte < fileDataLength) {
            uint32_t count = uint32_t(fileDataLength - firstByte);
            copyBytes(sectorBuffer, fileData + firstByte, uint16_t(count < sectorSize ? count : sectorSize));
        }
        return 0;
    }
    return failedSector;
}

uint32_t Volume::zeroSectorsAt(uint32_t index) const {
    if (!fileRuns) return 0;
    uint32_t runStart = 0;
    const Run* run = fileRuns->runAt(index, runStart);
    if (!run) return 0;
    // The sector in which the initialized size falls still counts as data, because it must be
    // read.
    if (!run->hole && uint64_t(index) * sectorSize < fileInitialized) return 0;
    // For a run of 50 sectors starting at 100, index 120 leaves 30.
    const uint64_t left = run->sectorCount - (index - runStart);
    // Keeps index plus the result within 32 bits: at 0xFFFFFFF0 at most 15 is returned.
    const uint32_t room = 0xFFFFFFFFu - index;
    return left > room ? room : uint32_t(left);
}

void Volume::closeFile() {
    if (fileRuns) deleteObject(fileRuns);
    if (fileData) deleteArray(fileData);
    fileRuns = nullptr;
    fileData = nullptr;
    // All ones puts no byte past the initialized size, so nothing is zeroed unless an opener sets
    // a limit.
    fileInitialized = ~uint64_t(0);
    unitSectors = 0;
    fileUnitUndecodable = 0;
    fileDataLength = 0;
    fileDataElsewhere = 0;
    fileOversized = 0;
}
