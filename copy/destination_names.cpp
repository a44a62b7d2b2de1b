#include "copy/destination_names.h"

#include "copy/dos_file_layer.h"
#include "copy/host_text.h"
#include "fs/short_name_rules.h"

namespace {

bool isDeviceName(const char* base, uint16_t length) {
    return ntfs::isDeviceName(reinterpret_cast<const uint8_t*>(base), length);
}

// As DOS 7 takes a long name: whatever follows the first point, and the
// spaces before it, do not matter, and every COM and LPT port counts.
bool isLongDeviceName(const String& name) {
    uint16_t end = 0;
    while (end < name.length() && name.charAt(end) != '.') ++end;
    while (end > 0 && name.charAt(uint16_t(end - 1)) == ' ') --end;
    char base[7] = {};
    if (end < 3 || end > 6) return false;
    for (uint16_t k = 0; k < end; ++k) {
        char c = name.charAt(k);
        base[k] = c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c;
    }
    if (end == 4 && base[3] >= '1' && base[3] <= '9' &&
        ((base[0] == 'C' && base[1] == 'O' && base[2] == 'M') || (base[0] == 'L' && base[1] == 'P' && base[2] == 'T')))
        return true;
    return isDeviceName(base, end);
}

// An entry named as a DOS device ("aux.txt", "CON") cannot be made under
// its name nor its 8.3 name, which has the same base: DOS would open the
// device. Where the drive keeps long names it comes back with a '_'
// before its name rather than not at all; a DOS of 8.3 names refuses it,
// as it always did.
String clearOfDevices(const String& name) {
    if (pathForm() == PathForm::shortNames || !isLongDeviceName(name)) return name;
    String prefixed("_");
    prefixed.append(name);
    return prefixed;
}

bool isNameByte(uint8_t c) {
    if (c <= 0x20 || c == 0x7F) return false;
    for (const char* refused = "\"*+,./:;<=>?[\\]|"; *refused; ++refused) {
        if (c == uint8_t(*refused)) return false;
    }
    return true;
}

}  // namespace

bool staysInItsFolder(const String& name) {
    if (name.length() == 0 || name.equals(String(".")) || name.equals(String(".."))) return false;
    for (uint16_t k = 0; k < name.length(); ++k) {
        uint8_t c = uint8_t(name.charAt(k));
        if (c < 0x20 || c == '\\' || c == '/' || c == ':') return false;
    }
    return true;
}

String enterDestinationForm(const String& destination) {
    const PathForm form = pathFormFor(destination);
    setPathForm(form);
    return form == PathForm::unicode ? utf8FromDos(destination) : destination;
}

void leaveDestinationForm() { setPathForm(PathForm::shortNames); }

String entryComponent(const LongName& longName, const String& shortName) {
    String name;
    switch (pathForm()) {
    case PathForm::unicode:
        if (utf8FromUnits(longName.units, longName.length, name) && staysInItsFolder(name)) return clearOfDevices(name);
        break;
    case PathForm::longNames:
        if (dosFromUnits(longName, name) && staysInItsFolder(name)) return clearOfDevices(name);
        break;
    case PathForm::shortNames:
        break;
    }
    return shortComponent(shortName);
}

String shortComponent(const String& shortName) {
    return clearOfDevices(pathForm() == PathForm::unicode ? utf8FromDos(shortName) : shortName);
}

String shownLongName(const LongName& longName) {
    String text;
    if (dosFromUnits(longName, text)) return text;
    if (utf8FromUnits(longName.units, longName.length, text)) return dosFromUtf8(text);
    return String();
}

String shownPath(const String& path, uint16_t width) {
    return shortenPath(pathForm() == PathForm::unicode ? dosFromUtf8(path) : path, width);
}

bool formTakesName(const String& name) { return pathForm() != PathForm::shortNames || isDosName(name); }

bool isDosName(const String& name) {
    uint16_t length = name.length();
    const char* text = name.text();
    uint16_t dot = length;
    for (uint16_t k = 0; k < length; ++k) {
        if (text[k] == '.') {
            if (dot != length) return false;
            dot = k;
        } else if (!isNameByte(uint8_t(text[k]))) {
            return false;
        }
    }
    if (dot == 0 || dot > 8) return false;
    if (dot < length && (length - dot - 1 == 0 || length - dot - 1 > 3)) return false;
    return !isDeviceName(text, dot);
}

String lastComponent(const String& path) {
    String name(path);
    for (uint16_t k = path.length(); k > 0; --k) {
        char c = path.charAt(uint16_t(k - 1));
        if (c == '\\' || c == ':') {
            name.dropFirst(k);
            break;
        }
    }
    return name;
}
