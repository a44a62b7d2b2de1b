// How long listing the root folder of a volume of many MFT records takes
// through the program's own path, beside The Sleuth Kit doing the same
// job on the same image in the same run:
//
//   pass   NtfsVolume::listFolder(5, page) over every page, on a volume
//          opened through the partition's LetterSource, reading through
//          interrupt 13h of the BIOS disk path (pc/disk_images and its
//          chunk cache), with Unicode.dat open as the main screen has it;
//   fls    fls -o START IMAGE: the root folder, deleted entries included,
//          which makes it read every MFT record as the pass does;
//   icat   icat -o START IMAGE 0: the MFT's bytes read raw, the floor of
//          any pass over them.
//
// Then the BIOS disk path on its own: N single-sector reads through
// interrupt 13h (and through the program's disk layers above it) against
// one pread() system call per sector.
//
// Times are the best of --runs runs, after one warm-up run of each that
// brings the image into the page cache. The exit status is 1 when the
// listing pass is slower than fls.
//
//   ntfs_listing_bench [--files N] [--runs N] [--image PATH] [--pass-only]
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "bench_support.h"
#include "browser/folder_browser.h"
#include "disk/bios_disk.h"
#include "disk/partitions.h"
#include "disk/sector_source.h"
#include "fixtures/large_mft_disk.h"
#include "fs/name_conversion.h"
#include "fs/ntfs_volume.h"
#include "pc/disk_images.h"
#include "pc/machine.h"
#include "shell/startup.h"

using namespace bench;

namespace {

std::string outputOf(const std::string& command) {
    std::string text;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[4096];
        size_t n;
        while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) text.append(buffer, n);
        pclose(pipe);
    }
    return text;
}

size_t lineCount(const std::string& text) { return size_t(std::count(text.begin(), text.end(), '\n')); }

struct Listing {
    uint32_t entries = 0;
    uint32_t deleted = 0;
    uint16_t pages = 0;
};

// Every page of the root folder, as the browser asks for them.
Listing listRoot(NtfsVolume& volume) {
    Listing listing;
    for (uint16_t page = 0;; ++page) {
        uint8_t status = volume.listFolder(NtfsVolume::rootRecord, page);
        ++listing.pages;
        for (uint16_t i = 0; i < volume.itemCountValue(); ++i) {
            ++listing.entries;
            if (volume.itemIsDeleted(i)) ++listing.deleted;
        }
        if (status != listingMore) break;
    }
    return listing;
}

}  // namespace

int main(int argc, char** argv) {
    uint32_t files = 100000;
    int runs = 5;
    std::string image;
    bool passOnly = false;  // for a profiler: only the listing pass, --runs times
    if (!readOptions(argc, argv,
                     {numberOption("--files", files), countOption("--runs", runs), pathOption("--image", image),
                      flagOption("--pass-only", passOnly)}))
        return 2;
    if (image.empty()) image = builtImage([&] { return fixtures::buildLargeMftDisk(files); });
    if (image.empty()) return 2;

    // The machine as `quarrik --disk 80h=IMAGE --drive A=BUILD` has it.
    const DriveEntry* row = startMachine(image, 'A', QUARRIK_BINARY_DIR);
    if (!row) return 2;
    const uint8_t letter = row->index;
    const uint32_t start = row->start;
    openUnicodeTable();

    LetterVolume probe(letter, scanProgress);
    if (!probe.volume.isValid()) {
        std::fprintf(stderr, "%s: the NTFS volume at sector %u does not open\n", image.c_str(), start);
        return 2;
    }
    const uint32_t records = probe.volume.recordCount;
    uint64_t readsBefore = pc::biosSectorReads();
    Listing listing = listRoot(probe.volume);  // the first one also gathers the taken names
    uint64_t firstReads = pc::biosSectorReads() - readsBefore;
    readsBefore = pc::biosSectorReads();
    listRoot(probe.volume);
    uint64_t passReads = pc::biosSectorReads() - readsBefore;

    std::printf("image %s\n", image.c_str());
    std::printf("NTFS at sector %u: %u MFT records of %u sectors; Unicode.dat %s\n", start, records,
                unsigned(probe.volume.sectorsPerRecord), unicodeHandle ? "open" : "missing");
    std::printf("root folder: %u entries (%u deleted) on %u page(s); BIOS sector reads: %llu for the first "
                "listing, %llu for a listing\n",
                listing.entries, listing.deleted, unsigned(listing.pages), (unsigned long long)firstReads,
                (unsigned long long)passReads);

    if (passOnly) {
        double pass = bestOf(runs, [&] { listRoot(probe.volume); });
        printTime("listing pass (listFolder 5)", pass);
        return 0;
    }

    std::string startText = std::to_string(start);
    std::vector<std::string> flsArgs = flsCommand(image, start);
    std::vector<std::string> icatArgs = icatCommand(image, start, 0);
    std::string flsOutput = outputOf("fls -o " + startText + " '" + image + "'");
    // fls shows the system files too; a listing starts at record 12.
    std::printf("fls lists %zu root entries, system files included\n\n", lineCount(flsOutput));
    bool toolsFailed = false;

    std::printf("best of %d runs:\n", runs);
    double pass = bestOf(runs, [&] { listRoot(probe.volume); });
    double first = bestOf(runs, [&] {
        LetterVolume fresh(letter, scanProgress);
        listRoot(fresh.volume);
    });
    double fls = bestOf(runs, [&] { toolsFailed |= !runTool(flsArgs); });
    double icat = bestOf(runs, [&] { toolsFailed |= !runTool(icatArgs); });
    printTime("listing pass (listFolder 5)", pass, "one read of every record");
    printTime("opening + first listing", first, "two passes: taken names gathered first");
    printTime("fls -o START IMAGE", fls);
    printTime("icat -o START IMAGE 0 > /dev/null", icat);
    std::printf("  pass / fls = %.2f   pass / icat = %.2f   first listing / fls = %.2f\n\n", pass / fls,
                pass / icat, first / fls);
    if (toolsFailed) std::printf("  (fls or icat failed: their times mean nothing)\n\n");

    // The BIOS disk path alone, over the MFT's first sectors in order, as
    // the pass reads them.
    const uint32_t mftSector = probe.volume.params.mftCluster * probe.volume.clusterSectors;
    const uint32_t sectors = std::min<uint32_t>(records * probe.volume.sectorsPerRecord, 200000);
    const pc::LowBlock buffer = pc::allocateLow(512);
    struct Packet {
        uint8_t size, reserved;
        uint16_t blocks, offset, segment;
        uint32_t lbaLow, lbaHigh;
    } __attribute__((packed)) packet{};
    uint32_t failures = 0;
    double interrupt13 = bestOf(runs, [&] {
        for (uint32_t k = 0; k < sectors; ++k) {
            packet = Packet{0x10, 0, 1, buffer.offset, buffer.segment, start + mftSector + k, 0};
            pc::Regs r;
            r.ax = 0x4200;
            r.setDl(0x80);
            r.ptr = &packet;
            pc::interrupt(0x13, r);
            if (r.carry) ++failures;
        }
    });
    const uint8_t disk = letterTable[letter].disk;
    double biosDisk = bestOf(runs, [&] {
        for (uint32_t k = 0; k < sectors; ++k) failures += BiosDisk::readSector(disk, start + mftSector + k) != 0;
    });
    LetterSource source(letter);
    double letterSource = bestOf(runs, [&] {
        for (uint32_t k = 0; k < sectors; ++k) failures += source.readSector(mftSector + k) != 0;
    });
    int fd = open(image.c_str(), O_RDONLY | O_CLOEXEC);
    double preads = bestOf(runs, [&] {
        uint8_t bytes[512];
        for (uint32_t k = 0; k < sectors; ++k)
            failures += pread(fd, bytes, 512, off_t(uint64_t(start + mftSector + k) * 512)) != 512;
    });
    close(fd);
    auto perSector = [&](double seconds) { return seconds * 1e9 / sectors; };
    std::printf("%u single-sector reads from the MFT's start:\n", sectors);
    std::printf("  %-34s %9.1f ns a sector\n", "interrupt 13h function 42h", perSector(interrupt13));
    std::printf("  %-34s %9.1f ns a sector\n", "BiosDisk::readSector", perSector(biosDisk));
    std::printf("  %-34s %9.1f ns a sector\n", "LetterSource::readSector", perSector(letterSource));
    std::printf("  %-34s %9.1f ns a sector\n", "pread() of 512 bytes", perSector(preads));
    std::printf("  pread / interrupt 13h = %.1f\n", preads / interrupt13);

    // Unicode.dat as the name conversion reads it: a seek and a one-byte
    // read through interrupt 21h for every character, against the same two
    // system calls on the host.
    if (unicodeHandle) {
        const uint32_t characters = 1000000;
        uint8_t sink = 0;
        double dosCalls = bestOf(runs, [&] {
            for (uint32_t k = 0; k < characters; ++k) {
                uint8_t character = tableCharacter(uint16_t('A' + k % 26));
                sink = uint8_t(sink + character);
            }
        });
        std::string table = std::string(QUARRIK_BINARY_DIR) + "/Unicode.dat";
        int tableFd = open(table.c_str(), O_RDONLY | O_CLOEXEC);
        double hostCalls = bestOf(runs, [&] {
            for (uint32_t k = 0; k < characters; ++k) {
                uint8_t character = 0;
                lseek(tableFd, off_t('A' + k % 26), SEEK_SET);
                failures += read(tableFd, &character, 1) != 1;
                sink = uint8_t(sink + character);
            }
        });
        close(tableFd);
        std::printf("\n%u characters looked up in Unicode.dat:\n", characters);
        std::printf("  %-34s %9.1f ns a character\n", "interrupt 21h 42h + 3Fh", dosCalls * 1e9 / characters);
        std::printf("  %-34s %9.1f ns a character\n", "lseek() + read()", hostCalls * 1e9 / characters);
        asm volatile("" : : "r"(sink));
    }
    if (failures) std::printf("  (%u reads failed)\n", failures);

    bool slower = pass > fls;
    std::printf("\n%s\n", slower ? "SLOWER than fls" : "no slower than fls");
    return slower ? 1 : 0;
}
