// The date and time DOS keeps for a file or folder, two 16-bit words:
// time = hours*2048 + minutes*32 + seconds/2, date = (year-1980)*512 +
// month*32 + day, in the machine's local time.
#pragma once

#include <cstdint>
#include <ctime>

namespace pc {

// A host time as DOS gives it (4Eh, 5700h, 7143h); times before 1980 or
// after 2107 are pinned to the ends DOS can hold.
void dosTimeDate(time_t when, uint16_t& time, uint16_t& date);

// The host time a program's DOS time and date stand for: 0, or
// errorInvalidData for a time or date that names no moment (month 0 or
// above 12, a day the month does not have, hour above 23, minute above 59,
// seconds field above 29).
uint16_t hostTimeOf(uint16_t time, uint16_t date, time_t& when);

}  // namespace pc
