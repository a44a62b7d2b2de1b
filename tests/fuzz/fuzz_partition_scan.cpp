// The input is a whole hard disk, as sparse as its partition tables are:
//   4 bytes   its size in sectors (at most 2^25, 16 GiB; at least 1)
//   1 byte    bit 0: the same disk is 81h too; bit 1: every disk reads
//             through the extended functions (-LBA)
//   then any number of 516-byte pieces: a 4-byte LBA (taken modulo the
//   size) and the sector written there; every other sector is zero.
// The disk is served by the machine's own interrupt 13h from an image
// file in memory. The letters and partition tables are built and dumped
// as -test dumps them (A: is a temporary folder), the drive tree is
// built, and every letter has its first sector read and, where it holds
// an NTFS volume, the volume opened and its root listed.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "disk/bios_disk.h"
#include "disk/partitions.h"
#include "disk/sector_source.h"
#include "fs/ntfs_volume.h"
#include "pc/disk_images.h"
#include "pc/host_options.h"
#include "shell/test_dump.h"

namespace {

uint32_t le32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

int imageFd = -1;
std::string imagePath;
std::string dumpFolder;

void setUp() {
    imageFd = memfd_create("fuzz-disk", MFD_CLOEXEC);
    if (imageFd < 0) std::abort();
    imagePath = "/proc/self/fd/" + std::to_string(imageFd);
    char folder[] = "/tmp/quarrik-fuzz-dump-XXXXXX";
    if (!mkdtemp(folder)) std::abort();
    dumpFolder = folder;
    std::atexit([] {
        std::string dump = dumpFolder + "/TEST_HDD.DAT";
        unlink(dump.c_str());
        rmdir(dumpFolder.c_str());
    });
    std::string drive = std::string("--drive=A=") + folder;
    char program[] = "quarrik";
    std::vector<char*> hostArgs = {program, drive.data()};
    std::vector<char*> dosArgs;
    std::string error;
    if (pc::parseHostCommandLine(int(hostArgs.size()), hostArgs.data(), dosArgs, error) != pc::HostParse::run) {
        std::fprintf(stderr, "%s\n", error.c_str());
        std::abort();
    }
}

bool writeImage(const uint8_t* data, size_t size, uint64_t sectors) {
    if (ftruncate(imageFd, 0) != 0 || ftruncate(imageFd, off_t(sectors * 512)) != 0) return false;
    for (size_t at = 5; at + 516 <= size; at += 516) {
        uint64_t lba = le32(data + at) % sectors;
        if (pwrite(imageFd, data + at + 4, 512, off_t(lba * 512)) != 512) return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (imageFd < 0) setUp();
    if (size < 5) return 0;
    uint64_t sectors = le32(data) & ((1u << 25) - 1);
    if (sectors == 0) sectors = 1;
    uint8_t flags = data[4];
    pc::detachAllDisks();
    BiosDisk::forgetDetection();
    forgetPartitionTables();
    if (!writeImage(data, size, sectors)) std::abort();
    std::string error;
    // A disk whose first bytes are an image format's signature is taken
    // for that format, and one its library cannot read is refused.
    if (!pc::attachDisk(0x80, imagePath, error)) return 0;
    if ((flags & 1) && !pc::attachDisk(0x81, imagePath, error)) return 0;
    BiosDisk::detect();
    if (flags & 2)
        for (int d = 2; d < diskCount; ++d) diskTable[d].useLba = 1;
    writeTestDump();
    if (!buildDriveTable(0)) return 0;
    for (uint8_t i = 0; i < driveCount; ++i) {
        const DriveEntry& row = DriveTable[i];
        if (!row.hasLetter || (row.kind != kindPrimary && row.kind != kindLogical)) continue;
        readLetterSector(row.index, 0);
        if (fsCode(row.type) != fsNtfs) continue;
        LetterSource source(row.index);
        NtfsVolume volume(&source, nullptr);
        if (!volume.isValid()) continue;
        // As in the volume target: a damaged MFT size claims millions of
        // records, and the listing is a pass over all of them.
        if (volume.recordCount > 4096) volume.recordCount = 4096;
        volume.listFolder(5, 0);
    }
    return 0;
}
