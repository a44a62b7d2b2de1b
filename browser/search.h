// The search of a whole NTFS volume by name or mask.
#pragma once

#include <cstdint>

#include "base/string.h"

// The mask of the last search, offered by the next one; empty at start.
extern String lastSearchMask;

// Prompts for a mask and walks currentVolume for it, showing each hit in
// turn, and saying at the end how many there were. 1 when the user chose
// a hit: `folder` and `path` then name the folder that holds it (0 and
// empty for the root), `record` and `shortName` (11 bytes) the hit.
uint8_t runSearch(uint32_t& folder, String& path, uint32_t& record, uint8_t* shortName);

// The text typed, possibly empty, after Enter; the empty String after Esc.
String searchPrompt(const String& initial);

// Base and extension (split at the first point) are compared apart, case
// aside: "*" ends a part's mask and "?" stands for exactly one character;
// a part left out of the mask matches anything. An empty name never
// matches; an empty mask matches every name. A mask is taken apart once
// for a whole search; each name is matched where it lies.
class SearchMask {
public:
    explicit SearchMask(const String& mask);
    bool matches(const char* name, uint16_t length) const;
    bool matches(const String& name) const { return matches(name.text(), name.length()); }
    // An 8.3 name as a record stores it: 11 bytes, blank-padded.
    bool matchesShortName(const uint8_t* shortName) const;

private:
    struct Part {
        String text;  // upper-cased, up to the first "*"
        bool star = false;
    };
    static Part partOf(const char* text, uint16_t length);
    static bool partMatches(const char* name, uint16_t length, const Part& part);

    bool any_;
    Part base_, extension_;
};

bool maskMatches(const String& name, const String& mask);

// The visitor of the volume scan: 0 ends the scan.
uint16_t searchHit(uint16_t percent, uint16_t folder, uint32_t parent, uint16_t deleted, uint64_t size,
                   uint16_t time, uint16_t date, String name, String path);
