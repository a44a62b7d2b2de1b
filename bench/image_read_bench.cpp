// How fast a whole disk comes off an E01 and a QCOW2 image through the
// machine, beside the formats' own tools reading the same image in the
// same run:
//
//   ours      every sector of the disk read once, in order, as the program
//             reads a disk: BiosDisk::readSector, one sector a call,
//             through interrupt 13h, the chunk cache, the read-ahead and
//             the format's library; the image opened anew for each run;
//   ewfexport ewfexport -u -q -t - IMAGE.E01 > /dev/null (libewf's own
//             export of the raw disk);
//   qemu-img  qemu-img convert -n IMAGE.qcow2 into qemu's null-co driver
//             (what /dev/null is to a file: qemu cannot write a raw
//             image to a device file that does not grow).
//
// The disk is an NTFS volume filled with one file of mixed data (pieces
// that compress and pieces that do not), made into an E01 by ewfacquire
// (deflate, 1 MiB segments) and into a QCOW2 by qemu-img convert. Times
// are the best of --runs runs after a warm-up run of each that brings the
// images into the page cache. The exit status is 1 when ours is slower
// than a tool.
//
//   image_read_bench [--runs N] [--megabytes N]
#include <cstdio>
#include <string>
#include <vector>

#include "bench_support.h"
#include "disk/bios_disk.h"
#include "fixtures/disk_builder.h"
#include "fixtures/image_conversions.h"
#include "fixtures/tool_runner.h"
#include "pc/image_openers.h"
#include "tools/disk_machine.h"

using namespace bench;

namespace {

struct Format {
    const char* name;          // of the conversion
    const char* tool;          // the peer's name
    const char* library;       // the one we read it with
    std::string (*version)();  // its version
};

// Reads every sector of drive 80h as the program does; false at the
// first that fails.
bool readWholeDisk() {
    const uint64_t sectors = diskTable[2].totalSectors;
    for (uint64_t lba = 0; lba < sectors; ++lba)
        if (BiosDisk::readSector(2, lba) != 0) return false;
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    int runs = 3;
    uint32_t megabytes = 256;
    if (!readOptions(argc, argv, {countOption("--runs", runs), countOption("--megabytes", megabytes)})) return 2;
    std::string raw = builtImage([&] {
        return fixtures::buildDisk("disk " + std::to_string(megabytes) + "M name=image-read-bench\n"
                                   "primary start=2048 fs=ntfs label=BENCH\n"
                                   "  file /MIXED.BIN size=" + std::to_string(megabytes * 3 / 4) + "M text=mixed\n");
    });
    if (raw.empty()) return 2;
    const Format formats[] = {{"e01", "ewfexport", "libewf", pc::ewfLibraryVersion},
                              {"qcow2", "qemu-img", "libqcow", pc::qcowLibraryVersion}};
    std::printf("A disk of %u MiB read whole, best of %d runs:\n", megabytes, runs);
    // The raw image through the same path: what the machine costs by
    // itself, apart from any format.
    const double rawTime = bestOf(runs, [&] {
        std::string error;
        if (machine::openDiskImage(raw, error)) readWholeDisk();
        machine::closeDisks();
    });
    std::printf("raw:\n");
    printTime("ours, BiosDisk::readSector", rawTime);
    int status = 0;
    for (const Format& f : formats) {
        if (!fixtures::missingTools(f.name).empty() || f.version().empty() || fixtures::findTool(f.tool).empty()) {
            std::printf("%s: skipped (its tools or its library are missing)\n", f.name);
            continue;
        }
        std::string image = builtImage([&] { return fixtures::convertedImage(raw, f.name); });
        if (image.empty()) return 2;
        std::vector<std::string> peer;
        if (std::string(f.name) == "e01") {
            peer = {"ewfexport", "-u", "-q", "-t", "-", image};
        } else {
            peer = {"qemu-img", "convert", "-n", "-f", "qcow2", image, "--target-image-opts",
                    "driver=null-co,size=" + std::to_string(uint64_t(megabytes) << 20)};
        }
        bool read = true;
        const double ours = bestOf(runs, [&] {
            std::string error;
            if (!machine::openDiskImage(image, error)) {
                std::fprintf(stderr, "%s\n", error.c_str());
                read = false;
                return;
            }
            read = readWholeDisk() && read;
            machine::closeDisks();
        });
        bool ran = true;
        const double theirs = bestOf(runs, [&] { ran = runTool(peer) && ran; });
        if (!read || !ran) {
            std::fprintf(stderr, "%s: %s\n", f.name, read ? "the peer tool failed" : "a sector did not read");
            return 2;
        }
        std::printf("%s (through %s %s):\n", f.name, f.library, f.version().c_str());
        printTime("ours, BiosDisk::readSector", ours);
        printTime(f.tool, theirs);
        std::printf("  ratio ours/%s: %.2f\n", f.tool, ours / theirs);
        if (ours > theirs) status = 1;
    }
    return status;
}
