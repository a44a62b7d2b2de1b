// UTF-16 names into the DOS character set through Unicode.dat, the 8.3
// split of DOS names, and DOS's upper case of them.
#pragma once

#include <cstdint>

// The DOS handle of Unicode.dat; 0 while the table is not open. Start-up
// opens it and shutdown closes it.
extern uint16_t unicodeHandle;
// The table's file name, in the folder the program starts in.
extern const char unicodeTableName[];
// A whole table: one byte for each UTF-16 code unit.
constexpr uint32_t unicodeTableBytes = 65536;

constexpr uint16_t nameAreaSize = 510;

// The DOS character Unicode.dat gives a code unit: a seek and a one-byte
// read; the unit itself when the table is too short for it.
uint8_t tableCharacter(uint16_t unit);

// While one lives, the characters the table gives are remembered, a few
// hundred code units' worth: a pass over the whole MFT converts every
// name on the volume, mostly from a handful of code units, and each
// lookup is two DOS calls. The table is only read, but it is a file in a
// folder the copies may be written to, so nothing is remembered beyond
// the pass or the tree copy that made it (each outermost one starts
// afresh), and a copy forgets it all before it writes or removes a file
// that could be the table (forgetTableCharacters).
class TableCharacterMemo {
public:
    TableCharacterMemo();
    ~TableCharacterMemo();
    TableCharacterMemo(const TableCharacterMemo&) = delete;
    TableCharacterMemo& operator=(const TableCharacterMemo&) = delete;
};

// Forgets what the table gave while a memo lives: from here on each code
// unit is read from the table again.
void forgetTableCharacters();

// `area` holds `length` UTF-16 code units, then blanks; on return its
// first `length` bytes hold DOS characters and the rest blanks.
void convertName(uint8_t* area, uint8_t length);

// Fills the 11-byte shortName from a converted DOS name.
void splitShortName(const uint8_t* name, uint16_t length, uint8_t* shortName);

// DOS's upper case of a code page 437 character: the ASCII letters and the
// letters whose capital code page 437 holds too (é 82h to É 90h, σ E5h to
// Σ E4h); every other byte, letters without a capital there among them
// (ß, á, ÿ), stays as it is.
constexpr uint8_t dosUpperCaseOf(uint8_t c) {
    if (c >= 'a' && c <= 'z') return uint8_t(c - 'a' + 'A');
    switch (c) {
    case 0x81: return 0x9A;  // ü Ü
    case 0x82: return 0x90;  // é É
    case 0x84: return 0x8E;  // ä Ä
    case 0x86: return 0x8F;  // å Å
    case 0x87: return 0x80;  // ç Ç
    case 0x91: return 0x92;  // æ Æ
    case 0x94: return 0x99;  // ö Ö
    case 0xA4: return 0xA5;  // ñ Ñ
    case 0xE5: return 0xE4;  // σ Σ
    case 0xED: return 0xE8;  // φ Φ
    default: return c;
    }
}
// dosUpperCaseOf of every byte, looked up.
extern const uint8_t* const dosUpperCaseTable;
inline uint8_t dosUpperCase(uint8_t c) { return dosUpperCaseTable[c]; }
// dosUpperCase on `length` bytes in place: a name as DOS shows, sorts
// and creates it.
void dosUpperCaseName(uint8_t* name, uint16_t length);
