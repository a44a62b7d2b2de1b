// Disk images of every format the machine reads, made by the tools made
// for each (tests/fixtures/image_conversions.h): each reads through the
// BIOS sector for sector as the raw disk it was made from, and a damaged
// or incomplete one is refused with a message that names the file and
// what is wrong, or fails only the sectors the damage holds.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <iostream>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "bios_reads.h"
#include "converted_images.h"
#include "fixtures/disk_builder.h"
#include "fixtures/image_conversions.h"
#include "fixtures/tool_runner.h"
#include "pc/disk_images.h"
#include "run_program.h"
#include "test_data.h"

// libewf (20140813) does not free the buffers of chunks it could not
// read; the damaged E01s below make it lose them (pc/ewf_image.cpp asks
// it for each bad chunk once).
extern "C" const char* __lsan_default_suppressions() { return "leak:libewf_chunk_data_initialize\n"; }

namespace {

namespace stdfs = std::filesystem;
using testing_support::biosRead;
using testing_support::biosSectors;

// An MBR disk with an NTFS primary of files that do not compress, and a
// FAT16 logical drive behind an extended partition.
const char formatsDisk[] = R"(disk 40M name=image-formats
primary start=2048 size=28M fs=ntfs label=FORMATS
  names windows
  dir /DOCS
  file /DOCS/A.TXT size=3000
  file /DOCS/B.BIN size=300000 text=random
  file /DOCS/PACKED.TXT size=200000 compressed
  file /BIG.BIN size=9M text=random
extended
logical fs=fat16
)";

// The disks every conversion is read from whole: a fixture disk, a disk
// Windows partitioned and formatted, and a partition image.
std::string diskNamed(const std::string& name) {
    if (name == "fixture") return fixtures::buildDisk(formatsDisk);
    const std::string xz = name == "windows" ? "dfir_ntfs/ntfs_index.raw.xz" : "dftt/7-ntfs-undel.dd.xz";
    if (!testing_support::testDataPresent()) return "";
    return fixtures::unpackXz(testing_support::testDataPath(xz));
}

class EveryConversion : public ::testing::TestWithParam<std::tuple<std::string, std::string>> {
protected:
    void SetUp() override { pc::detachAllDisks(); }
    void TearDown() override { pc::detachAllDisks(); }
};

// Each sector of the converted disk (80h) and of the raw one (81h) alike,
// read 64 at a time, and the same number of sectors; a partition image is
// shown as the same disk either way.
TEST_P(EveryConversion, ReadsSectorForSectorAsTheRawDisk) {
    const auto& [diskName, conversion] = GetParam();
    SKIP_WITHOUT_CONVERSION(conversion);
    const std::string raw = diskNamed(diskName);
    if (raw.empty()) GTEST_SKIP() << testing_support::testDataMissing();
    const std::string image = fixtures::convertedImage(raw, conversion);
    std::string error;
    ASSERT_TRUE(pc::attachDisk(0x80, image, error)) << error;
    ASSERT_TRUE(pc::attachDisk(0x81, raw, error)) << error;
    const uint64_t sectors = biosSectors(0x81);
    ASSERT_GT(sectors, 0u);
    ASSERT_EQ(biosSectors(0x80), sectors);
    EXPECT_EQ(pc::attachedDiskNote(0x80), pc::attachedDiskNote(0x81)) << "the same disk, the same note";
    std::vector<uint8_t> got(64 * 512), want(64 * 512);
    for (uint64_t lba = 0; lba < sectors; lba += 64) {
        const uint16_t count = uint16_t(sectors - lba < 64 ? sectors - lba : 64);
        ASSERT_EQ(biosRead(0x81, lba, count, want.data()), 0) << "raw, sector " << lba;
        ASSERT_EQ(biosRead(0x80, lba, count, got.data()), 0) << "sector " << lba;
        for (uint16_t i = 0; i < count; ++i)
            ASSERT_EQ(std::memcmp(got.data() + i * 512, want.data() + i * 512, 512), 0) << "sector " << lba + i;
    }
}

INSTANTIATE_TEST_SUITE_P(Disks, EveryConversion,
                         ::testing::Combine(::testing::Values("fixture", "windows", "partition"),
                                            ::testing::ValuesIn(fixtures::allConversions())),
                         [](const auto& param) {
                             std::string name = std::get<0>(param.param) + "_" + std::get<1>(param.param);
                             for (char& c : name)
                                 if (c == '-') c = '_';
                             return name;
                         });

// Every file an image is read from is the disk's, as the image itself
// is: no DOS program may write over a segment, an extent or a parent.
TEST(ImageFiles, EachFileOfAnImageIsTheDisks) {
    const std::string raw = fixtures::buildDisk(formatsDisk);
    for (const char* conversion : {"e01-stream", "split", "vhd-differencing", "vmdk-flat", "vmdk-split",
                                   "qcow2-overlay", "vmdk-snapshot"}) {
        SCOPED_TRACE(conversion);
        if (!testing_support::conversionUnavailable(conversion).empty()) continue;
        const std::string image = fixtures::convertedImage(raw, conversion);
        pc::detachAllDisks();
        std::string error;
        ASSERT_TRUE(pc::attachDisk(0x80, image, error)) << error;
        int files = 0;
        for (const auto& e : stdfs::directory_iterator(stdfs::path(image).parent_path())) {
            if (e.path().filename() == ".done") continue;
            struct stat st {};
            ASSERT_EQ(::stat(e.path().c_str(), &st), 0);
            EXPECT_EQ(pc::attachedDiskOf(st), 0x80) << e.path();
            ++files;
        }
        EXPECT_GE(files, 2);
    }
    pc::detachAllDisks();
}

// ---------------------------------------------------------------------
// Damaged and incomplete images.

// A small disk of data that does not compress, so that an uncompressed
// E01 spreads it over several 1 MiB segments.
const char smallDisk[] = R"(disk 14M name=image-damage
primary start=2048 fs=ntfs label=DAMAGE
  file /DATA.BIN size=7M text=random
)";

std::string readAll(const std::string& path) { return testing_support::readFile(path); }

// Copies the folder of a conversion, so that a case can damage its copy.
std::string copyOf(const std::string& image, const std::string& into) {
    stdfs::copy(stdfs::path(image).parent_path(), into, stdfs::copy_options::recursive);
    return into + "/" + stdfs::path(image).filename().string();
}

void flipByteAt(const std::string& path, uint64_t offset) {
    int fd = ::open(path.c_str(), O_RDWR);
    ASSERT_GE(fd, 0) << path;
    uint8_t byte = 0;
    ASSERT_EQ(::pread(fd, &byte, 1, off_t(offset)), 1);
    byte ^= 0xFF;
    ASSERT_EQ(::pwrite(fd, &byte, 1, off_t(offset)), 1);
    ::close(fd);
}

// A sector from the middle of the disk on that holds data of its own
// (DATA.BIN's), which an uncompressed image stores as it is.
uint64_t dataSector(const std::string& rawBytes) {
    const uint64_t sectors = rawBytes.size() / 512;
    for (uint64_t lba = sectors / 2; lba < sectors; ++lba) {
        const char* s = rawBytes.data() + lba * 512;
        bool zeroRun = false;
        for (size_t i = 0; i + 8 <= 512 && !zeroRun; i += 8) zeroRun = std::memcmp(s + i, "\0\0\0\0\0\0\0\0", 8) == 0;
        if (!zeroRun) return lba;
    }
    return 0;
}

// Flips a byte of the copy of sector `lba` of `raw` in whichever file of
// the folder holds it.
void damageStoredSector(const std::string& raw, uint64_t lba, const std::string& folder) {
    const std::string sector = testing_support::readFileAt(raw, lba * 512, 512);
    for (const auto& e : stdfs::directory_iterator(folder)) {
        size_t at = readAll(e.path().string()).find(sector);
        if (at == std::string::npos) continue;
        flipByteAt(e.path().string(), at + 100);
        return;
    }
    ADD_FAILURE() << "sector " << lba << " is stored nowhere as it is";
}

void putBe64(const std::string& path, uint64_t offset, uint64_t value) {
    std::string bytes(8, '\0');
    for (int i = 7; i >= 0; --i, value >>= 8) bytes[size_t(i)] = char(value & 0xFF);
    int fd = ::open(path.c_str(), O_RDWR);
    ASSERT_GE(fd, 0) << path;
    ASSERT_EQ(::pwrite(fd, bytes.data(), 8, off_t(offset)), 8);
    ::close(fd);
}

uint64_t be64(const std::string& bytes, size_t at) {
    uint64_t v = 0;
    for (int i = 0; i < 8; ++i) v = v << 8 | uint8_t(bytes[at + size_t(i)]);
    return v;
}

// What a case expects: the attach refused with these words in its message,
// or taken, the sectors of `mustFail` failing, every other sector outside
// `mayFail` reading as the raw disk's, none reading other bytes.
struct Damage {
    const char* what;
    const char* conversion;  // the image damaged; nullptr: made by `make` alone
    // Damages the copy at `image` (the folder's first file) of a
    // conversion of `raw`, or makes the case's file in `dir`; answers the
    // file to attach.
    std::function<std::string(const std::string& raw, const std::string& image, const std::string& dir)> make;
    const char* refusal;  // words of the message; nullptr when the disk is taken
    uint64_t mustFailFirst = 0, mustFailEnd = 0;  // sectors [first, end)
    uint64_t mayFailFirst = 0, mayFailEnd = 0;
    const char* note = nullptr;  // words of the note, when there must be one
};

constexpr uint64_t mib = 2048;  // sectors

std::vector<Damage> damages(const std::string& rawBytes) {
    const uint64_t disk = rawBytes.size() / 512;
    const uint64_t data = dataSector(rawBytes);
    // split -b of the conversions: a third of the disk and 1234 bytes.
    const uint64_t stride = rawBytes.size() / 3 + 1234;
    return {
        {"an E01 whose last segment is cut short", "e01-stream",
         [](const std::string&, const std::string& image, const std::string&) {
             std::string last;
             for (const auto& e : stdfs::directory_iterator(stdfs::path(image).parent_path()))
                 if (e.path().extension() != ".done" && e.path().string() > last) last = e.path().string();
             stdfs::resize_file(last, stdfs::file_size(last) / 2);
             return image;
         },
         nullptr, disk - 1, disk, disk - 2 * mib, disk},
        {"an E01 without its third segment", "e01-stream",
         [](const std::string&, const std::string& image, const std::string&) {
             stdfs::remove(stdfs::path(image).replace_extension(".E03"));
             return image;
         },
         nullptr, 5 * mib / 2, 5 * mib / 2 + 1, 2 * mib - 256, disk},
        {"an E01 with a damaged chunk", "e01-stream",
         [data](const std::string& raw, const std::string& image, const std::string&) {
             damageStoredSector(raw, data, stdfs::path(image).parent_path().string());
             return image;
         },
         nullptr, data, data + 1, data - data % 64, data - data % 64 + 64},
        {"a differencing VHD whose parent is missing", "vhd-differencing",
         [](const std::string&, const std::string& image, const std::string&) {
             stdfs::remove(stdfs::path(image).parent_path() / "parent.vhd");
             return image;
         },
         "parent parent.vhd is not beside it"},
        {"a differencing VHD beside another disk of its parent's name", "vhd-differencing",
         [](const std::string& raw, const std::string& image, const std::string&) {
             std::string parent = (stdfs::path(image).parent_path() / "parent.vhd").string();
             stdfs::remove(parent);
             // Made again, it has another identifier.
             fixtures::runToolChecked({"qemu-img", "convert", "-q", "-f", "raw", "-O", "vpc", "-o",
                                       "subformat=dynamic,force_size=on", raw, parent});
             return image;
         },
         "is another disk"},
        {"a truncated dynamic VHD", "vhd-dynamic",
         [](const std::string&, const std::string& image, const std::string&) {
             stdfs::resize_file(image, stdfs::file_size(image) / 2);
             return image;
         },
         "not a readable VHD"},
        {"a VMDK descriptor naming an absent extent", "vmdk-flat",
         [](const std::string&, const std::string& image, const std::string&) {
             stdfs::remove(stdfs::path(image).parent_path() / "disk-flat.vmdk");
             return image;
         },
         "extent disk-flat.vmdk is missing"},
        {"a VMDK snapshot whose parent is missing", "vmdk-snapshot",
         [](const std::string&, const std::string& image, const std::string&) {
             stdfs::remove(stdfs::path(image).parent_path() / "parent.vmdk");
             return image;
         },
         "parent parent.vmdk is not beside it"},
        {"a QCOW2 overlay whose backing file is missing", "qcow2-overlay",
         [](const std::string&, const std::string& image, const std::string&) {
             stdfs::remove(stdfs::path(image).parent_path() / "parent.qcow2");
             return image;
         },
         "backing file parent.qcow2 is not beside it"},
        {"a QCOW2 whose L1 table lies past its end", "qcow2",
         [](const std::string&, const std::string& image, const std::string&) {
             putBe64(image, 40, 1ull << 40);  // the header's L1 table offset
             return image;
         },
         "not a readable QCOW image"},
        {"a QCOW2 with a broken L1 table entry", nullptr,
         [](const std::string& raw, const std::string&, const std::string& dir) {
             // Clusters of 4 KiB: each L1 entry covers 2 MiB of the disk.
             std::string image = dir + "/small-clusters.qcow2";
             fixtures::runToolChecked({"qemu-img", "convert", "-q", "-f", "raw", "-O", "qcow2", "-o",
                                       "cluster_size=4096", raw, image});
             std::string header = testing_support::readFileAt(image, 0, 48);
             putBe64(image, be64(header, 40) + 2 * 8, (1ull << 63) | (1ull << 40));  // L1[2]: far past the end
             return image;
         },
         nullptr, 4 * mib, 6 * mib, 4 * mib, 6 * mib},
        {"an encrypted QCOW2", "qcow2",
         [](const std::string&, const std::string& image, const std::string&) {
             // The header's encryption method: AES, as older qemu made
             // them (the new LUKS ones need a time measurement to make).
             std::string method("\0\0\0\1", 4);
             int fd = ::open(image.c_str(), O_RDWR);
             if (fd >= 0 && ::pwrite(fd, method.data(), 4, 32) != 4) ADD_FAILURE() << "cannot write " << image;
             if (fd >= 0) ::close(fd);
             return image;
         },
         "encrypted"},
        {"a split image with a gap", "split",
         [](const std::string&, const std::string& image, const std::string&) {
             stdfs::remove(stdfs::path(image).replace_extension(".002"));
             return image;
         },
         nullptr, stride / 512 + 1, 2 * stride / 512, stride / 512, 2 * stride / 512 + 1,
         "segment disk.002 of the split image is missing"},
        {"a split image with a segment cut short", "split",
         [stride](const std::string&, const std::string& image, const std::string&) {
             stdfs::resize_file(stdfs::path(image).replace_extension(".002"), stride / 2);
             return image;
         },
         nullptr, (stride + stride / 2) / 512 + 1, 2 * stride / 512, (stride + stride / 2) / 512,
         2 * stride / 512 + 1, "segment disk.002 is shorter than the first"},
        {"a split image with a segment longer than the first", "split",
         [stride](const std::string&, const std::string& image, const std::string&) {
             stdfs::resize_file(stdfs::path(image).replace_extension(".003"), stride + 512);
             return image;
         },
         "longer than the first segment"},
        {"an Ex01 image", nullptr,
         [](const std::string&, const std::string&, const std::string& dir) {
             std::string image = dir + "/disk.Ex01";
             std::string head("EVF2\r\n\x81\0", 8);
             testing_support::writeFile(image, head + std::string(4096, '\1'));
             return image;
         },
         "Ex01"},
        {"a logical evidence file", nullptr,
         [](const std::string&, const std::string&, const std::string& dir) {
             std::string image = dir + "/files.L01";
             testing_support::writeFile(image, std::string("LVF\x09\x0D\x0A\xFF\0\1\0\0", 11) + std::string(4096, '\0'));
             return image;
         },
         "logical evidence"},
    };
}

// Size and time of every file of the case's folder: reading never writes.
std::map<std::string, std::pair<uintmax_t, stdfs::file_time_type>> filesOf(const std::string& dir) {
    std::map<std::string, std::pair<uintmax_t, stdfs::file_time_type>> files;
    for (const auto& e : stdfs::recursive_directory_iterator(dir))
        if (e.is_regular_file()) files[e.path().string()] = {e.file_size(), e.last_write_time()};
    return files;
}

TEST(DamagedImages, AreRefusedWithTheirReasonOrFailOnlyTheirSectors) {
    const std::string raw = fixtures::buildDisk(smallDisk);
    const std::string work = testing_support::freshWorkDir("damaged_images");
    const std::string rawBytes = readAll(raw);
    const uint64_t disk = rawBytes.size() / 512;
    int n = 0;
    for (const Damage& d : damages(rawBytes)) {
        SCOPED_TRACE(d.what);
        const std::string conversion = d.conversion ? d.conversion : "qcow2";
        if (!testing_support::conversionUnavailable(conversion).empty()) {
            std::cout << "[ SKIPPED  ] " << d.what << ": " << testing_support::conversionUnavailable(conversion)
                      << "\n";
            continue;
        }
        const std::string dir = work + "/" + std::to_string(++n);
        std::string image;
        if (d.conversion) {
            image = copyOf(fixtures::convertedImage(raw, d.conversion), dir);
        } else {
            stdfs::create_directories(dir);
        }
        image = d.make(raw, image, dir);
        const auto before = filesOf(dir);
        pc::detachAllDisks();
        std::string error;
        const bool taken = pc::attachDisk(0x80, image, error);
        if (d.refusal) {
            EXPECT_FALSE(taken);
            EXPECT_NE(error.find(d.refusal), std::string::npos) << error;
            EXPECT_NE(error.find(dir), std::string::npos) << "names the file: " << error;
            EXPECT_EQ(filesOf(dir), before) << "an image was written";
            continue;
        }
        ASSERT_TRUE(taken) << error;
        if (d.note) {
            EXPECT_NE(pc::attachedDiskNote(0x80).find(d.note), std::string::npos) << pc::attachedDiskNote(0x80);
        }
        ASSERT_EQ(biosSectors(0x80), disk);
        uint8_t sector[512];
        uint64_t failed = 0;
        for (uint64_t lba = 0; lba < disk; ++lba) {
            const bool reads = biosRead(0x80, lba, 1, sector) == 0;
            const bool mayFail = lba >= d.mayFailFirst && lba < d.mayFailEnd;
            if (lba >= d.mustFailFirst && lba < d.mustFailEnd) {
                EXPECT_FALSE(reads) << "sector " << lba << " reads";
            }
            if (!reads) {
                ++failed;
                EXPECT_TRUE(mayFail) << "sector " << lba << " fails";
            } else {
                ASSERT_EQ(std::memcmp(sector, rawBytes.data() + lba * 512, 512), 0) << "sector " << lba;
            }
        }
        EXPECT_GT(failed, 0u);
        pc::detachAllDisks();
        EXPECT_EQ(filesOf(dir), before) << "an image was written";
    }
    pc::detachAllDisks();
}

// A version 3 QCOW2 keeps a cluster that was written as zeros (qemu's
// write-zeroes, a guest's TRIM) with its stale bytes and a flag; libqcow
// (20201213) gives the stale bytes, the disk has zeros there. And an L2
// entry whose offset is off its cluster (a damaged table) fails only its
// cluster, where libqcow would read past its own buffer.
TEST(QcowImage, ClustersWrittenAsZerosReadAsZerosAndAMisplacedOneFails) {
    if (!testing_support::conversionUnavailable("vmdk-snapshot").empty()) GTEST_SKIP() << "no qemu-io";
    const std::string raw = fixtures::buildDisk(smallDisk);
    const std::string dir = testing_support::freshWorkDir("qcow_zero_clusters");
    const std::string image = dir + "/disk.qcow2";
    fixtures::runToolChecked({"qemu-img", "convert", "-q", "-f", "raw", "-O", "qcow2", "-o", "compat=1.1", raw, image});
    std::string rawBytes = readAll(raw);
    const uint64_t cluster = 64 * 1024;
    // The first two clusters past the partition table's that hold data.
    std::vector<uint64_t> data;
    for (uint64_t at = cluster; at < rawBytes.size() && data.size() < 2; at += cluster)
        if (rawBytes.compare(at, cluster, std::string(cluster, '\0')) != 0) data.push_back(at);
    ASSERT_EQ(data.size(), 2u);
    const uint64_t zeroed = data[0], misplaced = data[1];
    fixtures::runToolChecked({"qemu-io", "-c", "write -z " + std::to_string(zeroed) + " 64k", image});
    // The misplaced cluster's L2 entry: L1[0] names the table.
    const std::string header = testing_support::readFileAt(image, 0, 48);
    const uint64_t table = be64(testing_support::readFileAt(image, be64(header, 40), 8), 0) & 0x00FFFFFFFFFFFE00ull;
    const uint64_t entryAt = table + misplaced / cluster * 8;
    const uint64_t entry = be64(testing_support::readFileAt(image, entryAt, 8), 0);
    ASSERT_NE(entry & 0x00FFFFFFFFFFFE00ull, 0u);
    putBe64(image, entryAt, entry + 0x100);
    std::fill(rawBytes.begin() + long(zeroed), rawBytes.begin() + long(zeroed + cluster), '\0');

    pc::detachAllDisks();
    std::string error;
    ASSERT_TRUE(pc::attachDisk(0x80, image, error)) << error;
    ASSERT_EQ(biosSectors(0x80), rawBytes.size() / 512);
    uint8_t sector[512];
    for (uint64_t lba = 0; lba < rawBytes.size() / 512; ++lba) {
        const bool inMisplaced = lba * 512 >= misplaced && lba * 512 < misplaced + cluster;
        const bool reads = biosRead(0x80, lba, 1, sector) == 0;
        ASSERT_EQ(reads, !inMisplaced) << "sector " << lba;
        if (reads) {
            ASSERT_EQ(std::memcmp(sector, rawBytes.data() + lba * 512, 512), 0) << "sector " << lba;
        }
    }
    pc::detachAllDisks();
}

}  // namespace
