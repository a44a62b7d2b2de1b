#include "fs/name_conversion.h"

#include "base/dos_calls.h"
#include "base/memory.h"

// The program opens its one Unicode.dat once, for every volume.
uint16_t unicodeHandle = 0;
const char unicodeTableName[] = "Unicode.dat";

namespace {

// Direct-mapped by code unit: 1 KiB, and a name's run of ASCII letters
// lands on slots of their own.
constexpr uint16_t memoSlots = 256;
struct MemoSlot {
    uint16_t unit;
    uint8_t character;
    uint8_t known;
};
// What the program's one name table gave, whichever volume asked.
MemoSlot memo[memoSlots];
// Memos alive: a pass may run inside another (the search's first pass).
uint16_t memoDepth = 0;

uint16_t memoSlotOf(uint16_t unit) { return uint16_t((unit ^ (unit >> 8) * 0x9Du) & (memoSlots - 1)); }

uint8_t readTableCharacter(uint16_t unit) {
    uint8_t character = 0;
    uint16_t done = 0;
    // A table shorter than the code unit gives nothing to read.
    dos::seek(unicodeHandle, unit);
    if (dos::read(unicodeHandle, &character, 1, done) != 0 || done != 1) return uint8_t(unit);
    return character;
}

}  // namespace

TableCharacterMemo::TableCharacterMemo() {
    if (memoDepth++ == 0) fillBytes(memo, 0, sizeof memo);
}

TableCharacterMemo::~TableCharacterMemo() { --memoDepth; }

void forgetTableCharacters() { fillBytes(memo, 0, sizeof memo); }

uint8_t tableCharacter(uint16_t unit) {
    if (!memoDepth) return readTableCharacter(unit);
    MemoSlot& slot = memo[memoSlotOf(unit)];
    if (!slot.known || slot.unit != unit) {
        slot.unit = unit;
        slot.character = readTableCharacter(unit);
        slot.known = 1;
    }
    return slot.character;
}

void convertName(uint8_t* area, uint8_t length) {
    uint16_t units = length;
    for (uint16_t i = 0; i < units; ++i) {
        uint16_t unit = uint16_t(area[2 * i] | (area[2 * i + 1] << 8));
        if (unit == 0) {
            fillBytes(area + i, ' ', uint16_t(2 * units - i));
            return;
        }
        uint8_t character;
        if (unicodeHandle) character = tableCharacter(unit);
        else character = unit >= 256 ? '?' : uint8_t(unit);
        area[i] = character;
    }
    fillBytes(area + units, ' ', units);
}

void splitShortName(const uint8_t* name, uint16_t length, uint8_t* shortName) {
    fillBytes(shortName, ' ', 11);
    uint16_t dot = 0;
    for (uint16_t k = 0; k < length; ++k) {
        if (name[k] == '.') {
            dot = uint16_t(k + 1);
            break;
        }
    }
    if (dot) {
        uint16_t base = uint16_t(dot - 1 < 8 ? dot - 1 : 8);
        uint16_t rest = uint16_t(length - dot);
        uint16_t extension = uint16_t(rest < 3 ? rest : 3);
        copyBytes(shortName, name, base);
        copyBytes(shortName + 8, name + dot, extension);
    } else {
        copyBytes(shortName, name, length < 8 ? length : 8);
    }
}

namespace {

struct UpperCaseTable {
    uint8_t of[256];
};

constexpr UpperCaseTable makeUpperCaseTable() {
    UpperCaseTable table{};
    for (uint16_t c = 0; c < 256; ++c) table.of[c] = dosUpperCaseOf(uint8_t(c));
    return table;
}

// Every name of a pass over the MFT goes through it, character by
// character: one look-up in a table made when the program is built.
constexpr UpperCaseTable upperCaseTable = makeUpperCaseTable();

}  // namespace

const uint8_t* const dosUpperCaseTable = upperCaseTable.of;

void dosUpperCaseName(uint8_t* name, uint16_t length) {
    for (uint16_t k = 0; k < length; ++k) name[k] = dosUpperCase(name[k]);
}
