// How fast a file comes off an NTFS volume through the program's own copy
// path, beside The Sleuth Kit's icat doing the same job on the same image
// in the same run:
//
//   copy   copyFile of the open file onto DOS drive C:, a host folder:
//          sectors read through the partition's LetterSource and
//          interrupt 13h (pc/disk_images and its chunk cache), units
//          decoded, data written through interrupt 21h;
//   icat   icat -o START IMAGE RECORD > FILE in the same host folder.
//
// Two files of 256 MiB each: one plain, one LZNT1-compressed (every unit
// a compressed one). Times are the best of --runs runs after a warm-up run
// of each that brings the image into the page cache; the copies made are
// removed between runs, outside the times. The exit status is 1 when a
// copy is slower than icat.
//
//   copy_bench [--runs N] [--megabytes N]
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench_support.h"
#include "copy/copy_engine.h"
#include "disk/partitions.h"
#include "fixtures/disk_builder.h"
#include "fs/current_volume.h"
#include "fs/ntfs_volume.h"
#include "pc/key_script.h"

using namespace bench;

namespace {

uint32_t recordNamed(NtfsVolume& volume, uint32_t folder, const char* name) {
    volume.listFolder(folder, 0);
    for (uint16_t i = 0; i < volume.itemCountValue(); ++i) {
        if (std::string(volume.itemDosName(i).text()) == name) return volume.itemRecord(i);
    }
    return 0;
}

off_t fileSize(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? st.st_size : -1;
}

}  // namespace

int main(int argc, char** argv) {
    int runs = 3;
    uint32_t megabytes = 256;
    if (!readOptions(argc, argv, {countOption("--runs", runs), countOption("--megabytes", megabytes)})) return 2;
    const std::string size = std::to_string(megabytes) + "M";
    // The plain file is random, so no layer can shortcut it; the
    // compressed one is text, as compressed folders mostly hold.
    std::string image = builtImage([&] {
        return fixtures::buildDisk("disk " + std::to_string(2 * megabytes + 100) + "M name=copy-bench\n"
                                   "primary start=2048 fs=ntfs label=BENCH\n"
                                   "  file /PLAIN.BIN size=" + size + " text=random\n"
                                   "  dir /PACKED compressed\n"
                                   "  file /PACKED/TEXT.TXT size=" + size + "\n");
    });
    if (image.empty()) return 2;
    std::string target = std::string(QUARRIK_BINARY_DIR) + "/bench-copy";
    std::filesystem::remove_all(target);
    std::filesystem::create_directories(target);

    const DriveEntry* row = startMachine(image, 'C', target);
    if (!row) return 2;
    // No key is ever waiting: the copy's Esc check finds none.
    pc::setKeyScript({});
    LetterVolume opened(row->index);
    NtfsVolume& volume = opened.volume;
    if (!volume.isValid()) {
        std::fprintf(stderr, "%s: the NTFS volume does not open\n", image.c_str());
        return 2;
    }
    currentVolume = &volume;
    currentSource = &opened.source;

    struct Subject {
        const char* label;
        uint32_t record;
        const char* dosName;
    };
    uint32_t packed = recordNamed(volume, NtfsVolume::rootRecord, "PACKED");
    Subject subjects[] = {{"plain", recordNamed(volume, NtfsVolume::rootRecord, "PLAIN.BIN"), "PLAIN.BIN"},
                          {"LZNT1-compressed", recordNamed(volume, packed, "TEXT.TXT"), "TEXT.TXT"}};

    std::printf("image %s, NTFS at sector %llu; copies go to %s\n", image.c_str(), (unsigned long long)row->start,
                target.c_str());
    std::printf("best of %d runs, %u MiB a file:\n", runs, megabytes);
    bool slower = false;
    bool failed = false;
    for (const Subject& s : subjects) {
        if (!s.record || !volume.openFile(s.record)) {
            std::fprintf(stderr, "%s: not found on the volume\n", s.label);
            return 2;
        }
        const uint32_t bytes = volume.currentItem.size;
        const uint16_t compressed = (volume.currentItem.flags & itemCompressed) ? 1 : 0;
        volume.closeFile();
        std::string copyPath = target + "/" + s.dosName;
        std::string icatPath = target + "/icat.out";
        String destination((std::string("C:\\") + s.dosName).c_str());
        auto removeCopies = [&] {
            std::remove(copyPath.c_str());
            std::remove(icatPath.c_str());
        };
        double copy = bestOf(runs, removeCopies, [&] {
            volume.openFile(s.record);
            copySession.sourceCompressed = uint8_t(compressed);
            copyFile(bytes, destination);
            volume.closeFile();
        });
        bool copyFailed = fileSize(copyPath) != off_t(bytes);
        const std::vector<std::string> icatArgs = icatCommand(image, row->start, s.record);
        bool icatRan = true;
        double icat = bestOf(runs, removeCopies, [&] { icatRan &= runTool(icatArgs, icatPath); });
        bool icatFailed = !icatRan || fileSize(icatPath) != off_t(bytes);
        // The two copies must be the same bytes for the times to mean anything.
        volume.openFile(s.record);
        copySession.sourceCompressed = uint8_t(compressed);
        copyFile(bytes, destination);
        volume.closeFile();
        bool differ = std::system(("cmp '" + copyPath + "' '" + icatPath + "' >&2").c_str()) != 0;
        removeCopies();
        if (copyFailed) std::printf("  (the copy of the %s file did not write all its bytes)\n", s.label);
        if (icatFailed) std::printf("  (icat of the %s file did not write all its bytes)\n", s.label);
        if (differ) std::printf("  (the copy of the %s file differs from icat's)\n", s.label);
        failed |= copyFailed || icatFailed || differ;
        double mb = double(bytes) / (1024.0 * 1024.0);
        std::printf("  %-18s copyFile %8.1f MB/s (%6.3f s)   icat %8.1f MB/s (%6.3f s)   copy / icat time = %.2f\n",
                    s.label, mb / copy, copy, mb / icat, icat, copy / icat);
        slower |= copy > icat;
    }
    if (failed) std::printf("  (so the times mean nothing)\n");
    std::printf("\n%s\n", slower ? "SLOWER than icat" : "no slower than icat");
    currentVolume = nullptr;
    currentSource = nullptr;
    return slower || failed ? 1 : 0;
}
