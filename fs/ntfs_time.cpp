#include "fs/ntfs_volume.h"

namespace {

// Minutes from 1601 to 1 January 1980, and from then to 1 January 2108:
// 128 years, 31 of them leap years (2100 is none).
constexpr uint64_t minutesTo1980 = 199333440u;
constexpr uint64_t minutesTo2108 = (128u * 365u + 31u) * 1440u;

bool leapYear(uint32_t year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

}  // namespace

void ntfsTimeToDos(uint64_t ntfsTime, uint16_t& dosTime, uint16_t& dosDate) {
    uint64_t sinceFirst = ntfsTime / 600 / 1000 / 1000;
    // A DOS date holds the years 1980 to 2107 only: earlier times show as
    // 1 January 1980, 00:00, later ones as 31 December 2107, 23:58.
    if (sinceFirst < minutesTo1980) {
        dosTime = 0;
        dosDate = uint16_t(1 * 32 + 1);
        return;
    }
    if (sinceFirst - minutesTo1980 >= minutesTo2108) {
        dosTime = uint16_t(23 * 2048 + 58 * 32);
        dosDate = uint16_t(127 * 512 + 12 * 32 + 31);
        return;
    }
    uint32_t minutes = uint32_t(sinceFirst - minutesTo1980);
    uint32_t minute = minutes % 60;
    minutes /= 60;
    uint32_t hour = minutes % 24;
    uint32_t days = minutes / 24;
    dosTime = uint16_t(hour * 2048 + minute * 32);
    // Whole four-year spans are 1461 days up to 2100, which is no leap year.
    uint32_t year = 0;
    while (days >= 1461 && 1980 + year + 4 <= 2100) {
        days -= 1461;
        year += 4;
    }
    while (days >= (leapYear(1980 + year) ? 366u : 365u)) {
        days -= leapYear(1980 + year) ? 366u : 365u;
        ++year;
    }
    // The month table is a leap year's: a common year skips 29 February.
    if (!leapYear(1980 + year) && days >= 59) ++days;
    static const uint8_t monthLengths[11] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30};
    uint32_t month = 1;
    for (uint8_t length : monthLengths) {
        if (days < length) break;
        days -= length;
        ++month;
    }
    dosDate = uint16_t(year * 512 + month * 32 + (days + 1));
}
