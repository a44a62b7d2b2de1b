#include "browser/search.h"

namespace {

uint16_t pointIn(const char* text, uint16_t length) {
    for (uint16_t k = 0; k < length; ++k)
        if (text[k] == '.') return k;
    return length;
}

char upperAscii(char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; }

}  // namespace

// A part of the mask is cut at its first "*" (what follows is never
// looked at) and upper-cased; a part left out is "*".
SearchMask::Part SearchMask::partOf(const char* text, uint16_t length) {
    Part part;
    if (length == 0) {
        part.star = true;
        return part;
    }
    uint16_t kept = 0;
    while (kept < length && text[kept] != '*') ++kept;
    part.star = kept < length;
    part.text = String(text);  // the mask's own text, which ends in a zero byte
    part.text.resize(kept);
    part.text.toUpper();
    return part;
}

SearchMask::SearchMask(const String& mask) : any_(mask.length() == 0) {
    const uint16_t point = pointIn(mask.text(), mask.length());
    base_ = partOf(mask.text(), point);
    if (point < mask.length()) {
        extension_ = partOf(mask.text() + point + 1, uint16_t(mask.length() - point - 1));
    } else {
        extension_ = partOf(nullptr, 0);
    }
}

// "?" stands for exactly one character; a part cut at "*" takes as many
// characters of the name as it holds, and the rest of the name's part.
bool SearchMask::partMatches(const char* name, uint16_t length, const Part& part) {
    const uint16_t wanted = part.text.length();
    if (part.star && length > wanted) length = wanted;
    if (length != wanted) return false;
    const char* mask = part.text.text();
    for (uint16_t k = 0; k < length; ++k) {
        if (mask[k] != '?' && upperAscii(name[k]) != mask[k]) return false;
    }
    return true;
}

bool SearchMask::matches(const char* name, uint16_t length) const {
    if (length == 0) return false;
    if (any_) return true;
    const uint16_t point = pointIn(name, length);
    if (!partMatches(name, point, base_)) return false;
    if (point == length) return partMatches(name, 0, extension_);
    return partMatches(name + point + 1, uint16_t(length - point - 1), extension_);
}

bool SearchMask::matchesShortName(const uint8_t* shortName) const {
    // The name as the rows show it ("BASE.EXT", spaces and what follows
    // a zero byte left out), spelled out here rather than in a String.
    char text[13];
    uint16_t length = 0;
    auto take = [&](const uint8_t* bytes, uint16_t count) {
        uint16_t end = 0;
        while (end < count && bytes[end] != 0) ++end;
        uint16_t start = 0;
        while (start < end && bytes[start] == ' ') ++start;
        while (end > start && bytes[end - 1] == ' ') --end;
        for (uint16_t k = start; k < end; ++k) text[length++] = char(bytes[k]);
        return end > start;
    };
    take(shortName, 8);
    const uint16_t baseLength = length;
    text[length++] = '.';
    if (!take(shortName + 8, 3)) length = baseLength;
    return matches(text, length);
}

bool maskMatches(const String& name, const String& mask) { return SearchMask(mask).matches(name); }
