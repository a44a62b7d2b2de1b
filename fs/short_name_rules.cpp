// The rules for 8.3 names, on names already in DOS characters.
#include "fs/short_name_rules.h"

#include "base/memory.h"
#include "fs/name_conversion.h"

namespace ntfs {

namespace {

constexpr bool refusedByDos(uint8_t c) {
    if (c < 0x20) return true;
    switch (c) {
    case '"': case '*': case '+': case ',': case '/': case ':': case ';': case '<':
    case '=': case '>': case '?': case '[': case '\\': case ']': case '|':
        return true;
    default:
        return false;
    }
}

// The first pass looks at every character of every DOS name through it.
struct CharacterTable {
    uint8_t of[256];
};

constexpr CharacterTable makeCharacterTable() {
    CharacterTable table{};
    for (uint16_t c = 0; c < 256; ++c)
        table.of[c] = refusedByDos(uint8_t(c)) ? uint8_t('_') : dosUpperCaseOf(uint8_t(c));
    return table;
}

constexpr CharacterTable characterTable = makeCharacterTable();

}  // namespace

const uint8_t* const dosCharacterTable = characterTable.of;

bool isDeviceName(const uint8_t* base, uint16_t length) {
    static const char* const devices[] = {"CON",  "PRN",  "AUX",  "NUL",  "COM1", "COM2",  "COM3",
                                          "COM4", "LPT1", "LPT2", "LPT3", "CLOCK$"};
    for (const char* device : devices) {
        uint16_t k = 0;
        while (k < length && device[k] && dosCharacter(base[k]) == uint8_t(device[k])) ++k;
        if (k == length && device[k] == 0) return true;
    }
    return false;
}

namespace {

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

// The pieces a made-up 8.3 name is built from, as Windows picks them: up
// to six characters of the name before its last dot, without blanks and
// dots, and the first three characters after that dot.
void takeNameParts(const uint8_t* name, uint16_t length, NameBasis& entry) {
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

bool looksMadeUp(const uint8_t* shortName) {
    // Only '~' becomes '~' in DOS's characters, and most names have none.
    bool tilde = false;
    for (uint16_t k = 0; k < 8; ++k) tilde = tilde || shortName[k] == '~';
    if (!tilde) return false;
    uint8_t upper[8];
    for (uint16_t k = 0; k < 8; ++k) upper[k] = dosCharacter(shortName[k]);
    uint16_t length = 8;
    while (length && upper[length - 1] == ' ') --length;
    return madeUpSuffix(upper, length);
}

bool plainShortName(const uint8_t* name, uint16_t length, uint8_t* shortName) {
    if (length == 0 || length > 12) return false;
    uint16_t dot = 0xFFFF;
    for (uint16_t k = 0; k < length; ++k) {
        uint8_t c = name[k];
        if (c == '.') {
            if (dot != 0xFFFF) return false;
            dot = k;
            continue;
        }
        // Printable ASCII only: DOS upper-cases other letters by its code
        // page, which would change the name on the way to the copy.
        if (c <= ' ' || c >= 0x7F || (dosCharacter(c) == '_' && c != '_')) return false;
    }
    uint16_t baseLength = dot == 0xFFFF ? length : dot;
    uint16_t extensionLength = dot == 0xFFFF ? 0 : uint16_t(length - dot - 1);
    if (baseLength == 0 || baseLength > 8 || extensionLength > 3) return false;
    if (dot != 0xFFFF && extensionLength == 0) return false;
    if (isDeviceName(name, baseLength)) return false;
    fillBytes(shortName, ' ', 11);
    for (uint16_t k = 0; k < baseLength; ++k) shortName[k] = dosCharacter(name[k]);
    for (uint16_t k = 0; k < extensionLength; ++k) shortName[8 + k] = dosCharacter(name[dot + 1 + k]);
    return true;
}

void makeShortName(const NameBasis& name, uint32_t record, uint32_t recordCount, uint32_t folder,
                   const TakenShortName* taken, uint16_t takenCount, uint8_t* shortName, uint16_t link,
                   uint16_t links) {
    // The number comes from the record, so two entries never share a made-up
    // name and an entry gets the same one in every listing; a real DOS name
    // of the same folder that has the same shape moves it on by whole
    // record counts, which keeps it apart from every other record's.
    // Each name of a record with several in the folder steps by whole
    // record counts of its own.
    if (links == 0) links = 1;
    for (uint64_t round = 0;; ++round) {
        uint64_t number = record + (round * links + link) * uint64_t(recordCount ? recordCount : 1);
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

}  // namespace ntfs
