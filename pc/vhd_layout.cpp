#include "pc/vhd_layout.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "pc/header_bytes.h"

namespace pc {

namespace {

using header_bytes::bigEndian;
using header_bytes::readExactly;

using namespace vhdLayout;

// The fields read, big-endian, as the VHD format places them.
namespace footer {
constexpr size_t bytes = 512;
constexpr char cookie[8] = {'c', 'o', 'n', 'e', 'c', 't', 'i', 'x'};
constexpr size_t dataOffset = 16;  // of the dynamic header
constexpr size_t currentSize = 48;
constexpr size_t diskType = 60;
constexpr size_t uniqueId = 68;
}  // namespace footer

namespace header {
constexpr size_t bytes = 1024;
constexpr char cookie[8] = {'c', 'x', 's', 'p', 'a', 'r', 's', 'e'};
constexpr size_t tableOffset = 16;
constexpr size_t maxTableEntries = 28;
constexpr size_t blockSize = 32;
constexpr size_t parentUniqueId = 40;
constexpr size_t parentName = 64;  // 256 UTF-16 big-endian units
constexpr size_t parentNameUnits = 256;
constexpr size_t locators = 576;
constexpr size_t locatorCount = 8;
constexpr size_t locatorBytes = 24;
// Within a locator.
constexpr size_t platformCode = 0;
constexpr size_t dataLength = 8;
constexpr size_t dataOffset = 16;
}  // namespace header

// A block of one sector at the least, and at most 256 MiB: a block and
// its bitmap are read whole, and Windows makes 2 MiB ones.
constexpr uint64_t maxBlockBytes = 256ull << 20;
// A locator names a path: a few hundred bytes.
constexpr uint64_t maxLocatorBytes = 4096;

void appendUtf8(std::string& out, uint32_t unit) {
    if (unit < 0x80) {
        out += char(unit);
    } else if (unit < 0x800) {
        out += char(0xC0 | unit >> 6);
        out += char(0x80 | (unit & 0x3F));
    } else {
        out += char(0xE0 | unit >> 12);
        out += char(0x80 | (unit >> 6 & 0x3F));
        out += char(0x80 | (unit & 0x3F));
    }
}

// UTF-16 units up to the first zero, as UTF-8; surrogates are kept as
// they are, one unit at a time (a name of this machine's never has them).
std::string utf16Text(const uint8_t* bytes, size_t units, bool bigEndian) {
    std::string text;
    for (size_t i = 0; i < units; ++i) {
        uint32_t unit = bigEndian ? uint32_t(bytes[2 * i] << 8 | bytes[2 * i + 1])
                                  : uint32_t(bytes[2 * i] | bytes[2 * i + 1] << 8);
        if (unit == 0) break;
        appendUtf8(text, unit);
    }
    return text;
}

// The parent's name from a Windows locator (relative first, then
// absolute), UTF-16 little-endian; "" when there is none.
std::string locatorName(int fd, uint64_t fileSize, const uint8_t* h) {
    for (const char* wanted : {"W2ru", "W2ku"}) {
        for (size_t i = 0; i < header::locatorCount; ++i) {
            const uint8_t* entry = h + header::locators + i * header::locatorBytes;
            if (std::memcmp(entry + header::platformCode, wanted, 4) != 0) continue;
            const uint64_t length = bigEndian(entry, header::dataLength, 4);
            const uint64_t offset = bigEndian(entry, header::dataOffset, 8);
            if (length < 2 || length > maxLocatorBytes) continue;
            std::vector<uint8_t> data(length);
            if (!readExactly(fd, offset, data.data(), data.size(), fileSize)) continue;
            std::string name = utf16Text(data.data(), data.size() / 2, false);
            if (!name.empty()) return name;
        }
    }
    return "";
}

}  // namespace

uint32_t vhdDiskType(int fd, uint64_t fileSize) {
    uint8_t f[footer::bytes];
    if (fileSize < footer::bytes || !readExactly(fd, fileSize - footer::bytes, f, sizeof f, fileSize)) return 0;
    if (std::memcmp(f, footer::cookie, 8) != 0) return 0;
    return uint32_t(bigEndian(f, footer::diskType, 4));
}

bool readVhdHeaders(int fd, uint64_t fileSize, VhdHeaders& headers, std::string& error) {
    uint8_t f[footer::bytes];
    if (fileSize < footer::bytes + header::bytes ||
        !readExactly(fd, fileSize - footer::bytes, f, sizeof f, fileSize) ||
        std::memcmp(f, footer::cookie, 8) != 0) {
        error = "no VHD footer at the end of the file";
        return false;
    }
    headers.diskType = uint32_t(bigEndian(f, footer::diskType, 4));
    headers.currentSize = bigEndian(f, footer::currentSize, 8);
    const uint64_t headerAt = bigEndian(f, footer::dataOffset, 8);
    uint8_t h[header::bytes];
    if (!readExactly(fd, headerAt, h, sizeof h, fileSize) || std::memcmp(h, header::cookie, 8) != 0) {
        error = "its dynamic header is not where its footer says";
        return false;
    }
    headers.blockBytes = bigEndian(h, header::blockSize, 4);
    const uint64_t entries = bigEndian(h, header::maxTableEntries, 4);
    const uint64_t tableAt = bigEndian(h, header::tableOffset, 8);
    const uint64_t blockBytes = headers.blockBytes;
    if (blockBytes < sectorBytes || blockBytes > maxBlockBytes || (blockBytes & (blockBytes - 1)) != 0) {
        error = "a block size of " + std::to_string(blockBytes) + " bytes";
        return false;
    }
    // Each entry takes 4 bytes of the file, which bounds the table.
    if (entries > fileSize / 4 || entries * blockBytes < headers.currentSize) {
        error = "a block table of " + std::to_string(entries) + " entries, which does not fit the disk or the file";
        return false;
    }
    std::vector<uint8_t> table(size_t(entries) * 4);
    if (!readExactly(fd, tableAt, table.data(), table.size(), fileSize)) {
        error = "its block table lies past the end of the file";
        return false;
    }
    headers.table.resize(size_t(entries));
    for (size_t i = 0; i < headers.table.size(); ++i) headers.table[i] = uint32_t(bigEndian(table.data(), 4 * i, 4));
    headers.bitmapBytes = (blockBytes / sectorBytes / 8 + sectorBytes - 1) / sectorBytes * sectorBytes;
    std::memcpy(headers.parentId, h + header::parentUniqueId, 16);
    headers.parentName = utf16Text(h + header::parentName, header::parentNameUnits, true);
    if (headers.parentName.empty()) headers.parentName = locatorName(fd, fileSize, h);
    return true;
}

bool readVhdIdentifier(const std::string& path, uint8_t identifier[16]) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st{};
    uint8_t f[footer::bytes];
    bool read = ::fstat(fd, &st) == 0 && uint64_t(st.st_size) >= footer::bytes &&
                readExactly(fd, uint64_t(st.st_size) - footer::bytes, f, sizeof f, uint64_t(st.st_size)) &&
                std::memcmp(f, footer::cookie, 8) == 0;
    ::close(fd);
    if (read) std::memcpy(identifier, f + footer::uniqueId, 16);
    return read;
}

}  // namespace pc
