#include "copy/dos_file_layer.h"

#include "base/dos_calls.h"
#include "base/memory.h"
#include "copy/host_text.h"
#include "fs/name_conversion.h"

uint8_t findBuffer[findRecordBytes];

namespace {

// What lastFileError answers.
uint16_t lastError = 0;

}  // namespace

namespace {

constexpr uint16_t errorPathNotFound = 3;
constexpr uint16_t nameOffset = 30;
constexpr uint16_t attributeOffset = 21;
constexpr uint16_t nameBytes = 13;

// Whether the last component of `path` names the character table
// (opened from the current folder), in any case.
bool namesTheTable(const String& path) {
    const uint16_t length = textLength(unicodeTableName);
    uint16_t start = path.length();
    for (; start > 0; --start) {
        char c = path.charAt(uint16_t(start - 1));
        if (c == '\\' || c == '/' || c == ':') break;
    }
    if (path.length() - start != length) return false;
    for (uint16_t k = 0; k < length; ++k)
        if (dosUpperCase(uint8_t(path.charAt(uint16_t(start + k)))) != dosUpperCase(uint8_t(unicodeTableName[k])))
            return false;
    return true;
}

// A copy remembers what the table gave while it walks; a file that could
// be the table is about to change, so that is forgotten first.
void forgetTableIfNamed(const String& path) {
    if (namesTheTable(path)) forgetTableCharacters();
}

}  // namespace

namespace {

PathForm form = PathForm::shortNames;

constexpr uint16_t longNameFunctions = 0x4000;
constexpr uint16_t folderAttribute = 0x10;
// The machine takes paths of up to this many UTF-16 units.
constexpr uint16_t widePathUnits = 1024;

// A path as the functions of the layer's form take it: DOS characters as
// they are, UTF-8 as UTF-16 units.
struct FormPath {
    explicit FormPath(const String& path) : text(path) {
        if (form == PathForm::unicode) valid = unitsFromUtf8(path, units, widePathUnits);
    }
    const void* pointer() const { return form == PathForm::unicode ? static_cast<const void*>(units) : text.text(); }
    const String& text;
    bool valid = true;
    uint16_t units[widePathUnits];
};

bool failWith(uint16_t error) {
    lastError = error;
    return false;
}

// One long-name call in the form's spelling: the machine's UTF-16 names are
// switched on around it only, so that nothing else the program asks of DOS
// meets them.
template <class Call>
uint16_t longCall(Call call) {
    if (form != PathForm::unicode) return call();
    if (uint16_t error = dos::setNameMode(1)) return error;
    uint16_t error = call();
    dos::setNameMode(0);
    return error;
}

}  // namespace

void setPathForm(PathForm newForm) { form = newForm; }
PathForm pathForm() { return form; }

PathForm pathFormFor(const String& path) {
    if (path.length() < 2 || path.charAt(1) != ':') return PathForm::shortNames;
    char root[4] = {path.charAt(0), ':', '\\', 0};
    uint16_t flags = 0;
    if (dos::volumeFlags(root, flags) || !(flags & longNameFunctions)) return PathForm::shortNames;
    // A DOS with the machine's UTF-16 names answers the switch.
    if (dos::setNameMode(0)) return PathForm::longNames;
    return PathForm::unicode;
}

String currentFolder(uint8_t drive) {
    // DOS writes the folder after the backslash, so a success is already
    // the text to return.
    char buffer[255];
    fillBytes(buffer, 0, sizeof buffer);
    buffer[0] = '\\';
    dos::currentFolder(drive, buffer + 1);
    buffer[sizeof buffer - 1] = 0;
    if (buffer[1] == 0) return String();
    return String(buffer);
}

bool makeFolder(String path) {
    if (form == PathForm::shortNames) return (lastError = dos::makeFolder(path.text())) == 0;
    FormPath name(path);
    if (!name.valid) return failWith(errorPathNotFound);
    lastError = longCall([&] { return dos::makeFolderLong(name.pointer()); });
    return lastError == 0;
}

bool findFirst(String folder) {
    String pattern(folder);
    // "C:\" would become "C:\\*.*", which DOS refuses.
    if (pattern.length() == 3) pattern.resize(2);
    pattern.append("\\*.*");
    dos::setTransferArea(findBuffer);
    if (dos::findFirst(pattern.text(), 0x00FF)) {
        fillBytes(findBuffer, 0, findRecordBytes);
        return false;
    }
    return true;
}

String findNext(uint8_t& attribute) {
    char name[nameBytes + 1];
    copyBytes(name, findBuffer + nameOffset, nameBytes);
    name[nameBytes] = 0;
    attribute = findBuffer[attributeOffset];
    if (name[0] == 0) return String();
    if (dos::findNext()) fillBytes(findBuffer, 0, findRecordBytes);
    return String(name);
}

namespace {

// The attributes of `path` in a long-name form; 0 when it is not there.
uint16_t longAttributes(const String& path, uint16_t& attributes) {
    FormPath name(path);
    if (!name.valid) return errorPathNotFound;
    return longCall([&] { return dos::attributesLong(name.pointer(), attributes); });
}

}  // namespace

bool folderExists(String path) {
    if (form != PathForm::shortNames) {
        uint16_t attributes = 0;
        return !longAttributes(path, attributes) && (attributes & folderAttribute);
    }
    // A0h is a name no folder holds: DOS answers "file not found" when the
    // folder is there and "path not found" when it is not.
    String probe(path);
    probe.append("\\\xA0");
    uint16_t handle = 0;
    uint16_t error = dos::open(probe.text(), 0, handle);
    if (!error) {
        closeHandle(handle);
        return true;
    }
    return error != errorPathNotFound;
}

bool fileExists(String path) {
    uint16_t handle = 0;
    if (form != PathForm::shortNames) {
        FormPath name(path);
        if (!name.valid) return false;
        if (longCall([&] { return dos::openLong(name.pointer(), 0, dos::openExisting, handle); })) return false;
        closeHandle(handle);
        return true;
    }
    if (dos::open(path.text(), 0, handle)) return false;
    closeHandle(handle);
    return true;
}

uint16_t createFile(String path, bool large) {
    forgetTableIfNamed(path);
    uint16_t handle = 0;
    if (form == PathForm::shortNames) {
        lastError = large ? 0x05 : dos::create(path.text(), 0, handle);
        return handle;
    }
    FormPath name(path);
    if (!name.valid) {
        failWith(errorPathNotFound);
        return 0;
    }
    const uint16_t mode = uint16_t(0x02 | (large ? dos::extendedSize : 0));
    lastError = longCall([&] {
        return dos::openLong(name.pointer(), mode, dos::openExisting | dos::truncateExisting | dos::createMissing,
                             handle);
    });
    return lastError ? 0 : handle;
}

uint16_t createNewFile(String path, bool large) {
    if (form == PathForm::shortNames) {
        failWith(0x01);  // no such function in a DOS of 8.3 names
        return 0;
    }
    forgetTableIfNamed(path);
    FormPath name(path);
    if (!name.valid) {
        failWith(errorPathNotFound);
        return 0;
    }
    uint16_t handle = 0;
    const uint16_t mode = uint16_t(0x02 | (large ? dos::extendedSize : 0));
    lastError = longCall([&] { return dos::openLong(name.pointer(), mode, dos::createMissing, handle); });
    return lastError ? 0 : handle;
}

bool seekTo(uint16_t handle, uint64_t position) {
    if (form != PathForm::shortNames) lastError = dos::seekLong(handle, position);
    else if (position > 0xFFFFFFFFu) lastError = 0x05;
    else lastError = dos::seek(handle, uint32_t(position));
    return lastError == 0;
}

bool writeFile(uint16_t handle, const void* data, uint16_t count) {
    uint16_t written = 0;
    lastError = dos::write(handle, data, count, written);
    if (!lastError && written != count) lastError = diskFullError;
    return lastError == 0;
}

void closeHandle(uint16_t handle) {
    dos::close(handle);
}

bool deleteFile(String path) {
    forgetTableIfNamed(path);
    if (form == PathForm::shortNames) return (lastError = dos::deleteFile(path.text())) == 0;
    FormPath name(path);
    if (!name.valid) return failWith(errorPathNotFound);
    lastError = longCall([&] { return dos::deleteFileLong(name.pointer()); });
    return lastError == 0;
}

bool renameFile(String from, String to) {
    forgetTableIfNamed(from);
    forgetTableIfNamed(to);
    if (form == PathForm::shortNames) return (lastError = dos::rename(from.text(), to.text())) == 0;
    FormPath oldName(from);
    FormPath newName(to);
    if (!oldName.valid || !newName.valid) return failWith(errorPathNotFound);
    lastError = longCall([&] { return dos::renameLong(oldName.pointer(), newName.pointer()); });
    return lastError == 0;
}

uint16_t lastFileError() { return lastError; }

bool setFileTime(uint16_t handle, uint16_t time, uint16_t date) {
    return dos::setFileTime(handle, time, date) == 0;
}

bool setPathTime(String path, uint16_t time, uint16_t date) {
    FormPath name(path);
    if (!name.valid) return false;
    return longCall([&] { return dos::setPathTime(name.pointer(), time, date); }) == 0;
}

bool isPlainAscii(String text) {
    // The counter is as wide as the length: an 8-bit one would never reach
    // the end of a text longer than 255 characters.
    for (uint16_t i = 0; i < text.length(); ++i) {
        if (uint8_t(text.charAt(i)) > 0x7F) return false;
    }
    return true;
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

void dropLastComponent(String& path) {
    uint16_t keep = path.length();
    while (keep > 0 && path.charAt(uint16_t(keep - 1)) != '\\') --keep;
    if (keep > 0) path.resize(uint16_t(keep - 1));
}
