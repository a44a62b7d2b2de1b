#include "pc/dos_names.h"

#include <algorithm>
#include <cstring>

#include "pc/name_text.h"

namespace pc {

namespace {

struct NameBytes {
    bool taken[256];
};

// FAT takes every byte above the space except these; bytes 80h-FFh are
// the code page's own letters and stay as they are.
constexpr NameBytes makeNameBytes() {
    NameBytes table{};
    for (int c = 0x21; c < 0x100; ++c) table.taken[c] = c != 0x7F;
    for (const char* c = "\"*+,./:;<=>?[\\]|"; *c; ++c) table.taken[(unsigned char)*c] = false;
    return table;
}

// Every component of every path a copy names goes through it.
constexpr NameBytes nameBytes = makeNameBytes();

bool isNameByte(unsigned char c) { return nameBytes.taken[c]; }

char upper(char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; }

// DOS finds these devices in every folder and with any extension, so no
// file or folder can carry them as its base name.
bool isDeviceName(std::string_view base) {
    static constexpr std::string_view devices[] = {"CON",  "PRN",  "AUX",  "NUL",  "COM1", "COM2",
                                                   "COM3", "COM4", "LPT1", "LPT2", "LPT3", "CLOCK$"};
    for (std::string_view device : devices) {
        if (base == device) return true;
    }
    return false;
}

// Fills `field` from `part` the way DOS parses a search template: '*'
// covers the rest of the field, characters beyond its width are dropped.
bool fillTemplateField(std::string_view part, char* field, size_t width) {
    size_t at = 0;
    for (char c : part) {
        if (c == '*') {
            while (at < width) field[at++] = '?';
            continue;
        }
        if (c != '?' && !isNameByte((unsigned char)c)) return false;
        if (at < width) field[at++] = upper(c);
    }
    return true;
}

}  // namespace

DosNameKind checkDosName(std::string_view name, std::string& canonical) {
    size_t dot = name.find('.');
    std::string_view base = name.substr(0, dot);
    std::string_view ext = dot == std::string_view::npos ? std::string_view() : name.substr(dot + 1);
    if (ext.find('.') != std::string_view::npos) return DosNameKind::invalid;
    if (base.empty() || base.size() > 8 || ext.size() > 3) return DosNameKind::invalid;
    // At most 8 + 1 + 3 bytes: built in place, then taken in one copy.
    char text[12];
    size_t length = 0;
    for (char c : base) {
        if (!isNameByte((unsigned char)c)) return DosNameKind::invalid;
        text[length++] = upper(c);
    }
    for (char c : ext) {
        if (!isNameByte((unsigned char)c)) return DosNameKind::invalid;
    }
    if (isDeviceName(std::string_view(text, length))) return DosNameKind::device;
    if (!ext.empty()) {
        text[length++] = '.';
        for (char c : ext) text[length++] = upper(c);
    }
    canonical.assign(text, length);
    return DosNameKind::valid;
}

bool dosNameOfHost(std::string_view hostName, std::string& canonical) {
    // "README." would be the DOS name README, which belongs to another
    // host entry.
    if (hostName.empty() || hostName.back() == '.') return false;
    std::string dos;
    if (!dosFromUtf8(hostName, dos)) return false;
    return checkDosName(dos, canonical) == DosNameKind::valid;
}

bool isHostName83(std::string_view hostName) {
    std::string canonical;
    return dosNameOfHost(hostName, canonical);
}

FcbName fcbName(std::string_view canonical) {
    FcbName fcb;
    fcb.fill(' ');
    if (canonical == "." || canonical == "..") {
        std::memcpy(fcb.data(), canonical.data(), canonical.size());
        return fcb;
    }
    size_t dot = canonical.find('.');
    std::string_view base = canonical.substr(0, dot);
    std::memcpy(fcb.data(), base.data(), std::min<size_t>(base.size(), 8));
    if (dot != std::string_view::npos) {
        std::string_view ext = canonical.substr(dot + 1);
        std::memcpy(fcb.data() + 8, ext.data(), std::min<size_t>(ext.size(), 3));
    }
    return fcb;
}

bool parseSearchTemplate(std::string_view pattern, FcbName& fcb) {
    if (pattern.empty()) return false;
    if (pattern == "." || pattern == "..") {
        fcb = fcbName(pattern);
        return true;
    }
    fcb.fill(' ');
    size_t dot = pattern.find('.');
    if (!fillTemplateField(pattern.substr(0, dot), fcb.data(), 8)) return false;
    if (dot == std::string_view::npos) return true;
    std::string_view ext = pattern.substr(dot + 1);
    if (ext.find('.') != std::string_view::npos) return false;
    return fillTemplateField(ext, fcb.data() + 8, 3);
}

bool templateMatches(const FcbName& pattern, const FcbName& name) {
    for (size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] != '?' && pattern[i] != name[i]) return false;
    }
    return true;
}

}  // namespace pc
