/*
 * Holds the sector ranges that reads are told to fail on, and answers each read attempt with a
 * BIOS status or 0. Option text is parsed into one BadRange, which joins the list when the whole
 * text has proved valid. Read attempts then scan the list in the order the ranges were given, and
 * the first range that covers the sector decides. Attempt counts live inside the range, so
 * clearing the list forgets them too.
 */
#include "pc/bad_sectors.h"

#include <cerrno>
#include <cstdlib>
#include <map>
#include <utility>
#include <vector>

#include "pc/disk_images.h"
#include "pc/host_options.h"

namespace pc {

namespace {

// Uncorrectable CRC or ECC error, what a worn surface gives.
constexpr uint8_t defaultStatus = 0x10;

struct BadRange {
    uint8_t drive = 0;
    uint64_t first = 0, last = 0;
    uint8_t status = defaultStatus;
    bool failsForEver = true;
    uint64_t failures = 0;                  // attempts that fail before one succeeds
    std::map<uint64_t, uint64_t> attempts;  // by sector, when failures are counted
};

// Constant-initialised, so every sector read looks at it without a
// guard: most runs have no bad sectors at all.
constinit std::vector<BadRange> badRanges;

// strtoull would accept a sign and turn "-1" into 2^64-1, so signs are refused first. Trailing
// characters and overflow (errno) fail as well, and `value` is then left untouched.
bool parseUnsigned(const std::string& text, int base, uint64_t& value) {
    if (text.empty() || text[0] == '-' || text[0] == '+' || text[0] == ' ') return false;
    errno = 0;
    char* end = nullptr;
    unsigned long long parsed = std::strtoull(text.c_str(), &end, base);
    if (errno != 0 || *end != '\0') return false;
    value = parsed;
    return true;
}

// "7" becomes 7-7 and "100-163" covers 64 sectors, both ends included. "9-5" fails, and so does
// "5-", whose second number is empty.
bool parseRange(const std::string& text, BadRange& range) {
    size_t dash = text.find('-');
    if (dash == std::string::npos) {
        if (!parseUnsigned(text, 10, range.first)) return false;
        range.last = range.first;
        return true;
    }
    return parseUnsigned(text.substr(0, dash), 10, range.first) &&
           parseUnsigned(text.substr(dash + 1), 10, range.last) && range.first <= range.last;
}

bool parseStatus(std::string text, uint8_t& status) {
    if (!text.empty() && (text.back() == 'h' || text.back() == 'H')) text.pop_back();
    // "10h" has lost its h by now and parses as 10 hex. At most two digits are left, so the cast
    // to a byte below loses nothing.
    uint64_t value = 0;
    // 0 would be success: not a failure to ask for.
    if (text.size() > 2 || !parseUnsigned(text, 16, value) || value == 0) return false;
    status = uint8_t(value);
    return true;
}

}  // namespace

uint8_t injectedReadFault(uint8_t drive, uint64_t lba) {
    for (BadRange& range : badRanges) {
        if (range.drive != drive || lba < range.first || lba > range.last) continue;
        if (range.failsForEver) return range.status;
        // The first attempt on a sector creates its count at 0, so every sector of the range fails
        // its own N times. With fail=2 attempts one and two fail and the third goes ahead; later
        // ranges that cover the sector are not consulted.
        uint64_t& made = range.attempts[lba];
        if (made >= range.failures) return 0;
        ++made;
        return range.status;
    }
    return 0;
}

bool checkBadSectorDrives(std::string& error) {
    for (const BadRange& range : badRanges) {
        if (diskImageInfo(range.drive).attached) continue;
        static const char digits[] = "0123456789ABCDEF";
        error = std::string("--bad-sectors: no --disk ") + digits[range.drive >> 4] +
                digits[range.drive & 15] + "h= is given";
        return false;
    }
    return true;
}

void forgetBadSectors() { badRanges.clear(); }

bool applyBadSectorsOption(const char* value, std::string& error) {
    std::string text = value;
    // Set up front as the prefix of every message below, and cleared again on success.
    error = std::string("--bad-sectors ") + value + ": ";
    size_t equals = text.find('=');
    BadRange range;
    if (equals == std::string::npos || !parseBiosDrive(text.substr(0, equals), range.drive)) {
        error += "expected DRIVE=RANGE with DRIVE one of 00h, 01h, 80h-83h";
        return false;
    }
    std::string rest = text.substr(equals + 1);
    size_t comma = rest.find(',');
    if (!parseRange(rest.substr(0, comma), range)) {
        error += "expected a sector number or FIRST-LAST (decimal, FIRST <= LAST)";
        return false;
    }
    while (comma != std::string::npos) {
        size_t next = rest.find(',', comma + 1);
        // In "5-9,status=04,fail=2" the first comma is at 3 and the next at 13, so 9 characters
        // from 4 give "status=04". The last item runs to the end of the text.
        std::string item = rest.substr(comma + 1, next == std::string::npos ? std::string::npos : next - comma - 1);
        comma = next;
        if (item.compare(0, 7, "status=") == 0) {
            if (!parseStatus(item.substr(7), range.status)) {
                error += "status= takes a BIOS status 01h-FFh in hex";
                return false;
            }
        } else if (item.compare(0, 5, "fail=") == 0) {
            if (!parseUnsigned(item.substr(5), 10, range.failures) || range.failures == 0) {
                error += "fail= takes a number of attempts, 1 or more";
                return false;
            }
            range.failsForEver = false;
        } else {
            error += "unknown setting " + item + " (status=HH, fail=N)";
            return false;
        }
    }
    badRanges.push_back(std::move(range));
    error.clear();
    return true;
}

}  // namespace pc
