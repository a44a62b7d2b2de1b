// fuzz-seeds OUTDIR
// Writes the seed corpora of the fuzz targets: OUTDIR/volume holds whole
// volumes, OUTDIR/record single 1 KiB MFT records, OUTDIR/index folders
// (a record and its index's streams), OUTDIR/lznt1 the LZNT1
// streams of the shared test data behind the decoder target's three
// bytes of buffer sizes. The volumes are
// made by mkntfs and the NTFS filler, or are the small Windows-written
// images of the shared test data; each is cut down to what the volume
// code reads (boot sector, the first records of the MFT laid right after
// it, non-resident attribute lists) so that one run takes little time.
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "fixtures/image_cache.h"
#include "fixtures/disk_builder.h"
#include "fixtures/ntfs_filler.h"
#include "fixtures/volume_format.h"

namespace {

using Bytes = std::string;

uint64_t le(const Bytes& s, size_t at, int n) {
    uint64_t v = 0;
    for (int i = n - 1; i >= 0; --i) v = (v << 8) | uint8_t(s[at + i]);
    return v;
}
void put(Bytes& s, size_t at, uint64_t v, int n) {
    for (int i = 0; i < n; ++i) s[at + i] = char(v >> (8 * i));
}

// Reads byte ranges of an image file; a range past its end reads as zeros.
class Image {
public:
    Image(const std::string& path, uint64_t start) : file(path, std::ios::binary), base(start) {
        if (!file) throw std::runtime_error("cannot read " + path);
    }
    Bytes read(uint64_t offset, size_t length) {
        Bytes bytes(length, '\0');
        file.clear();
        file.seekg(std::streamoff(base + offset));
        file.read(bytes.data(), std::streamsize(length));
        return bytes;
    }

private:
    std::ifstream file;
    uint64_t base;
};

struct Run {
    uint64_t cluster;  // 0 with `hole`
    uint64_t count;
    bool hole;
};

// A run list, or nothing when it does not decode.
std::vector<Run> decodeRuns(const Bytes& record, size_t at, size_t end) {
    std::vector<Run> runs;
    int64_t cluster = 0;
    while (at < end) {
        uint8_t header = uint8_t(record[at]);
        if (header == 0) return runs;
        int lengthBytes = header & 15, offsetBytes = header >> 4;
        if (lengthBytes == 0 || lengthBytes > 8 || offsetBytes > 8 || at + 1 + lengthBytes + offsetBytes > end)
            return {};
        uint64_t count = le(record, at + 1, lengthBytes);
        if (offsetBytes) {
            uint64_t raw = le(record, at + 1 + lengthBytes, offsetBytes);
            if (offsetBytes < 8 && (raw >> (8 * offsetBytes - 1)) & 1) raw |= ~uint64_t(0) << (8 * offsetBytes);
            cluster += int64_t(raw);
        }
        runs.push_back({offsetBytes ? uint64_t(cluster) : 0, count, offsetBytes == 0});
        at += 1 + lengthBytes + offsetBytes;
    }
    return {};
}

// The record with its sector tails put back, or "" when the update
// sequence does not check out.
Bytes unprotect(Bytes record) {
    size_t array = le(record, 4, 2), count = le(record, 6, 2);
    if (count < 2 || array + 2 * count > record.size() || (count - 1) * 512 > record.size()) return "";
    for (size_t k = 1; k < count; ++k) {
        if (record.compare(k * 512 - 2, 2, record, array, 2) != 0) return "";
        record[k * 512 - 2] = record[array + 2 * k];
        record[k * 512 - 1] = record[array + 2 * k + 1];
    }
    return record;
}

Bytes protect(Bytes record) {
    size_t array = le(record, 4, 2), count = le(record, 6, 2);
    for (size_t k = 1; k < count; ++k) {
        record[array + 2 * k] = record[k * 512 - 2];
        record[array + 2 * k + 1] = record[k * 512 - 1];
        record[k * 512 - 2] = record[array];
        record[k * 512 - 1] = record[array + 1];
    }
    return record;
}

// Calls `visit(offset)` for every attribute of a record whose fix-ups
// were applied.
template <class Visit>
void eachAttribute(const Bytes& record, Visit visit) {
    size_t at = le(record, 0x14, 2);
    size_t used = std::min<size_t>(le(record, 0x18, 4), record.size());
    while (at + 8 <= used) {
        uint32_t type = uint32_t(le(record, at, 4));
        uint32_t length = uint32_t(le(record, at + 4, 4));
        if (type == 0xFFFFFFFFu || length < 0x18 || at + length > used) return;
        visit(at, type, length);
        at += length;
    }
}

// Rewrites the non-resident attribute at `at` to one run of `clusters`
// clusters at `cluster` with the given sizes; false when the run does not
// fit the attribute.
bool relocate(Bytes& record, size_t at, uint32_t length, uint64_t cluster, uint64_t clusters, uint64_t size,
              uint64_t allocated) {
    size_t runs = at + le(record, at + 0x20, 2);
    size_t end = at + length;
    Bytes run(1, '\0');
    auto bytesOf = [](uint64_t v) {
        int n = 1;
        while (n < 8 && (v >> (8 * n)) != 0) ++n;
        return n;
    };
    int lengthBytes = bytesOf(clusters);
    int offsetBytes = bytesOf(cluster);
    if ((cluster >> (8 * offsetBytes - 1)) & 1) ++offsetBytes;  // keep it positive
    if (runs + 2 + lengthBytes + offsetBytes > end) return false;
    record[runs] = char(lengthBytes | offsetBytes << 4);
    put(record, runs + 1, clusters, lengthBytes);
    put(record, runs + 1 + lengthBytes, cluster, offsetBytes);
    for (size_t k = runs + 1 + lengthBytes + offsetBytes; k < end; ++k) record[k] = 0;
    put(record, at + 0x10, 0, 8);  // first VCN
    put(record, at + 0x18, clusters - 1, 8);  // last VCN
    put(record, at + 0x28, allocated, 8);
    put(record, at + 0x30, size, 8);
    put(record, at + 0x38, size, 8);
    return true;
}

struct Volume {
    uint32_t clusterBytes = 0;
    uint32_t recordBytes = 0;
    std::vector<Run> mftRuns;
    uint64_t mftBytes = 0;
};

Bytes readRuns(Image& image, const std::vector<Run>& runs, uint32_t clusterBytes, uint64_t length) {
    Bytes out;
    for (const Run& r : runs) {
        if (out.size() >= length) break;
        uint64_t want = std::min<uint64_t>(r.count * clusterBytes, length - out.size());
        out += r.hole ? Bytes(want, '\0') : image.read(r.cluster * clusterBytes, want);
    }
    out.resize(length, '\0');
    return out;
}

// The volume at `start` of `path`, cut down to its first `maxRecords`
// records; "" when its boot sector or record 0 is not one this tool can
// lay out anew.
Bytes compactVolume(const std::string& path, uint64_t start, uint32_t maxRecords) {
    Image image(path, start);
    Bytes boot = image.read(0, 512);
    if (boot.compare(3, 4, "NTFS") != 0) return "";
    uint8_t spcByte = uint8_t(boot[0x0D]);
    uint32_t sectorsPerCluster = spcByte <= 0x80 ? spcByte : 1u << (256 - spcByte);
    if (sectorsPerCluster == 0 || sectorsPerCluster > 128) return "";
    Volume v;
    v.clusterBytes = sectorsPerCluster * 512;
    int8_t perRecord = int8_t(boot[0x40]);
    v.recordBytes = perRecord < 0 ? 1u << -perRecord : uint32_t(perRecord) * v.clusterBytes;
    if (v.recordBytes != 1024) return "";
    uint64_t mftCluster = le(boot, 0x30, 8);
    Bytes record0 = unprotect(image.read(mftCluster * v.clusterBytes, v.recordBytes));
    if (record0.empty()) return "";
    size_t dataAt = 0;
    uint32_t dataLength = 0;
    eachAttribute(record0, [&](size_t at, uint32_t type, uint32_t length) {
        if (type == 0x80 && record0[at + 8] && record0[at + 9] == 0 && !dataAt) {
            dataAt = at;
            dataLength = length;
        }
    });
    if (!dataAt) return "";
    v.mftRuns = decodeRuns(record0, dataAt + le(record0, dataAt + 0x20, 2), dataAt + dataLength);
    v.mftBytes = le(record0, dataAt + 0x30, 8);
    uint32_t records = uint32_t(std::min<uint64_t>(v.mftBytes / v.recordBytes, maxRecords));
    if (v.mftRuns.empty() || records < 16) return "";
    Bytes mft = readRuns(image, v.mftRuns, v.clusterBytes, uint64_t(records) * v.recordBytes);

    // New layout: boot sector, the MFT from the next cluster on, then the
    // attribute lists that are not resident.
    uint64_t mftStart = (512 + v.clusterBytes - 1) / v.clusterBytes;
    uint64_t mftClusters = (mft.size() + v.clusterBytes - 1) / v.clusterBytes;
    uint64_t next = mftStart + mftClusters;
    Bytes tail;
    for (uint32_t r = 0; r < records; ++r) {
        Bytes record = unprotect(mft.substr(size_t(r) * v.recordBytes, v.recordBytes));
        if (record.empty()) continue;
        bool changed = false;
        eachAttribute(record, [&](size_t at, uint32_t type, uint32_t length) {
            if (!record[at + 8] || length < 0x48) return;
            if (r == 0 && at == dataAt) {
                changed = relocate(record, at, length, mftStart, mftClusters, mft.size(),
                                   mftClusters * v.clusterBytes);
            } else if (type == 0x20) {
                uint64_t size = le(record, at + 0x30, 8);
                std::vector<Run> runs = decodeRuns(record, at + le(record, at + 0x20, 2), at + length);
                if (runs.empty() || size == 0 || size > 0x10000) return;
                Bytes list = readRuns(image, runs, v.clusterBytes, size);
                uint64_t clusters = (size + v.clusterBytes - 1) / v.clusterBytes;
                if (!relocate(record, at, length, next, clusters, size, clusters * v.clusterBytes)) return;
                list.resize(clusters * v.clusterBytes, '\0');
                tail += list;
                next += clusters;
                changed = true;
            }
        });
        if (changed) mft.replace(size_t(r) * v.recordBytes, v.recordBytes, protect(record));
    }
    put(boot, 0x30, mftStart, 8);
    Bytes out = boot;
    out.resize(mftStart * v.clusterBytes, '\0');
    out += mft;
    out.resize(out.size() + (mftClusters * v.clusterBytes - mft.size()), '\0');
    out += tail;
    return out;
}

// Where the index target lays a folder's streams: the template volume's
// first free sector (fuzz_volume.h).
constexpr uint64_t indexFreeSector = 80;

// The folders among the first `maxRecords` records of the volume at
// `start` of `path`, each as the index target takes it: the byte that
// gives the cluster size, the folder's record with its $INDEX_ALLOCATION
// and a non-resident $BITMAP laid anew from indexFreeSector on, an empty
// second record, then those streams; by record number. Every folder whose
// index takes blocks, and the first few whose root holds it all (a volume
// may have hundreds, alike). None when the volume's clusters are not of
// 1, 2, 4 or 8 sectors or its records not of 1 KiB.
std::map<uint32_t, Bytes> indexSeeds(const std::string& path, uint64_t start, uint32_t maxRecords) {
    std::map<uint32_t, Bytes> seeds;
    Image image(path, start);
    Bytes boot = image.read(0, 512);
    uint8_t spc = uint8_t(boot[0x0D]);
    int exponent = spc == 1 ? 0 : spc == 2 ? 1 : spc == 4 ? 2 : spc == 8 ? 3 : -1;
    const uint32_t clusterBytes = spc * 512u;
    int8_t perRecord = int8_t(boot[0x40]);
    uint32_t recordBytes = perRecord < 0 ? 1u << -perRecord : uint32_t(perRecord) * clusterBytes;
    if (boot.compare(3, 4, "NTFS") != 0 || exponent < 0 || recordBytes != 1024) return seeds;
    Bytes record0 = unprotect(image.read(le(boot, 0x30, 8) * clusterBytes, 1024));
    if (record0.empty()) return seeds;
    std::vector<Run> mftRuns;
    uint64_t mftBytes = 0;
    eachAttribute(record0, [&](size_t at, uint32_t type, uint32_t length) {
        if (type != 0x80 || !record0[at + 8] || record0[at + 9] != 0 || !mftRuns.empty()) return;
        mftRuns = decodeRuns(record0, at + le(record0, at + 0x20, 2), at + length);
        mftBytes = le(record0, at + 0x30, 8);
    });
    uint32_t records = uint32_t(std::min<uint64_t>(mftBytes / 1024, maxRecords));
    Bytes mft = readRuns(image, mftRuns, clusterBytes, uint64_t(records) * 1024);
    int rootOnly = 0;
    for (uint32_t r = 0; r < records; ++r) {
        Bytes record = unprotect(mft.substr(size_t(r) * 1024, 1024));
        // Folders in use only.
        if (record.empty() || (le(record, 0x16, 2) & 3) != 3) continue;
        Bytes tail;
        uint64_t next = indexFreeSector / spc;
        bool fits = true;
        eachAttribute(record, [&](size_t at, uint32_t type, uint32_t length) {
            if ((type != 0xA0 && type != 0xB0) || !record[at + 8] || length < 0x48) return;
            std::vector<Run> runs = decodeRuns(record, at + le(record, at + 0x20, 2), at + length);
            uint64_t size = le(record, at + 0x30, 8);
            uint64_t clusters = (size + clusterBytes - 1) / clusterBytes;
            if (runs.empty() || size == 0 || size > (1u << 20) ||
                !relocate(record, at, length, next, clusters, size, clusters * clusterBytes)) {
                fits = false;
                return;
            }
            Bytes stream = readRuns(image, runs, clusterBytes, size);
            stream.resize(clusters * clusterBytes, '\0');
            tail += stream;
            next += clusters;
        });
        if (!fits || (tail.empty() && ++rootOnly > 8)) continue;
        seeds[r] = Bytes(1, char(exponent)) + protect(record) + Bytes(1024, '\0') + tail;
    }
    return seeds;
}

// An index seed whose $INDEX_ALLOCATION has moved into the second record,
// which becomes the folder's extension record, with an $ATTRIBUTE_LIST
// naming it in its place (as Windows leaves a folder whose record grew too
// full); "" when the folder has no allocation or no room for the list.
Bytes withListedAllocation(const Bytes& seed) {
    Bytes folder = unprotect(seed.substr(1, 1024));
    if (folder.empty()) return "";
    size_t moved = 0;
    uint32_t movedLength = 0;
    eachAttribute(folder, [&](size_t at, uint32_t type, uint32_t length) {
        if (type == 0xA0 && !moved) moved = at, movedLength = length;
    });
    if (!moved) return "";
    const Bytes allocation = folder.substr(moved, movedLength);

    // The extension record: the folder's header, its base reference, the
    // allocation and the end marker.
    const uint32_t extensionNumber = 17;
    Bytes extension = folder;
    size_t first = le(extension, 0x14, 2);
    std::fill(extension.begin() + long(first), extension.end(), '\0');
    extension.replace(first, movedLength, allocation);
    put(extension, first + movedLength, 0xFFFFFFFFu, 4);
    put(extension, 0x18, first + movedLength + 8, 4);
    put(extension, 0x16, 1, 2);
    put(extension, 0x20, 16 | le(folder, 0x10, 2) << 48, 8);
    put(extension, 0x2C, extensionNumber, 4);

    // The list's one entry: type, length, name length and offset, first
    // VCN, the holding record's reference, the identifier, the name.
    Bytes entry(0x28, '\0');
    put(entry, 0x00, 0xA0, 4);
    put(entry, 0x04, entry.size(), 2);
    entry[0x06] = 4;
    entry[0x07] = 0x1A;
    put(entry, 0x10, extensionNumber | le(folder, 0x10, 2) << 48, 8);
    put(entry, 0x18, le(allocation, 0x0E, 2), 2);
    const char i30[] = {'$', 0, 'I', 0, '3', 0, '0', 0};
    entry.replace(0x1A, sizeof i30, Bytes(i30, sizeof i30));
    Bytes list(0x18, '\0');
    put(list, 0x00, 0x20, 4);
    put(list, 0x04, 0x18 + entry.size(), 4);
    put(list, 0x0A, 0x18, 2);
    put(list, 0x0E, 0x7E, 2);
    put(list, 0x10, entry.size(), 4);
    put(list, 0x14, 0x18, 2);
    list += entry;
    uint64_t used = le(folder, 0x18, 4) - movedLength + list.size();
    if (used > 1024) return "";
    folder.replace(moved, movedLength, list);
    folder.resize(1024, '\0');
    put(folder, 0x18, used, 4);
    return seed.substr(0, 1) + protect(folder) + protect(extension) + seed.substr(1 + 2048);
}

// The records of an $MFT stream (1 KiB records) that carry a signature,
// by record number.
std::map<size_t, Bytes> recordsOf(const Bytes& mft) {
    std::map<size_t, Bytes> out;
    for (size_t at = 0; at + 1024 <= mft.size(); at += 1024) {
        Bytes r = mft.substr(at, 1024);
        if (r.compare(0, 4, "FILE") == 0 || r.compare(0, 4, "BAAD") == 0) out[at / 1024] = r;
    }
    return out;
}

std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void writeSeed(const std::string& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + path);
}

struct Fill {
    const char* name;
    uint32_t megabytes;
    uint32_t clusterBytes;
    const char* script;
};

// What the NTFS code must cope with, each in a small volume: DOS names as
// Windows makes them, POSIX-only names, hard links, named streams,
// deleted and reused entries, compressed and sparse data, attribute lists.
const Fill fills[] = {
    {"empty", 2, 512, ""},
    {"windows", 4, 1024, R"(names windows
time 2004-02-29 13:45
dir /WINDOWS
dir /WINDOWS/SYSTEM32
file /WINDOWS/SYSTEM32/CONFIG.NT size=2400
file "/WINDOWS/Setup Log.txt" size=9000
file /WINDOWS/readme.txt text="read me\r\n" dos=README.TXT
file /WINDOWS/frag1.dat size=700 dos=merged
file "/Blüte.jpg" size=3000 text=random
stream "/Blüte.jpg" name=SummaryInformation size=400
link /WINDOWS/CONFIG.LNK /WINDOWS/SYSTEM32/CONFIG.NT
dir /ARCHIVE compressed
file /ARCHIVE/BIGLOG.TXT size=40K
file /PAGEFILE.SYS size=200K sparse
dir /TEMP
file /TEMP/~WRL0001.TMP size=5000
file "/TEMP/Draft letter.doc" size=1200
dir /TEMP/OLDSTUFF
file /TEMP/OLDSTUFF/NOTES.TXT size=900
delete /TEMP/~WRL0001.TMP
delete "/TEMP/Draft letter.doc" as=ntfs-3g
delete /TEMP/OLDSTUFF/NOTES.TXT
delete /TEMP/OLDSTUFF
file /TEMP/NEW.TXT size=300 reuse=/TEMP/~WRL0001.TMP
file /DEFRAG.DAT fragments=170 size=170K
)"},
    // Folders whose indexes take blocks: 300 names (some deleted, their
    // entries left in the slack), and long names with DOS names beside.
    {"folders", 8, 4096, R"(bulk /many count=300 per-folder=300
bulk-delete /many every=9
names windows
dir /DOCS
file "/DOCS/Quarterly report one.doc" size=100
file "/DOCS/Quarterly report two.doc" size=100
file "/DOCS/Quarterly report three.doc" size=100
file "/DOCS/Quarterly report four.doc" size=100
file "/DOCS/Minutes of the meeting.txt" size=100
file "/DOCS/Letter to the bank.txt" size=100
file /DOCS/readme.txt text="read me" dos=README.TXT
delete "/DOCS/Quarterly report two.doc"
)"},
    {"posix", 2, 512, R"(names posix
time 2021-06-01 08:00
dir /docs
file "/docs/Newer Windows file.txt" size=1000
file "/docs/Полиморфизм.txt" size=200
file /docs/a.b.c.d size=10
file "/docs/ends with dot." size=10
stream /docs/a.b.c.d name=Zone.Identifier text="[ZoneTransfer]\r\nZoneId=3\r\n"
link /hardlink.txt "/docs/Newer Windows file.txt"
file /packed.log size=20K compressed
file /holes.bin size=100K sparse
file /gone.txt size=3000
delete /gone.txt
dir /old
file /old/x size=10
delete /old/x as=ntfs-3g
delete /old
)"},
};

struct Shared {
    const char* path;
    bool disk;  // partitioned: the volume is the first partition
};

// The small images; the large ones add nothing these do not have.
const Shared sharedVolumes[] = {
    {"dfir_ntfs/file_4k.bin.xz", false},
    {"dftt/7-ntfs-undel.dd.xz", false},
    {"dftt/8-jpeg-search.dd.xz", false},
    {"logfileparser/SampleTinyNtfsVolume-partition.dd.xz", false},
    {"rust-ntfs/testfs1.xz", false},
    {"dfir_ntfs/ntfs3_attrlist.raw.xz", false},
    {"dfir_ntfs/ntfs_index.raw.xz", true},
};

const char* sharedDumps[] = {
    "ez-mft/xw.mft.xz",
    "libfsntfs/mft_metadata_file.1.xz",
};

// The decoder target's input: an output buffer of `outputSize` bytes, all
// of them wanted, then the stream.
Bytes lznt1Seed(uint32_t outputSize, const Bytes& stream) {
    uint32_t n = outputSize - 1;
    Bytes seed = {char(n & 0xFF), char((n >> 8) & 0xFF), char((n >> 16) & 1)};
    return seed + stream;
}

Bytes fromHex(const std::string& hex) {
    Bytes bytes;
    for (size_t k = 0; k + 1 < hex.size(); k += 2) bytes.push_back(char(std::stoul(hex.substr(k, 2), nullptr, 16)));
    return bytes;
}

// Every vector of the table, and every unit with its plain text's size
// (rounded up to a whole unit of 4096-byte chunks) as the buffer.
int addLznt1Seeds(const std::string& testdata, const std::string& out) {
    int seeds = 0;
    std::ifstream table(testdata + "/lznt1/vectors.tsv");
    for (std::string line; std::getline(table, line);) {
        if (line.empty() || line[0] == '#' || line.rfind("id\t", 0) == 0) continue;
        std::vector<std::string> fields;
        size_t from = 0;
        for (size_t tab; (tab = line.find('\t', from)) != std::string::npos; from = tab + 1)
            fields.push_back(line.substr(from, tab - from));
        fields.push_back(line.substr(from));
        if (fields.size() < 3) continue;
        writeSeed(out + "/" + fields[0], lznt1Seed(8192, fromHex(fields[2])));
        ++seeds;
    }
    for (const char* unit : {"ramslack-1txt.cu", "tinyvol-suspicious-zip-unit0.cu",
                             "tinyvol-suspicious-zip-unit166.cu", "libfsntfs-cu.bin", "libfwnt-lznt1.1",
                             "wine-multichunk.bin"}) {
        std::string name = unit;
        Bytes stream = readAll(testdata + "/lznt1/" + name);
        std::string plainName = name.substr(0, name.rfind('.')) + ".expected";
        if (name == "libfwnt-lznt1.1") plainName = name + ".expected";
        Bytes plain = readAll(testdata + "/lznt1/" + plainName);
        if (stream.empty() || plain.empty()) continue;
        uint32_t size = uint32_t(plain.size());
        writeSeed(out + "/" + name, lznt1Seed(size, stream));
        writeSeed(out + "/" + name + "-unit", lznt1Seed((size + 4095) / 4096 * 4096, stream));
        seeds += 2;
    }
    return seeds;
}

// A disk as the partition-scan target takes it: its size in sectors, a
// flag byte, then the sectors that matter to the scan and the dump, each
// behind its LBA: every sector that ends in 55h AAh (partition tables and
// boot sectors), every GPT header with the sectors of entries after it,
// and the first MFT records after each boot sector.
Bytes diskSeed(const std::string& path) {
    Bytes image = readAll(path);
    uint64_t sectors = image.size() / 512;
    Bytes seed(5, '\0');
    put(seed, 0, sectors, 4);
    uint32_t entriesLeft = 0, recordsLeft = 0;
    for (uint64_t lba = 0; lba < sectors; ++lba) {
        Bytes sector = image.substr(size_t(lba * 512), 512);
        bool take = false;
        if (sector.compare(0, 8, "EFI PART") == 0) {
            take = true;
            entriesLeft = 32;
        } else if (entriesLeft) {
            --entriesLeft;
            take = sector != Bytes(512, '\0');
        }
        if (uint8_t(sector[510]) == 0x55 && uint8_t(sector[511]) == 0xAA) {
            take = true;
            recordsLeft = 16;
        } else if (recordsLeft && sector.compare(0, 4, "FILE") == 0) {
            --recordsLeft;
            take = true;
        }
        if (!take) continue;
        Bytes piece(4, '\0');
        put(piece, 0, lba, 4);
        seed += piece + sector;
    }
    return seed;
}

const char* const seedDisks[] = {
    "disk 64M style=track name=fuzz-disk-chain\n"
    "primary start=63 size=20097 fs=fat16 label=BOOT active\n"
    "extended start=20160 size=80000\n"
    "logical start=20223 size=30177 fs=ntfs label=LOGIC\n"
    "logical start=50463 size=20000 type=0b\n",
    "disk 32M style=track name=fuzz-disk-odd\n"
    "primary start=63 size=10000 type=06\n"
    "extended start=20160 size=40000\n"
    "logical start=20223 size=5000 type=07\n"
    "logical start=30303 size=5000 type=07\n"
    "entry sector=30240 slot=1 type=05 start=0 size=5063 chs=20160\n",
    "disk 64M table=gpt name=fuzz-disk-gpt\n"
    "primary size=20M fs=ntfs label=G1\n"
    "primary size=10M fs=fat16\n",
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2 && argc != 3) {
        std::cerr << "usage: fuzz-seeds OUTDIR [TESTDATA-DIR]\n";
        return 2;
    }
    std::string out = argv[1];
    const char* givenTestdata = std::getenv("QUARRIK_TESTDATA_DIR");
    std::string testdata = argc == 3 ? argv[2] : givenTestdata && *givenTestdata ? givenTestdata : QUARRIK_TESTDATA_DIR;
    try {
        fixtures::makeDirs(out + "/volume");
        fixtures::makeDirs(out + "/record");
        fixtures::makeDirs(out + "/index");
        fixtures::makeDirs(out + "/disk");
        int disks = 0;
        for (const char* description : seedDisks) {
            std::string image = fixtures::buildDisk(description);
            std::string name = description;
            name = name.substr(name.find("name=") + 5);
            name = name.substr(0, name.find('\n'));
            writeSeed(out + "/disk/" + name, diskSeed(image));
            ++disks;
        }
        int volumes = 0, records = 0, streams = 0, folders = 0;
        std::vector<std::string> compacted;
        auto addVolume = [&](const std::string& name, const std::string& path, uint64_t start) {
            for (const auto& [number, seed] : indexSeeds(path, start, 400)) {
                writeSeed(out + "/index/" + name + "-" + std::to_string(number), seed);
                ++folders;
                Bytes listed = withListedAllocation(seed);
                if (listed.empty()) continue;
                writeSeed(out + "/index/" + name + "-" + std::to_string(number) + "-listed", listed);
                ++folders;
            }
            Bytes seed = compactVolume(path, start, 160);
            if (seed.empty()) {
                std::cerr << "fuzz-seeds: " << name << ": not laid out anew\n";
                return;
            }
            writeSeed(out + "/volume/" + name, seed);
            ++volumes;
            compacted.push_back(name);
        };
        auto addRecords = [&](const std::string& name, const Bytes& mft) {
            for (const auto& [number, record] : recordsOf(mft)) {
                // Empty records (nothing after the end marker at 0x38) add nothing.
                if (le(record, 0x18, 4) <= 0x40) continue;
                writeSeed(out + "/record/" + name + "-" + std::to_string(number), record);
                ++records;
            }
        };
        for (const Fill& f : fills) {
            std::string key = std::string(f.script) + "|" + std::to_string(f.megabytes) + "|" +
                              std::to_string(f.clusterBytes) + "|" + fixtures::ntfsFillerVersion();
            std::string image = fixtures::cachedFile(std::string("fuzz-") + f.name, key, "img",
                                                     [&](const std::string& temp) {
                fixtures::FormatOptions o;
                o.fs = fixtures::FsKind::ntfs;
                o.sectors = uint64_t(f.megabytes) * 2048;
                o.clusterSize = f.clusterBytes;
                o.label = "FUZZ";
                fixtures::formatVolume(temp, o);
                if (*f.script) fixtures::fillNtfsVolume(temp, f.script);
            });
            addVolume(f.name, image, 0);
        }
        struct stat st;
        // The LZNT1 streams all come from the test data: without it there
        // is no lznt1 folder, and its replay has nothing to run.
        std::filesystem::remove_all(out + "/lznt1");
        if (stat(testdata.c_str(), &st) != 0) {
            std::cout << "fuzz-seeds: no test data at " << testdata
                      << ": give it with cmake -DQUARRIK_TESTDATA_DIR=DIR or the environment variable "
                         "QUARRIK_TESTDATA_DIR\n";
        } else {
            fixtures::makeDirs(out + "/lznt1");
            for (const Shared& s : sharedVolumes) {
                std::string image = fixtures::unpackXz(testdata + "/" + s.path);
                uint64_t start = 0;
                if (s.disk) start = le(readAll(image).substr(0, 512), 0x1C6, 4) * 512;
                std::string name = s.path;
                name = name.substr(name.find('/') + 1);
                name = name.substr(0, name.find('.'));
                addVolume(name, image, start);
            }
            for (const char* single : {"entry_102130_fixup_issue", "entry_single_file",
                                       "entry_multiple_index_root_entries", "entry_super_long_name_001",
                                       "entry_data_run_at_offset"}) {
                Bytes record = readAll(testdata + "/mft-rs/" + single + ".bin");
                if (record.size() != 1024) continue;
                writeSeed(out + "/record/" + single, record);
                ++records;
            }
            streams = addLznt1Seeds(testdata, out + "/lznt1");
            for (const char* d : sharedDumps) {
                std::string name = d;
                name = name.substr(name.find('/') + 1);
                name = name.substr(0, name.find('.'));
                addRecords(name, readAll(fixtures::unpackXz(testdata + "/" + d)));
            }
        }
        // Records out of every volume seed too (the MFT follows the boot
        // sector's cluster there).
        for (const std::string& name : compacted) {
            Bytes seed = readAll(out + "/volume/" + name);
            uint8_t spc = uint8_t(seed[0x0D]);
            size_t clusterBytes = size_t(spc <= 0x80 ? spc : 1u << (256 - spc)) * 512;
            addRecords(name, seed.substr(size_t(le(seed, 0x30, 8)) * clusterBytes));
        }
        std::cout << "fuzz-seeds: " << volumes << " volumes, " << records << " records, " << folders
                  << " folders, " << streams << " LZNT1 streams, " << disks << " disks in " << out << "\n";
    } catch (const std::exception& e) {
        std::cerr << "fuzz-seeds: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
