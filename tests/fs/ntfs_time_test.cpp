// NTFS times (100-ns units from 1601, UTC) as DOS dates and times.
#include <gtest/gtest.h>

#include <ctime>

#include "fs/ntfs_volume.h"

// Converts NTFS times to a DOS time word and a DOS date word and checks both, first against a
// table of hand-worked cases, then against the C library's calendar. The table covers leap days,
// the end of the DOS range and times outside it, which are pinned to the nearest end. The expected
// words are spelled out as arithmetic: hour * 2048 + minute * 32 for the time, (year - 1980) * 512
// + month * 32 + day for the date, so 0x0021 is 1 January 1980. Seconds are dropped: 23:59:59
// gives the same word as 23:59.
TEST(NtfsTime, ToDosDateAndTime) {
    // 100-ns units from 1601 to 1980-01-01 00:00.
    const uint64_t epoch1980 = 119600064000000000ull;
    const uint64_t minute = 600000000ull;
    const uint64_t day = 1440 * minute;
    struct Case {
        const char* what;
        uint64_t time;
        uint16_t dosTime;
        uint16_t dosDate;
    } cases[] = {
        {"1 January 1980", epoch1980, 0, 0x0021},
        {"29 February 2000, 13:45", epoch1980 + (7305 + 59) * day + (13 * 60 + 45) * minute,
         13 * 2048 + 45 * 32, 20 * 512 + 2 * 32 + 29},
        {"1 March 2001", epoch1980 + (7671 + 59) * day, 0, 21 * 512 + 3 * 32 + 1},
        {"31 December 1999, 23:59 and 59 s", epoch1980 + 7304 * day + 1439 * minute + 59 * 10000000ull,
         23 * 2048 + 59 * 32, 19 * 512 + 12 * 32 + 31},
        {"5 March 2003, 09:07", epoch1980 + 8464 * day + (9 * 60 + 7) * minute, 9 * 2048 + 7 * 32,
         23 * 512 + 3 * 32 + 5},
        {"1 March 2044, after a leap day", epoch1980 + 23436 * day, 0, 64 * 512 + 3 * 32 + 1},
        {"31 December 2099, 23:59", epoch1980 + 43829 * day + 1439 * minute, 23 * 2048 + 59 * 32,
         119 * 512 + 12 * 32 + 31},
        {"31 December 2107, 23:59, the last minute a DOS date holds", epoch1980 + 46750 * day + 1439 * minute,
         23 * 2048 + 59 * 32, 127 * 512 + 12 * 32 + 31},
        {"1 March 2100, no leap year", epoch1980 + (43830 + 59) * day, 0, 120 * 512 + 3 * 32 + 1},
        {"28 February 2100", epoch1980 + (43830 + 58) * day, 0, 120 * 512 + 2 * 32 + 28},
        {"31 December 1979, 23:59, pinned to the first", epoch1980 - minute, 0, 0x0021},
        {"1601, the zero time", 0, 0, 0x0021},
        {"1 January 2108, pinned to the last", epoch1980 + 46751 * day, 23 * 2048 + 58 * 32,
         127 * 512 + 12 * 32 + 31},
        {"the largest time, which wraps in 32 bits of minutes", ~0ull, 23 * 2048 + 58 * 32,
         127 * 512 + 12 * 32 + 31},
    };
    for (const Case& c : cases) {
        // No case expects a 1 in either word, so a conversion that left its outputs unwritten
        // would fail here.
        uint16_t t = 1, d = 1;
        ntfsTimeToDos(c.time, t, d);
        EXPECT_EQ(t, c.dosTime) << c.what;
        EXPECT_EQ(d, c.dosDate) << c.what;
    }
    // The days around the end of February of every year a DOS date holds,
    // against the C library's calendar.
    for (int year = 1980; year <= 2107; ++year) {
        for (int dayOfFebruary : {28, 29, 30}) {  // 29 and 30 February are 1 and 2 March in a common year
            struct tm date {};
            date.tm_year = year - 1900;
            date.tm_mon = 1;
            date.tm_mday = dayOfFebruary;
            date.tm_hour = 12;
            time_t seconds = timegm(&date);  // normalises the day, and fills date with it
            // 11644473600 is the number of seconds from 1601 to 1970, 134774 days of 86400, which
            // moves the Unix time onto the NTFS starting point.
            uint64_t ntfs = (uint64_t(seconds) + 11644473600ull) * 10000000ull;
            uint16_t t = 0, d = 0;
            ntfsTimeToDos(ntfs, t, d);
            // timegm has rewritten date by now, so 30 February 2000 is compared as 1 March: 20 *
            // 512 + 3 * 32 + 1.
            EXPECT_EQ(d, uint16_t((date.tm_year + 1900 - 1980) * 512 + (date.tm_mon + 1) * 32 + date.tm_mday))
                << year << "-02-" << dayOfFebruary;
            EXPECT_EQ(t, 12 * 2048);
        }
    }
}
