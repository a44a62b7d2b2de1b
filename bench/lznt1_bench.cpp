// How fast decompressLznt1 turns a compressed file's units back into its
// data, beside The Sleuth Kit's icat reading (and decompressing) the same
// file from the same image in the same run.
//
//   decode  every unit of the file that holds compressed data, read into
//           memory beforehand through compressedUnitAt and
//           readUnitSectors, decoded into a unit-sized buffer; MB/s of
//           output;
//   icat    icat -o START IMAGE RECORD > /dev/null: the whole file, its
//           reads included, so a floor the decoder alone must beat.
//
// Times are the best of --runs runs after one warm-up run. The exit
// status is 1 when the decoder is slower than icat on any file.
//
//   lznt1_bench [--runs N]
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "bench_support.h"
#include "fixtures/disk_builder.h"
#include "fs/image_source.h"
#include "fs/lznt1.h"
#include "fs/ntfs_volume.h"

using namespace bench;

namespace {

const uint32_t volumeStart = 2048;
const char* benchDisk = R"(disk 96M name=lznt1-bench
primary start=2048 fs=ntfs label=BENCH
  dir /PACKED compressed
  file /PACKED/LINES.TXT size=24M
  file /PACKED/PROSE.TXT size=16M text="It was the best of times, it was the worst of times, it was the age of wisdom, it was the age of foolishness, it was the epoch of belief, it was the epoch of incredulity, it was the season of Light, it was the season of Darkness.\r\n"
  file /PACKED/MIXED.BIN size=16M text=mixed
)";

struct Unit {
    std::vector<uint8_t> stored;
    uint32_t unitBytes;
    uint32_t wanted;
};

}  // namespace

int main(int argc, char** argv) {
    int runs = 5;
    if (!readOptions(argc, argv, {countOption("--runs", runs)})) return 2;
    std::string image = builtImage([] { return fixtures::buildDisk(benchDisk); });
    if (image.empty()) return 2;
    fs_testing::FileSource source(image, uint64_t(volumeStart) * 512);
    NtfsVolume volume(&source, nullptr);
    if (!volume.isValid()) {
        std::fprintf(stderr, "lznt1_bench: the volume does not open\n");
        return 2;
    }
    volume.listFolder(NtfsVolume::rootRecord, 0);
    uint32_t packed = 0;
    for (uint16_t i = 0; i < volume.itemCount; ++i)
        if (std::string(volume.itemLongName(i).text()) == "PACKED") packed = volume.itemRecord(i);
    volume.listFolder(packed, 0);
    std::vector<std::pair<uint32_t, std::string>> files;
    for (uint16_t i = 0; i < volume.itemCount; ++i)
        if (!volume.itemIsFolder(i)) files.push_back({volume.itemRecord(i), volume.itemLongName(i).text()});
    int status = 0;
    for (const auto& [record, name] : files) {
        if (!volume.openFile(record)) continue;
        uint32_t size = volume.currentItem.size;
        uint32_t remaining = size;
        std::vector<Unit> units;
        uint64_t output = 0;
        for (uint32_t index = 0; remaining > 0;) {
            uint64_t first;
            uint32_t count, unit;
            uint16_t answer = volume.compressedUnitAt(index, first, count, unit);
            uint32_t step = answer == unitCompressed ? unit : 1;
            uint32_t length = std::min(step * 512, remaining);
            if (answer == unitCompressed) {
                Unit u{std::vector<uint8_t>(size_t(count) * 512), unit * 512, length};
                if (!volume.readUnitSectors(index, count, u.stored.data())) break;
                units.push_back(std::move(u));
                output += length;
            }
            remaining -= length;
            index += step;
        }
        volume.closeFile();
        if (units.empty()) continue;
        std::vector<uint8_t> plain(units[0].unitBytes);
        bool decoded = true;
        double best = bestOf(runs, [&] {
            for (const Unit& u : units)
                decoded &= decompressLznt1(plain.data(), u.unitBytes, u.stored.data(), uint32_t(u.stored.size()),
                                           u.wanted) == Lznt1Outcome::ok;
        });
        if (!decoded) return 2;
        const std::vector<std::string> icatArgs = icatCommand(image, volumeStart, record);
        bool icatRan = true;
        double bestIcat = bestOf(runs, [&] { icatRan &= runTool(icatArgs); });
        double mb = double(output) / 1e6;
        std::printf("%-10s %7.1f MB in compressed units: decode %7.0f MB/s, icat %5.0f MB/s (whole file)\n",
                    name.c_str(), mb, mb / best, double(size) / 1e6 / bestIcat);
        if (!icatRan) std::printf("  (icat failed: its time means nothing)\n");
        else if (mb / best < double(size) / 1e6 / bestIcat) status = 1;
    }
    return status;
}
