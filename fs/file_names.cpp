// The names a record carries, and the item a folder listing makes of them:
// every folder one of a record's names points to lists it under the
// names it has there.
#include "fs/name_conversion.h"
#include "fs/ntfs_record.h"
#include "ui/memory.h"

namespace ntfs {

RecordName recordNames[maxRecordNames];
bool recordDirectory = false;
uint16_t recordNameCount = 0;

namespace {

bool refusedByDos(uint8_t c) {
    if (c < 0x20) return true;
    switch (c) {
    case '"': case '*': case '+': case ',': case '/': case ':': case ';': case '<':
    case '=': case '>': case '?': case '[': case '\\': case ']': case '|':
        return true;
    default:
        return false;
    }
}

}  // namespace

uint8_t dosCharacter(uint8_t c) { return refusedByDos(c) ? uint8_t('_') : dosUpperCase(c); }

namespace {

// The pieces a made-up 8.3 name is built from, as Windows picks them: up
// to six characters of the name before its last dot, without blanks and
// dots, and the first three characters after that dot.
void takeNameParts(const uint8_t* name, uint16_t length, RecordName& entry) {
    while (length && name[length - 1] == ' ') --length;
    uint16_t lastDot = 0xFFFF;
    for (uint16_t k = 0; k < length; ++k)
        if (name[k] == '.') lastDot = k;
    uint16_t baseEnd = (lastDot != 0xFFFF && lastDot != 0) ? lastDot : length;
    entry.basisLength = 0;
    for (uint16_t k = 0; k < baseEnd && entry.basisLength < 6; ++k) {
        if (name[k] == ' ' || name[k] == '.') continue;
        entry.basis[entry.basisLength++] = dosCharacter(name[k]);
    }
    entry.extensionLength = 0;
    if (baseEnd == length) return;
    for (uint16_t k = uint16_t(lastDot + 1); k < length && entry.extensionLength < 3; ++k) {
        if (name[k] == ' ') continue;
        entry.extension[entry.extensionLength++] = dosCharacter(name[k]);
    }
}

// Made-up names end in "~" and a number of at least 12 (the first record
// that is ever listed), or "~" and seven base-36 digits led by a letter.
bool madeUpSuffix(const uint8_t* base, uint16_t length) {
    uint16_t tilde = 0xFFFF;
    for (uint16_t k = 0; k < length; ++k)
        if (base[k] == '~') tilde = k;
    if (tilde == 0xFFFF || tilde + 1 >= length) return false;
    const uint8_t* digits = base + tilde + 1;
    uint16_t count = uint16_t(length - tilde - 1);
    if (count == 7 && digits[0] >= 'A' && digits[0] <= 'Z') return true;
    uint32_t value = 0;
    for (uint16_t k = 0; k < count; ++k) {
        if (digits[k] < '0' || digits[k] > '9') return false;
        value = value * 10 + uint32_t(digits[k] - '0');
    }
    return value >= 12;
}

}  // namespace

bool looksMadeUp(const uint8_t* shortName) {
    uint8_t upper[8];
    for (uint16_t k = 0; k < 8; ++k) upper[k] = dosCharacter(shortName[k]);
    uint16_t length = 8;
    while (length && upper[length - 1] == ' ') --length;
    return madeUpSuffix(upper, length);
}

uint16_t collectName(const uint8_t* value, uint32_t valueLength) {
    if (valueLength < 0x42) return 0;
    uint8_t length = value[0x40];
    if (0x42u + 2u * length > valueLength) return 0;
    // Hard links beyond this many in one record are not listed.
    if (recordNameCount == maxRecordNames) return 1;
    RecordName& entry = recordNames[recordNameCount++];
    entry.parent = get32(value);
    entry.nameSpace = value[0x41];
    entry.fileFlags = value[0x38];
    entry.length = length;
    entry.converted = false;
    entry.modified = get64(value + 0x10);
    copyBytes(entry.units, value + 0x42, uint16_t(2 * length));
    return 1;
}

void convertRecordName(RecordName& entry) {
    if (entry.converted) return;
    entry.converted = true;
    ntfsTimeToDos(entry.modified, entry.dosTime, entry.dosDate);
    static uint8_t area[nameAreaSize];
    fillBytes(area, ' ', nameAreaSize);
    copyBytes(area, entry.units, uint16_t(2 * entry.length));
    convertName(area, entry.length);
    copyBytes(entry.text, area, 36);
    // Windows keeps the case a name that fits 8.3 was typed in (frag1.dat)
    // in its one Win32-and-DOS name; DOS knows such a name in upper case
    // only, and so it is shown, sorted and copied. The long name keeps it.
    splitShortName(area, entry.length, entry.shortName);
    dosUpperCaseName(entry.shortName, 11);
    takeNameParts(area, entry.length, entry);
}

namespace {

// The name's characters when all of them are printable ASCII, which the
// name table leaves as they are: the passes that look at every record's
// short names need no DOS call for them.
bool asciiName(const RecordName& name, uint8_t* bytes, uint16_t room) {
    if (name.length > room) return false;
    for (uint16_t k = 0; k < name.length; ++k) {
        uint8_t low = name.units[2 * k];
        if (name.units[2 * k + 1] != 0 || low < 0x20 || low > 0x7E) return false;
        bytes[k] = low;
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
    uint8_t bytes[255];
    if (asciiName(name, bytes, 255)) {
        splitShortName(bytes, name.length, scratch);
        dosUpperCaseName(scratch, 11);
        return scratch;
    }
    convertRecordName(name);
    return name.shortName;
}

void makeShortName(RecordName& name, uint32_t record, uint32_t recordCount, uint32_t folder,
                   const TakenShortName* taken, uint16_t takenCount, uint8_t* shortName) {
    convertRecordName(name);
    // The number comes from the record, so two entries never share a made-up
    // name and an entry gets the same one in every listing; a real DOS name
    // of the same folder that has the same shape moves it on by whole
    // record counts, which keeps it apart from every other record's.
    for (uint64_t round = 0;; ++round) {
        uint64_t number = record + round * uint64_t(recordCount ? recordCount : 1);
        uint8_t digits[8];
        uint16_t digitCount = 0;
        if (number < 10000000u) {
            uint8_t reversed[8];
            do {
                reversed[digitCount++] = uint8_t('0' + number % 10);
                number /= 10;
            } while (number);
            for (uint16_t k = 0; k < digitCount; ++k) digits[k] = reversed[digitCount - 1 - k];
        } else {
            // Beyond seven decimal digits: seven base-36 digits whose first
            // is a letter, so that they never read as a decimal number.
            uint64_t v = number + 10ull * 36 * 36 * 36 * 36 * 36 * 36;
            digitCount = 7;
            for (int k = 6; k >= 0; --k) {
                uint8_t d = uint8_t(v % 36);
                digits[k] = uint8_t(d < 10 ? '0' + d : 'A' + d - 10);
                v /= 36;
            }
        }
        fillBytes(shortName, ' ', 11);
        uint16_t basisLength = name.basisLength;
        if (basisLength > 7 - digitCount) basisLength = uint16_t(7 - digitCount);
        copyBytes(shortName, name.basis, basisLength);
        shortName[basisLength] = '~';
        copyBytes(shortName + basisLength + 1, digits, digitCount);
        copyBytes(shortName + 8, name.extension, name.extensionLength);
        bool clash = false;
        for (uint16_t k = 0; k < takenCount && !clash; ++k)
            clash = taken[k].parent == folder && compareBytes(taken[k].name, shortName, 11) == 0;
        if (!clash) return;
    }
}

int16_t nameForMadeUpShortName(uint32_t folder) {
    int16_t longSource = -1;
    int16_t posixSource = -1;
    for (uint16_t k = 0; k < recordNameCount; ++k) {
        const RecordName& name = recordNames[k];
        if (name.parent != folder) continue;
        if (name.nameSpace == 2 || name.nameSpace == 3) return -1;
        if (name.nameSpace == 1) longSource = int16_t(k);
        else if (name.nameSpace == 0) posixSource = int16_t(k);
    }
    return longSource >= 0 ? longSource : posixSource;
}

}  // namespace ntfs

using namespace ntfs;

uint16_t NtfsVolume::recordHasParent(uint32_t folder) const {
    for (uint16_t k = 0; k < recordNameCount; ++k)
        if (recordNames[k].parent == folder) return 1;
    return 0;
}

uint16_t NtfsVolume::selectNames(uint32_t folder) {
    DirItem& item = currentItem;
    fillBytes(item.shortName, 0, 11);
    fillBytes(item.longName, 0, 36);
    item.dosTime = item.dosDate = 0;
    item.flags &= itemDeleted | itemCompressed;
    bool directory = recordDirectory;
    bool any = false;
    for (uint16_t k = 0; k < recordNameCount; ++k) {
        RecordName& name = recordNames[k];
        if (name.parent != folder) continue;
        convertRecordName(name);
        any = true;
        item.flags |= name.fileFlags & 0x2F;
        if (directory) item.flags |= itemFolder;
        item.dosTime = name.dosTime;
        item.dosDate = name.dosDate;
        if (name.nameSpace == 1) {
            copyBytes(item.longName, name.text, 36);
        } else if (name.nameSpace == 2 || name.nameSpace == 3) {
            if (item.longName[0] == 0) copyBytes(item.longName, name.text, 36);
            copyBytes(item.shortName, name.shortName, 11);
        }
    }
    if (!any) return 0;
    if (item.shortName[0] == 0) {
        // No DOS name here: Windows has made none on data volumes since
        // Windows 8, and other systems never do.
        int16_t chosen = nameForMadeUpShortName(folder);
        if (chosen < 0) return 0;
        if (item.longName[0] == 0) copyBytes(item.longName, recordNames[chosen].text, 36);
        const uint8_t* plain = standsAsItIs(recordNames[chosen]) ? plainNameOf(item.record, folder) : nullptr;
        if (plain) copyBytes(item.shortName, plain, 11);
        else makeShortName(recordNames[chosen], item.record, recordCount, folder, takenNames, takenCount,
                           item.shortName);
    }
    return item.longName[0] && item.shortName[0] ? 1 : 0;
}

void NtfsVolume::addTakenName(uint32_t parent, const uint8_t* name) {
    // Enough for any volume Windows made; a hostile one with more only
    // loses the guarantee for its extra names.
    constexpr uint16_t capacity = 4096;
    if (!takenNames) {
        takenNames = newArray<TakenShortName>(capacity);
        checkAlloc(takenNames);
    }
    if (takenCount == capacity) return;
    takenNames[takenCount].parent = parent;
    for (uint16_t c = 0; c < 11; ++c) takenNames[takenCount].name[c] = dosCharacter(name[c]);
    ++takenCount;
}

uint16_t NtfsVolume::gatherTakenNames(ProgressCallback report) {
    if (takenGathered) return 1;
    takenCount = 0;
    dropPlainNames();
    plainUsable = 1;
    for (uint32_t j = firstUserRecord; j < recordCount; ++j) {
        // Stopped: the pass starts again with the next enumeration.
        if (report && !report(percentOf(j))) return 0;
        loadRecord(j, 0);
        for (uint16_t k = 0; k < recordNameCount; ++k) {
            RecordName& name = recordNames[k];
            if (name.nameSpace != 2 && name.nameSpace != 3) continue;
            uint8_t scratch[11];
            const uint8_t* shortName = dosShortName(name, scratch);
            if (looksMadeUp(shortName)) addTakenName(name.parent, shortName);
        }
        notePlainNames(currentItem.record, currentItem.flags & itemDeleted);
    }
    settlePlainNames();
    takenGathered = 1;
    return 1;
}
