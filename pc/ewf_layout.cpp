#include "pc/ewf_layout.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "pc/header_bytes.h"

namespace pc {

namespace {

using header_bytes::littleEndian;

// A segment file: its 13-byte header, then sections, each led by a
// 76-byte descriptor (little-endian), the last one "next" or "done".
constexpr uint64_t fileHeaderBytes = 13;
namespace descriptor {
constexpr size_t bytes = 76;
constexpr size_t type = 0;   // 16 bytes of text
constexpr size_t next = 16;  // 64-bit, where the next section starts
constexpr size_t size = 24;  // 64-bit, this section's, descriptor included
}  // namespace descriptor
// A table section: a 24-byte header (the entries' count, the base they
// are offsets from), then one 32-bit entry a chunk, its top bit telling
// a compressed chunk.
namespace table {
constexpr size_t count = 0;
constexpr size_t base = 8;  // 64-bit
constexpr size_t bytes = 24;
constexpr uint32_t offsetMask = 0x7FFFFFFF;
}  // namespace table

// What libewf reads whole of a section other than the chunks' own: its
// tables of 65534 entries are 256 KiB, headers a few kilobytes.
constexpr uint64_t maxSectionBytes = 64ull << 20;
constexpr int maxSections = 1 << 16;

struct Section {
    char type[17] = {};
    uint64_t at = 0, size = 0;
};

bool isType(const Section& s, const char* type) { return std::strcmp(s.type, type) == 0; }

// The sections of the segment up to its end, or up to where it is cut
// short; false with `error` when a descriptor says what no segment holds.
bool sectionsOf(int fd, uint64_t fileSize, std::vector<Section>& sections, std::string& error) {
    uint64_t at = fileHeaderBytes;
    for (int n = 0; n < maxSections; ++n) {
        uint8_t d[descriptor::bytes];
        if (!header_bytes::readExactly(fd, at, d, sizeof d, fileSize))
            return true;  // cut short: libewf fails the chunks it lacks
        Section s;
        std::memcpy(s.type, d + descriptor::type, 16);
        s.at = at;
        s.size = littleEndian(d, descriptor::size, 8);
        const uint64_t next = littleEndian(d, descriptor::next, 8);
        if (isType(s, "next") || isType(s, "done")) return true;
        if (!isType(s, "sectors") && s.size > maxSectionBytes) {
            error = "its " + std::string(s.type) + " section says it is " + std::to_string(s.size) + " bytes";
            return false;
        }
        if (next <= at) {
            error = "its " + std::string(s.type) + " section leads back to " + std::to_string(next);
            return false;
        }
        sections.push_back(s);
        at = next;
    }
    error = "more than " + std::to_string(maxSections) + " sections";
    return false;
}

}  // namespace

bool ewfSegmentsSound(const std::vector<std::string>& segments, std::string& error) {
    for (const std::string& path : segments) {
        int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        struct stat st{};
        if (fd < 0 || ::fstat(fd, &st) != 0) {
            if (fd >= 0) ::close(fd);
            continue;  // libewf says what is wrong with it
        }
        std::vector<Section> sections;
        bool sound = sectionsOf(fd, uint64_t(st.st_size), sections, error);
        ::close(fd);
        if (!sound) {
            error = path + ": " + error;
            return false;
        }
    }
    return true;
}

void ewfDamage(const std::vector<std::string>& segments, uint64_t chunkBytes,
               std::vector<std::pair<uint64_t, uint64_t>>& damaged) {
    damaged.clear();
    uint64_t chunk = 0;  // the disk's chunks in the order the tables give them
    for (const std::string& path : segments) {
        int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        struct stat st{};
        if (fd < 0 || ::fstat(fd, &st) != 0) {
            if (fd >= 0) ::close(fd);
            return;
        }
        const uint64_t fileSize = uint64_t(st.st_size);
        std::vector<Section> sections;
        std::string ignored;
        sectionsOf(fd, fileSize, sections, ignored);
        for (const Section& s : sections) {
            // table2 repeats table.
            if (!isType(s, "table")) continue;
            const uint64_t data = s.at + descriptor::bytes;
            uint8_t h[table::bytes];
            if (!header_bytes::readExactly(fd, data, h, sizeof h, fileSize)) continue;
            const uint64_t count = littleEndian(h, table::count, 4);
            const uint64_t base = littleEndian(h, table::base, 8);
            if (count > (fileSize - data - table::bytes) / 4) continue;  // libewf refuses it
            std::vector<uint8_t> entries(size_t(count) * 4);
            if (!header_bytes::readExactly(fd, data + table::bytes, entries.data(), entries.size(), fileSize)) continue;
            for (uint64_t i = 0; i < count; ++i, ++chunk) {
                const uint64_t start = base + (littleEndian(entries.data(), size_t(i) * 4, 4) & table::offsetMask);
                // A chunk as stored is its data, compressed or not, and a
                // checksum, deflate making it a little longer at most; it
                // ends where the next begins. Where the last ends depends
                // on the format's version: only its start is checked.
                bool plausible = start < fileSize;
                if (i + 1 < count) {
                    const uint64_t end = base + (littleEndian(entries.data(), size_t(i + 1) * 4, 4) & table::offsetMask);
                    plausible = plausible && end >= start && end - start <= 2 * chunkBytes + 1024;
                }
                if (plausible) continue;
                const uint64_t first = chunk * chunkBytes;
                if (!damaged.empty() && damaged.back().second == first) damaged.back().second = first + chunkBytes;
                else damaged.push_back({first, first + chunkBytes});
            }
        }
        ::close(fd);
    }
}

}  // namespace pc
