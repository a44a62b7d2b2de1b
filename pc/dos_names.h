// The 8.3 name rules of FAT as DOS applies them: names a program gives,
// names found on the host, and the search templates of find first.
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace pc {

enum class DosNameKind { valid, invalid, device };

// Checks one path component a program gave DOS. A valid name comes back
// in `canonical` as DOS stores it: upper case, "BASE.EXT" or "BASE".
DosNameKind checkDosName(std::string_view name, std::string& canonical);

// Host entries DOS can see: a UTF-8 name whose DOS characters are a valid
// 8.3 name in either letter case and no device name, which comes back in
// `canonical`. Names with a trailing point, dot files, long names and
// names with characters code page 437 lacks stay invisible.
bool dosNameOfHost(std::string_view hostName, std::string& canonical);
bool isHostName83(std::string_view hostName);

// The eleven-character directory form ("README  TXT"); "." and ".." keep
// their points. Templates of find first use the same form, with '?' for
// every position a '*' or '?' covers.
using FcbName = std::array<char, 11>;
FcbName fcbName(std::string_view canonical);
bool parseSearchTemplate(std::string_view pattern, FcbName& fcb);
bool templateMatches(const FcbName& pattern, const FcbName& name);

}  // namespace pc
