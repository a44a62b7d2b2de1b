#include "fs/ntfs_volume.h"

namespace {

// Minutes from 1601 to 1 January 1980, and from then to 1 January 2108
// (32 four-year spans of 1461 days under the rule below).
constexpr uint64_t minutesTo1980 = 199333440u;
constexpr uint64_t minutesTo2108 = 32u * 1461u * 1440u;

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
    // Every fourth year from 1980 is a leap year here (2100 included), so
    // whole four-year spans are 1461 days.
    uint32_t year = days / 1461 * 4;
    days %= 1461;
    while (days >= (year % 4 == 0 ? 366u : 365u)) {
        days -= year % 4 == 0 ? 366u : 365u;
        ++year;
    }
    if (year % 4 != 0 && days >= 59) ++days;
    static const uint8_t monthLengths[11] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30};
    uint32_t month = 1;
    for (uint8_t length : monthLengths) {
        if (days < length) break;
        days -= length;
        ++month;
    }
    dosDate = uint16_t(year * 512 + month * 32 + (days + 1));
}
