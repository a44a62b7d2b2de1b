// Names as a host that keeps every character spells them: UTF-8, made from
// the UTF-16 units NTFS keeps and from DOS characters (code page 437, the
// one Unicode.dat is made for), and taken back to UTF-16 for the machine's
// UTF-16 names.
#pragma once

#include <cstdint>

#include "base/string.h"
#include "fs/dir_item.h"

// The UTF-16 unit of a DOS character.
uint16_t unitOfDosCharacter(uint8_t c);

// `length` UTF-16 units as UTF-8 into `text`; false (text empty) when a
// unit is 0000h or half of a surrogate pair without its other half: such
// a name has no UTF-8 form.
bool utf8FromUnits(const uint16_t* units, uint16_t length, String& text);
// DOS characters as UTF-8.
String utf8FromDos(const String& text);
// UTF-8 as DOS characters for the screen: '?' for what code page 437 has
// no character for, and for bytes that are no UTF-8.
String dosFromUtf8(const String& text);

// UTF-8 `text` as UTF-16 units, ended by a 0000h unit, into `units`
// (`room` units in all); false when it does not fit or is no UTF-8.
bool unitsFromUtf8(const String& text, uint16_t* units, uint16_t room);

// The long name in DOS characters when every unit has a DOS character of
// its own (through Unicode.dat, as the rows show it, and back to the same
// unit): false when one has none, or only a look-alike (č shown as c).
bool dosFromUnits(const LongName& name, String& text);
