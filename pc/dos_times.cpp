#include "pc/dos_times.h"

#include "pc/dos_errors.h"

namespace pc {

namespace {

bool leapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int daysIn(int month, int year) {
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && leapYear(year) ? 29 : days[month - 1];
}

}  // namespace

void dosTimeDate(time_t when, uint16_t& time, uint16_t& date) {
    struct tm local;
    if (!localtime_r(&when, &local) || local.tm_year + 1900 < 1980) {
        time = 0;
        date = (1 << 5) | 1;
        return;
    }
    if (local.tm_year + 1900 > 2107) {
        time = uint16_t((23 << 11) | (59 << 5) | 29);
        date = uint16_t((127 << 9) | (12 << 5) | 31);
        return;
    }
    time = uint16_t((local.tm_hour << 11) | (local.tm_min << 5) | (local.tm_sec / 2));
    date = uint16_t(((local.tm_year + 1900 - 1980) << 9) | ((local.tm_mon + 1) << 5) | local.tm_mday);
}

uint16_t hostTimeOf(uint16_t time, uint16_t date, time_t& when) {
    int seconds = (time & 0x1F) * 2, minutes = (time >> 5) & 0x3F, hours = time >> 11;
    int day = date & 0x1F, month = (date >> 5) & 0x0F, year = 1980 + (date >> 9);
    // mktime would make 31 April into 1 May and 24:00 into the next day:
    // a file would carry a time its source never had, so the fields are
    // checked here instead.
    if (seconds > 59 || minutes > 59 || hours > 23 || month < 1 || month > 12 || day < 1 ||
        day > daysIn(month, year))
        return errorInvalidData;
    struct tm local {};
    local.tm_sec = seconds;
    local.tm_min = minutes;
    local.tm_hour = hours;
    local.tm_mday = day;
    local.tm_mon = month - 1;
    local.tm_year = year - 1900;
    // Whether summer time applies is the zone's to say. A time the clocks
    // skip when summer time starts is the nearest one they show.
    local.tm_isdst = -1;
    when = mktime(&local);
    // -1 is 1969 in any zone, before what a DOS date holds: mktime failed.
    return when == time_t(-1) ? errorInvalidData : 0;
}

}  // namespace pc
