#include "pc/long_names.h"

#include "pc/name_text.h"

namespace pc {

namespace {

bool isRefusedCharacter(char32_t c) {
    if (c < 0x20) return true;
    switch (c) {
    case '\\': case '/': case ':': case '*': case '?': case '"': case '<': case '>': case '|':
        return true;
    default:
        return false;
    }
}

char upperAscii(char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; }

// DOS finds its devices in every folder whatever follows the first point,
// so that "con.txt" and "NUL.tar.gz" are the devices themselves.
bool isLongDeviceName(std::string_view name) {
    std::string_view base = name.substr(0, name.find('.'));
    while (!base.empty() && base.back() == ' ') base.remove_suffix(1);
    if (base.size() < 3 || base.size() > 6) return false;
    std::string upper;
    for (char c : base) upper += upperAscii(c);
    if (upper == "CON" || upper == "PRN" || upper == "AUX" || upper == "NUL" || upper == "CLOCK$") return true;
    return upper.size() == 4 && (upper.compare(0, 3, "COM") == 0 || upper.compare(0, 3, "LPT") == 0) &&
           upper[3] >= '1' && upper[3] <= '9';
}

size_t utf16Units(char32_t c) { return c >= 0x10000 ? 2 : 1; }

std::u32string foldedCharacters(std::string_view utf8) {
    std::u32string folded;
    for (size_t at = 0; at < utf8.size();) {
        long c = nextCodePoint(utf8, at);
        // A byte that is no UTF-8 matches only a wildcard.
        folded += c < 0 ? char32_t(0xFFFD) : foldLetterCase(char32_t(c));
    }
    return folded;
}

}  // namespace

DosNameKind checkLongName(std::string_view utf8, std::string& name) {
    name.clear();
    while (!utf8.empty() && (utf8.back() == '.' || utf8.back() == ' ')) utf8.remove_suffix(1);
    if (utf8.empty() || utf8.size() > maxHostNameBytes) return DosNameKind::invalid;
    size_t units = 0;
    for (size_t at = 0; at < utf8.size();) {
        long c = nextCodePoint(utf8, at);
        if (c < 0 || isRefusedCharacter(char32_t(c))) return DosNameKind::invalid;
        units += utf16Units(char32_t(c));
    }
    if (units > maxLongNameUnits) return DosNameKind::invalid;
    if (isLongDeviceName(utf8)) return DosNameKind::device;
    name.assign(utf8);
    return DosNameKind::valid;
}

bool listedLongName(std::string_view hostName, std::string& dos, bool& exact) {
    dos.clear();
    exact = true;
    // The dots and spaces at the end: DOS would drop them from the name a
    // program gives back, which then names another entry.
    size_t kept = hostName.size();
    while (kept > 0 && (hostName[kept - 1] == '.' || hostName[kept - 1] == ' ')) --kept;
    for (size_t at = 0; at < hostName.size();) {
        bool tail = at >= kept;
        long c = nextCodePoint(hostName, at);
        int byte = c < 0 || tail || isRefusedCharacter(char32_t(c)) ? -1 : nameByteOf(char32_t(c));
        if (byte < 0) {
            dos += '_';
            exact = false;
        } else {
            dos += char(byte);
        }
    }
    return !isLongDeviceName(dos);
}

bool LongNamePattern::parse(std::string_view utf8) {
    while (!utf8.empty() && utf8.back() == ' ') utf8.remove_suffix(1);
    if (utf8.empty() || utf8.size() > maxHostNameBytes) return false;
    size_t units = 0;
    pattern.clear();
    for (size_t at = 0; at < utf8.size();) {
        long c = nextCodePoint(utf8, at);
        if (c < 0 || (c != '*' && c != '?' && isRefusedCharacter(char32_t(c)))) return false;
        units += utf16Units(char32_t(c));
        pattern += foldLetterCase(char32_t(c));
    }
    if (units > maxLongNameUnits) return false;
    everything = pattern == U"*" || pattern == U"*.*";
    noExtensionToo = pattern.size() >= 2 && pattern.compare(pattern.size() - 2, 2, U".*") == 0;
    if (noExtensionToo) withoutStars = pattern.substr(0, pattern.size() - 2);
    return true;
}

bool LongNamePattern::matches(std::string_view hostName) const {
    if (everything) return true;
    std::u32string name = foldedCharacters(hostName);
    if (matchesFolded(name)) return true;
    if (!noExtensionToo || name.find(U'.') != std::u32string::npos) return false;
    LongNamePattern shorter;
    shorter.pattern = withoutStars;
    return shorter.matchesFolded(name);
}

// The set of pattern positions reachable after each character of the
// name, one pass over the name: time bounded by the two lengths, whatever
// the stars.
bool LongNamePattern::matchesFolded(const std::u32string& name) const {
    const size_t m = pattern.size();
    std::vector<bool> reached(m + 1, false), next(m + 1, false);
    // Positions reachable from those reached without taking a character
    // at name position `n`: a star may stand for nothing, and so may a
    // question mark at a point or at the end.
    auto close = [&](std::vector<bool>& set, size_t n) {
        bool atBreak = n == name.size() || name[n] == U'.';
        for (size_t p = 0; p < m; ++p) {
            if (set[p] && (pattern[p] == U'*' || (pattern[p] == U'?' && atBreak))) set[p + 1] = true;
        }
    };
    reached[0] = true;
    close(reached, 0);
    for (size_t n = 0; n < name.size(); ++n) {
        std::fill(next.begin(), next.end(), false);
        bool any = false;
        for (size_t p = 0; p < m; ++p) {
            if (!reached[p]) continue;
            char32_t want = pattern[p];
            if (want == U'*') {
                next[p] = any = true;
            } else if (want == U'?' ? name[n] != U'.' : want == name[n]) {
                next[p + 1] = any = true;
            }
        }
        if (!any) return false;
        close(next, n + 1);
        reached.swap(next);
    }
    return reached[m];
}

}  // namespace pc
