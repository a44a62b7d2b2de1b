// Taking a record's names from its $FILE_NAME values, and turning them
// into DOS characters and 8.3 names when they are first used.
#include "fs/record_names.h"

#include "base/memory.h"
#include "fs/name_conversion.h"
#include "fs/ntfs_volume.h"

namespace ntfs {

Outcome collectName(ByteView value, RecordName* names, uint16_t& count) {
    if (!value.has(0, fileName::name)) return Outcome::fileNameCut;
    uint8_t length = value.u8(fileName::nameLength);
    if (!value.has(fileName::name, 2u * length)) return Outcome::fileNameCut;
    // Hard links beyond this many in one record are not listed.
    if (count == maxRecordNames) return Outcome::ok;
    RecordName& entry = names[count++];
    entry.parent = value.le32(fileName::parent);
    entry.parentSequence = value.le16(fileName::parentSequence);
    entry.nameSpace = value.u8(fileName::nameSpace);
    entry.fileFlags = value.u8(fileName::fileFlags);
    entry.length = length;
    entry.converted = false;
    entry.partsTaken = false;
    entry.modified = value.le64(fileName::modified);
    copyBytes(entry.units, value.data() + fileName::name, uint16_t(2 * length));
    return Outcome::ok;
}

namespace {

// Whether code unit `k` of the name is a printable ASCII character.
bool isPrintableAscii(const RecordName& name, uint16_t k) {
    uint8_t low = name.units[2 * k];
    return name.units[2 * k + 1] == 0 && low >= 0x20 && low <= 0x7E;
}

// The whole name in DOS characters, followed by blanks, in `area`
// (nameAreaSize bytes).
void convertArea(const RecordName& entry, uint8_t* area) {
    fillBytes(area, ' ', nameAreaSize);
    copyBytes(area, entry.units, uint16_t(2 * entry.length));
    convertName(area, entry.length);
}

}  // namespace

String wholeName(const RecordName& entry) {
    uint8_t area[nameAreaSize];
    convertArea(entry, area);
    char text[nameAreaSize / 2 + 1];
    copyBytes(text, area, entry.length);
    text[entry.length] = 0;
    return String(text);
}

void convertRecordName(RecordName& entry) {
    if (entry.converted) return;
    entry.converted = true;
    ntfsTimeToDos(entry.modified, entry.dosTime, entry.dosDate);
    uint8_t area[nameAreaSize];
    convertArea(entry, area);
    copyBytes(entry.text, area, 36);
    // Windows keeps the case a name that fits 8.3 was typed in (frag1.dat)
    // in its one Win32-and-DOS name; DOS knows such a name in upper case
    // only, and so it is shown, sorted and copied. The long name keeps it.
    splitShortName(area, entry.length, entry.shortName);
    dosUpperCaseName(entry.shortName, 11);
}

namespace {

// The name's characters when all of them are printable ASCII, which the
// name table leaves as they are: the passes that look at every record's
// short names need no DOS call for them.
bool asciiName(const RecordName& name, uint8_t* bytes, uint16_t room) {
    if (name.length > room) return false;
    for (uint16_t k = 0; k < name.length; ++k) {
        if (!isPrintableAscii(name, k)) return false;
        bytes[k] = name.units[2 * k];
    }
    return true;
}

}  // namespace

bool standsAsItIs(RecordName& name) {
    // Other characters never stand as they are: Windows makes a DOS name
    // for them, and so is one made here.
    uint8_t bytes[12];
    if (!asciiName(name, bytes, 12)) return false;
    return plainShortName(bytes, name.length, name.plainName);
}

const uint8_t* dosShortName(RecordName& name, uint8_t* scratch) {
    // The 8.3 split of the name as it stands, in DOS's upper case, when it
    // is printable ASCII: the first pass makes it for every DOS name, and
    // it is splitShortName and dosUpperCaseName on the name's bytes, read
    // straight from its code units.
    uint16_t dot = 0;  // 1-based, as splitShortName counts it
    for (uint16_t k = 0; k < name.length; ++k) {
        if (!isPrintableAscii(name, k)) {
            convertRecordName(name);
            return name.shortName;
        }
        if (name.units[2 * k] == '.' && dot == 0) dot = uint16_t(k + 1);
    }
    fillBytes(scratch, ' ', 11);
    uint16_t base = dot ? uint16_t(dot - 1) : name.length;
    if (base > 8) base = 8;
    for (uint16_t k = 0; k < base; ++k) scratch[k] = dosUpperCase(name.units[2 * k]);
    if (dot) {
        uint16_t rest = uint16_t(name.length - dot);
        uint16_t extension = rest < 3 ? rest : 3;
        for (uint16_t k = 0; k < extension; ++k) scratch[8 + k] = dosUpperCase(name.units[2 * (dot + k)]);
    }
    return scratch;
}

void makeShortName(RecordName& name, uint32_t record, uint32_t recordCount, uint32_t folder,
                   const TakenShortName* taken, uint16_t takenCount, uint8_t* shortName, uint16_t link,
                   uint16_t links) {
    convertRecordName(name);
    if (!name.partsTaken) {
        // A name that fits the converted text is all there; a longer one
        // is converted once more, which only entries without a DOS name
        // and with such a long name cost.
        uint8_t whole[nameAreaSize];
        const uint8_t* area = name.text;
        if (name.length > sizeof name.text) {
            convertArea(name, whole);
            area = whole;
        }
        takeNameParts(area, name.length, name.parts);
        name.partsTaken = true;
    }
    makeShortName(name.parts, record, recordCount, folder, taken, takenCount, shortName, link, links);
}

int16_t nameForMadeUpShortName(const RecordName* names, uint16_t count, uint32_t folder) {
    int16_t longSource = -1;
    int16_t posixSource = -1;
    for (uint16_t k = 0; k < count; ++k) {
        const RecordName& name = names[k];
        if (name.parent != folder) continue;
        if (isDosName(name)) return -1;
        if (name.nameSpace == nameSpaceWin32) longSource = int16_t(k);
        else if (name.nameSpace == nameSpacePosix) posixSource = int16_t(k);
    }
    return longSource >= 0 ? longSource : posixSource;
}

}  // namespace ntfs
