// The long-name rules of DOS 7 as the machine applies them to names given
// as UTF-8 (converted from DOS characters or from UTF-16), the spelling
// that host names get in listings, and the search patterns of 714Eh.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "pc/dos_names.h"

namespace pc {

// A long name holds at most 255 UTF-16 units, as on FAT; a host name at
// most 255 bytes of UTF-8. A name past either is refused, never cut.
constexpr size_t maxLongNameUnits = 255;
constexpr size_t maxHostNameBytes = 255;
// A path a long-name function takes, terminator included.
constexpr size_t maxLongPath = 260;

// Checks one path component. DOS 7 drops the dots and spaces that end a
// name, so "NAME. " is NAME; what is left comes back in `name`. Invalid:
// nothing left (a name of only dots and spaces), a control character or
// one of \ / : * ? " < > |, more than the limits above, or no UTF-8.
// Device: CON, PRN, AUX, NUL, COM1-COM9, LPT1-LPT9 and CLOCK$, in any case
// and with any extension. "." and ".." are the caller's to take.
DosNameKind checkLongName(std::string_view utf8, std::string& name);

// How long-name listings spell the host name `hostName`: in DOS
// characters, with '_' for each character that has none, for each byte
// that is no UTF-8, and for each character a long name may not hold (the
// dots and spaces at its end among them, which DOS would drop). `exact`
// says that no '_' stands in, so that the spelling leads back to this
// entry. False for a name the listing leaves out: a device name, which no
// call could reach.
bool listedLongName(std::string_view hostName, std::string& dos, bool& exact);

// A search pattern of 714Eh, matched against long names in any letter
// case: '*' stands for any characters, '?' for one character or for none
// where the name ends or has a point; "*.*" and "*" match every name, and
// a pattern ending in ".*" also matches the names without an extension.
class LongNamePattern {
public:
    // False for a pattern DOS refuses (an empty one, characters long
    // names may not hold other than '*' and '?', past 255 units).
    bool parse(std::string_view utf8);
    bool matches(std::string_view hostName) const;

private:
    bool matchesFolded(const std::u32string& name) const;

    std::u32string pattern;       // folded
    std::u32string withoutStars;  // the pattern without its ".*" end, when it has one
    bool everything = false;
    bool noExtensionToo = false;
};

}  // namespace pc
