#include "fs/ntfs_volume.h"

void ntfsTimeToDos(uint64_t ntfsTime, uint16_t& dosTime, uint16_t& dosDate) {
    uint32_t minutes = uint32_t(ntfsTime / 600 / 1000 / 1000);
    // Times before 1980 wrap around here, as the DOS date cannot hold them.
    minutes -= 199333440u;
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
