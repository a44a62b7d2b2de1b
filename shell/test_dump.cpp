#include "shell/test_dump.h"

#include "base/byte_view.h"
#include "base/memory.h"
#include "base/string.h"
#include "copy/dos_file_layer.h"
#include "disk/bios_disk.h"
#include "disk/partitions.h"
#include "disk/sector_source.h"
#include "fs/ntfs_boot_sector.h"
#include "shell/startup.h"

namespace {

const char errorText[] = "\n\r\n\rError writing A:\\TEST_HDD.DAT\n\r$";
const char doneText[] =
    "\n\r\n\rA:\\TEST_HDD.DAT containing HDD configuration was created successfully.\n\r"
    "Please send us this file. It will help us discover the problem.\n\r$";

// Fields of the NTFS boot sector in the buffer.
uint64_t bootCluster(size_t field) { return ByteView(sectorBuffer, sectorSize).le64(field); }
uint8_t bootClusterSectors() { return ByteView(sectorBuffer, sectorSize).u8(ntfs::bootSector::sectorsPerCluster); }

class Dump {
public:
    explicit Dump(uint16_t handle) : handle_(handle) {}

    bool write(const void* data, uint16_t count) {
        if (failed_) return false;
        if (!writeFile(handle_, data, count)) failed_ = true;
        return !failed_;
    }
    // The sector just read, or FFh filler when the read failed: the layout
    // never shifts.
    bool writeSector(uint8_t status) {
        if (status != 0) fillBytes(sectorBuffer, 0xFF, sectorSize);
        return write(sectorBuffer, sectorSize);
    }
    // The eight MFT (or mirror) sectors from cluster `cluster` on; the
    // cluster size comes from the boot sector that is in the buffer.
    // A cluster number no volume has (a filler's) gives a sector past the
    // reach of any disk: its reads fail and become fillers.
    bool writeMftSectors(uint8_t letter, uint64_t cluster, uint8_t sectorsPerCluster) {
        uint64_t first = cluster < sectorReach ? cluster * sectorsPerCluster : sectorReach;
        for (uint32_t i = 0; i < 8; ++i) {
            if (!writeSector(readLetterSector(letter, first + i))) return false;
        }
        return true;
    }
    bool failed() const { return failed_; }

private:
    uint16_t handle_;
    bool failed_ = false;
};

bool writeBlocks(Dump& dump) {
    if (!dump.write(diskTable, sizeof diskTable)) return false;
    if (!dump.write(primaryTables, sizeof primaryTables)) return false;
    if (!dump.write(letterTable, sizeof letterTable)) return false;

    for (uint8_t d = 2; d < diskCount; ++d) {
        if (diskTable[d].present && !dump.writeSector(BiosDisk::readSector(d, 0))) return false;
    }

    for (uint8_t l = 2; l < letterCount; ++l) {
        if (!letterTable[l].valid) continue;
        if (!dump.writeSector(readLetterSector(l, 0))) return false;
        if (fsCode(letterTable[l].type) == fsNtfs &&
            !dump.writeMftSectors(l, bootCluster(ntfs::bootSector::mftCluster), bootClusterSectors())) {
            return false;
        }
    }

    for (uint8_t l = 2; l < letterCount; ++l) {
        const LetterEntry& e = letterTable[l];
        if (!e.valid) continue;
        uint8_t code = fsCode(e.type);
        uint64_t s = 0;
        if (code == fsNtfs) {
            // NTFS keeps its backup boot sector at the end of the volume;
            // the volume is taken to fill its last track. Its size is the
            // letter's whole one, which may not fit the dumped entry.
            uint32_t track = diskTable[e.disk].sectorsPerTrack;
            uint64_t raised = letterPlaces[l].sectors;
            if (track != 0 && raised % track != 0) raised += track - raised % track;
            s = raised - 1;
        } else if (code == fsFat32) {
            s = 6;
        }
        uint8_t status = s == 0 ? 0xFF : readLetterSectorToTrackEnd(l, s);
        if (!dump.writeSector(status)) return false;
        if (code == fsNtfs && !dump.writeMftSectors(l, bootCluster(ntfs::bootSector::mftMirrCluster), bootClusterSectors())) {
            return false;
        }
    }
    return true;
}

}  // namespace

bool writeTestDump() {
    // The letters and partition tables come first, so that the dump holds
    // them and the volumes' key sectors rather than empty tables.
    buildLetterTable();
    uint16_t handle = createFile(String("A:\\TEST_HDD.DAT"));
    if (handle == 0) {
        printDos(errorText);
        return false;
    }
    Dump dump(handle);
    if (!writeBlocks(dump)) {
        // DOS closes the handle when the program ends; what was written stays.
        printDos(errorText);
        return false;
    }
    closeHandle(handle);
    printDos(doneText);
    return true;
}
