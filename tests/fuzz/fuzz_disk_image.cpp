// The input is the files of one disk image, as --disk is given them: the
// file named first (an E01 and its segments, a VHD and its parent, a VMDK
// descriptor and its extents, a QCOW2 overlay and its backing file, the
// segments of a split image, or one file alone), each as
//   1 byte    its name's length, 1 to 40 (0 or fewer bytes left: the end)
//   N bytes   its name (bytes other than letters, digits, '.', '-' and
//             '_' are taken as '_')
//   4 bytes   its length, little-endian (cut at what the input holds)
//   the file's bytes
// at most eight files. They are written to a folder of their own and the
// first is attached as drive 80h, the image formats' libraries and the
// machine's own readers (split images, differencing VHDs, partition
// images) taking it as its content says; then sectors at its start, its
// end and across it are read through interrupt 13h. Each format has its
// own target built from this file (fuzz_ewf_image, fuzz_vhd_image, ...),
// which differ only by their seeds.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "pc/disk_images.h"
#include "pc/machine.h"

namespace {

constexpr size_t maxFiles = 8;
constexpr size_t maxName = 40;

std::string folder;

void removeFiles() {
    DIR* dir = opendir(folder.c_str());
    if (!dir) return;
    while (dirent* e = readdir(dir)) {
        if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
        unlink((folder + "/" + e->d_name).c_str());
    }
    closedir(dir);
}

void setUp() {
    struct stat st {};
    std::string base = stat("/dev/shm", &st) == 0 ? "/dev/shm" : "/tmp";
    std::string pattern = base + "/quarrik-fuzz-image-XXXXXX";
    if (!mkdtemp(pattern.data())) std::abort();
    folder = pattern;
    std::atexit([] {
        removeFiles();
        rmdir(folder.c_str());
    });
}

std::string safeName(const uint8_t* bytes, size_t length) {
    std::string name;
    for (size_t i = 0; i < length; ++i) {
        char c = char(bytes[i]);
        bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                     c == '-' || c == '_';
        name += plain ? c : '_';
    }
    if (name[0] == '.') name[0] = '_';  // never "." nor ".."
    return name;
}

// Writes the files; the path of the first, "" when there is none.
std::string writeFiles(const uint8_t* data, size_t size) {
    std::string first;
    size_t at = 0;
    for (size_t n = 0; n < maxFiles && at < size; ++n) {
        size_t nameLength = data[at++];
        if (nameLength == 0 || nameLength > maxName || size - at < nameLength + 4) break;
        std::string name = safeName(data + at, nameLength);
        at += nameLength;
        uint64_t length = uint64_t(data[at]) | uint64_t(data[at + 1]) << 8 | uint64_t(data[at + 2]) << 16 |
                          uint64_t(data[at + 3]) << 24;
        at += 4;
        if (length > size - at) length = size - at;
        std::string path = folder + "/" + name;
        FILE* f = std::fopen(path.c_str(), "wb");
        if (!f) std::abort();
        if (length && std::fwrite(data + at, 1, size_t(length), f) != length) std::abort();
        std::fclose(f);
        at += size_t(length);
        if (first.empty()) first = path;
    }
    return first;
}

void readSector(uint64_t lba) {
    static const pc::LowBlock low = pc::allocateLow(512);
    uint8_t packet[16] = {0x10, 0, 1, 0};
    std::memcpy(packet + 4, &low.offset, 2);
    std::memcpy(packet + 6, &low.segment, 2);
    std::memcpy(packet + 8, &lba, 8);
    pc::Regs r;
    r.ax = 0x4200;
    r.setDl(0x80);
    r.ptr = packet;
    pc::interrupt(0x13, r);
}

}  // namespace

// libewf (20140813) does not free the buffers of chunks it could not
// read (a segment missing or cut short). The machine asks it for each bad
// chunk once (pc/ewf_image.cpp), so the loss stays with the damage read;
// it is the library's, and is not reported.
extern "C" const char* __lsan_default_suppressions() { return "leak:libewf_chunk_data_initialize\n"; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (folder.empty()) setUp();
    removeFiles();
    std::string image = writeFiles(data, size);
    pc::detachAllDisks();
    std::string error;
    if (!image.empty() && pc::attachDisk(0x80, image, error)) {
        const uint64_t sectors = pc::diskImageInfo(0x80).totalSectors;
        for (uint64_t lba = 0; lba < 16 && lba < sectors; ++lba) readSector(lba);
        for (uint64_t i = 0; i < 32; ++i) readSector(sectors / 32 * i + i);
        for (uint64_t lba = sectors > 16 ? sectors - 16 : 0; lba < sectors; ++lba) readSector(lba);
    }
    pc::detachAllDisks();
    return 0;
}
