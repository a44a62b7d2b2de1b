#include "browser/dos_file_layer.h"

#include "pc/machine.h"
#include "ui/memory.h"

uint8_t findBuffer[findRecordBytes];

namespace {

constexpr uint16_t errorPathNotFound = 3;
constexpr uint16_t nameOffset = 30;
constexpr uint16_t attributeOffset = 21;
constexpr uint16_t nameBytes = 13;

pc::Regs dosCall(uint16_t ax, const String& path) {
    pc::Regs regs;
    regs.ax = ax;
    regs.ptr = path.text();
    pc::interrupt(0x21, regs);
    return regs;
}

}  // namespace

String currentFolder(uint8_t drive) {
    // DOS writes the folder after the backslash, so a success is already
    // the text to return.
    char buffer[255];
    fillBytes(buffer, 0, sizeof buffer);
    buffer[0] = '\\';
    pc::Regs regs;
    regs.ax = 0x4700;
    regs.setDl(drive);
    regs.ptr = buffer + 1;
    pc::interrupt(0x21, regs);
    buffer[sizeof buffer - 1] = 0;
    if (buffer[1] == 0) return String();
    return String(buffer);
}

uint8_t makeFolder(String path) { return dosCall(0x3900, path).carry ? 0 : 1; }

uint8_t findFirst(String folder) {
    String pattern(folder);
    // "C:\" would become "C:\\*.*", which DOS refuses.
    if (pattern.length() == 3) pattern.resize(2);
    pattern.append("\\*.*");
    pc::Regs area;
    area.ax = 0x1A00;
    area.ptr = findBuffer;
    pc::interrupt(0x21, area);
    pc::Regs find;
    find.ax = 0x4E00;
    find.cx = 0x00FF;
    find.ptr = pattern.text();
    pc::interrupt(0x21, find);
    if (find.carry) {
        fillBytes(findBuffer, 0, findRecordBytes);
        return 0;
    }
    return 1;
}

String findNext(uint8_t& attribute) {
    char name[nameBytes + 1];
    copyBytes(name, findBuffer + nameOffset, nameBytes);
    name[nameBytes] = 0;
    attribute = findBuffer[attributeOffset];
    if (name[0] == 0) return String();
    pc::Regs regs;
    regs.ax = 0x4F00;
    pc::interrupt(0x21, regs);
    if (regs.carry) fillBytes(findBuffer, 0, findRecordBytes);
    return String(name);
}

uint8_t folderExists(String path) {
    // A0h is a name no folder holds: DOS answers "file not found" when the
    // folder is there and "path not found" when it is not.
    String probe(path);
    probe.append("\\\xA0");
    pc::Regs regs = dosCall(0x3D00, probe);
    if (!regs.carry) {
        closeHandle(regs.ax);
        return 1;
    }
    return regs.ax == errorPathNotFound ? 0 : 1;
}

uint8_t fileExists(String path) {
    pc::Regs regs = dosCall(0x3D00, path);
    if (regs.carry) return 0;
    closeHandle(regs.ax);
    return 1;
}

uint16_t createFile(String path) {
    pc::Regs regs;
    regs.ax = 0x3C00;
    regs.cx = 0;
    regs.ptr = path.text();
    pc::interrupt(0x21, regs);
    return regs.carry ? 0 : regs.ax;
}

uint8_t writeFile(uint16_t handle, const void* data, uint16_t count) {
    pc::Regs regs;
    regs.ax = 0x4000;
    regs.bx = handle;
    regs.cx = count;
    regs.ptr = const_cast<void*>(data);
    pc::interrupt(0x21, regs);
    return !regs.carry && regs.ax == count ? 0 : 255;
}

void closeHandle(uint16_t handle) {
    pc::Regs regs;
    regs.ax = 0x3E00;
    regs.bx = handle;
    pc::interrupt(0x21, regs);
}

uint8_t deleteFile(String path) { return dosCall(0x4100, path).carry ? 0 : 1; }

uint8_t isPlainAscii(String text) {
    // The counter is as wide as the length: an 8-bit one would never reach
    // the end of a text longer than 255 characters.
    for (uint16_t i = 0; i < text.length(); ++i) {
        if (uint8_t(text.charAt(i)) > 0x7F) return 0;
    }
    return 1;
}

String shortenPath(String path, uint16_t width) {
    if (path.length() <= width) return path;
    String result(path);
    // Too narrow for "X:..." and a tail: the start is all that fits.
    if (width < 5) {
        result.resize(width);
        return result;
    }
    result.resize(2);
    result.append("...");
    String tail(path);
    tail.dropFirst(uint16_t(path.length() - (width - 5)));
    result.append(tail);
    return result;
}
