// The long-file-name functions (interrupt 21h, AH=71h) as the tests call
// them. Paths are byte strings: DOS characters, or UTF-16LE from `utf16`
// while the machine's UTF-16 name mode is on.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "dos_calls.h"

namespace long_calls {

using dos_calls::Answer;
using dos_calls::int21;

// UTF-16LE units with the 0000h unit that ends them.
inline std::string utf16(const std::u16string& text) {
    std::string bytes;
    for (char16_t unit : text) {
        bytes += char(unit & 0xFF);
        bytes += char(unit >> 8);
    }
    bytes += std::string(2, '\0');
    return bytes;
}

// AX = 71F0h: BL 1 for UTF-16 names, 0 for DOS characters.
inline Answer nameMode(uint8_t bl) {
    pc::Regs regs;
    regs.ax = 0x71F0;
    regs.setBl(bl);
    return int21(regs);
}

// A call that takes the path at DS:DX; `regs` gives the other registers
// and keeps what the call returns.
inline Answer pathCall(uint16_t ax, const std::string& path, pc::Regs regs = {}) {
    regs.ax = ax;
    regs.ptr = const_cast<char*>(path.c_str());
    Answer a = int21(regs);
    return a;
}

inline Answer makeFolder(const std::string& path) { return pathCall(0x7139, path); }
inline Answer removeFolder(const std::string& path) { return pathCall(0x713A, path); }
inline Answer changeFolder(const std::string& path) { return pathCall(0x713B, path); }
inline Answer deleteFile(const std::string& path) { return pathCall(0x7141, path); }

inline Answer attributes(const std::string& path, uint16_t& cx) {
    pc::Regs regs;
    regs.bx = 0x00;
    regs.ax = 0x7143;
    regs.ptr = const_cast<char*>(path.c_str());
    Answer a = int21(regs);
    cx = regs.cx;
    return a;
}

inline Answer setAttributes(const std::string& path, uint16_t cx) {
    pc::Regs regs;
    regs.bx = 0x01;
    regs.cx = cx;
    return pathCall(0x7143, path, regs);
}

constexpr uint16_t openExisting = 0x01, cutExisting = 0x02, createMissing = 0x10;
constexpr uint16_t readWrite = 0x02, extendedSize = 0x1000;

// 716Ch; `taken` gets CX, the action taken.
inline Answer openLong(const std::string& path, uint16_t mode, uint16_t action, uint16_t* taken = nullptr,
                       uint16_t attributes = 0) {
    pc::Regs regs;
    regs.ax = 0x716C;
    regs.bx = mode;
    regs.cx = attributes;
    regs.dx = action;
    regs.ptr = const_cast<char*>(path.c_str());
    Answer a = int21(regs);
    if (taken) *taken = regs.cx;
    return a;
}

// A new file (or one cut to 0 bytes) holding `bytes`; its error or 0.
inline uint16_t makeFile(const std::string& path, const std::string& bytes, uint16_t mode = readWrite) {
    Answer a = openLong(path, mode, createMissing | cutExisting);
    if (a.carry) return a.ax;
    dos_calls::writeBytes(a.ax, bytes);
    dos_calls::closeFile(a.ax);
    return 0;
}

// What the file holds, or "<error N>".
inline std::string fileBytes(const std::string& path) {
    Answer a = openLong(path, 0, openExisting);
    if (a.carry) return "<error " + std::to_string(a.ax) + ">";
    std::string bytes = dos_calls::readBytes(a.ax, 1000);
    dos_calls::closeFile(a.ax);
    return bytes;
}

inline Answer renameLong(const std::string& from, const std::string& to) {
    pc::Regs regs;
    regs.ax = 0x7156;
    regs.ptr = const_cast<char*>(from.c_str());
    regs.esPtr = const_cast<char*>(to.c_str());
    return int21(regs);
}

// 7142h; `offset` becomes the new position.
inline Answer seekLong(uint16_t handle, uint8_t origin, int64_t& offset) {
    pc::Regs regs;
    regs.ax = 0x7142;
    regs.bx = handle;
    regs.setCl(origin);
    regs.ptr = &offset;
    return int21(regs);
}

// The 318-byte find data record of 714Eh and 714Fh.
struct FindData {
    uint8_t bytes[318];
    uint32_t le32(size_t at) const {
        return uint32_t(bytes[at] | (bytes[at + 1] << 8) | (bytes[at + 2] << 16) | (uint32_t(bytes[at + 3]) << 24));
    }
    uint64_t le64(size_t at) const { return le32(at) | (uint64_t(le32(at + 4)) << 32); }
    uint32_t attributes() const { return le32(0x00); }
    uint64_t written() const { return le64(0x14); }
    uint64_t size() const { return (uint64_t(le32(0x1C)) << 32) | le32(0x20); }
    std::string name() const { return reinterpret_cast<const char*>(bytes + 0x2C); }
    std::string shortName() const { return reinterpret_cast<const char*>(bytes + 0x130); }
};

inline Answer findFirst(const std::string& pattern, FindData& data, uint16_t& handle, uint16_t& conversion,
                        uint16_t cx = 0x00FF, uint16_t si = 0) {
    pc::Regs regs;
    regs.ax = 0x714E;
    regs.cx = cx;
    regs.si = si;
    regs.ptr = const_cast<char*>(pattern.c_str());
    regs.esPtr = data.bytes;
    Answer a = int21(regs);
    handle = regs.ax;
    conversion = regs.cx;
    return a;
}

inline Answer findNext(uint16_t handle, FindData& data, uint16_t& conversion, uint16_t si = 0) {
    pc::Regs regs;
    regs.ax = 0x714F;
    regs.bx = handle;
    regs.si = si;
    regs.esPtr = data.bytes;
    Answer a = int21(regs);
    conversion = regs.cx;
    return a;
}

inline Answer findClose(uint16_t handle) {
    pc::Regs regs;
    regs.ax = 0x71A1;
    regs.bx = handle;
    return int21(regs);
}

// The names a whole search finds, each followed by " *" when CX said '_'
// stands in for characters; or "<error N>".
inline std::vector<std::string> findNames(const std::string& pattern, uint16_t cx = 0x00FF) {
    FindData data;
    uint16_t handle = 0, conversion = 0;
    Answer a = findFirst(pattern, data, handle, conversion, cx);
    if (a.carry) return {"<error " + std::to_string(a.ax) + ">"};
    std::vector<std::string> names;
    for (int guard = 0; guard < 1000 && !a.carry; ++guard) {
        names.push_back(data.name() + (conversion & 1 ? " *" : ""));
        a = findNext(handle, data, conversion);
    }
    EXPECT_EQ(a.ax, pc::errorNoMoreFiles);
    EXPECT_FALSE(findClose(handle).carry);
    return names;
}

}  // namespace long_calls
