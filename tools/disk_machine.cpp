/*
 * Attaches image files as BIOS drives and fills the disk, letter and drive tables from them.
 * Opening drops the earlier disks and findings, attaches the images in order and ends in one scan,
 * whose drive table the NTFS queries then read.
 */
#include "tools/disk_machine.h"

#include "disk/bios_disk.h"
#include "pc/disk_images.h"
#include "pc/host_options.h"

namespace machine {

bool openDiskImages(const std::vector<DiskImage>& images, std::string& error) {
    closeDisks();
    for (const DiskImage& image : images) {
        if (!pc::attachDisk(image.biosDrive, image.path, error)) return false;
    }
    return scanDisks(error);
}

bool openDiskImage(const std::string& path, std::string& error) {
    return openDiskImages({{0x80, path}}, error);
}

bool scanDisks(std::string& error) {
    // Earlier findings are dropped before detection, so that nothing from a former set of disks
    // survives into the new tables.
    BiosDisk::forgetDetection();
    forgetPartitionTables();
    BiosDisk::detect();
    buildLetterTable();
    if (!buildDriveTable(0)) {
        error = "too many partitions: the drive tree needs more rows than it holds";
        return false;
    }
    return true;
}

void closeDisks() {
    pc::detachAllDisks();
    BiosDisk::forgetDetection();
    forgetPartitionTables();
}

bool mapDosDrive(char letter, const std::string& folder, std::string& error) {
    std::string option = std::string(1, letter) + "=" + folder;
    return pc::applyDriveOption(option.c_str(), error);
}

std::vector<const DriveEntry*> ntfsPartitions() {
    std::vector<const DriveEntry*> found;
    for (uint8_t i = 0; i < driveCount; ++i) {
        const DriveEntry& e = DriveTable[i];
        // The pointers lead into DriveTable itself, so they describe these partitions only until
        // the next scan refills it.
        if (e.kind == kindPrimary && e.hasLetter && fsCode(e.type) == fsNtfs) found.push_back(&e);
    }
    return found;
}

const DriveEntry* firstNtfsPartition() {
    std::vector<const DriveEntry*> found = ntfsPartitions();
    return found.empty() ? nullptr : found.front();
}

}  // namespace machine
