// The last write times of files and folders: 5700h and 5701h on handles,
// 7143h (BL=03h set, 04h get) on paths. DOS times are local times; the
// tests run in a zone with summer time of their own, so that a time taken
// as UTC, or summer time taken as always on or off, shows.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <functional>
#include <optional>

#include "dos_calls.h"
#include "pc/disk_images.h"

using namespace dos_calls;

namespace {

struct DosTime {
    uint16_t time, date;
};

DosTime dosForm(int year, int month, int day, int hour, int minute, int second) {
    return {uint16_t((hour << 11) | (minute << 5) | (second / 2)),
            uint16_t(((year - 1980) << 9) | (month << 5) | day)};
}

time_t utc(int year, int month, int day, int hour, int minute, int second) {
    struct tm fields {};
    fields.tm_year = year - 1900;
    fields.tm_mon = month - 1;
    fields.tm_mday = day;
    fields.tm_hour = hour;
    fields.tm_min = minute;
    fields.tm_sec = second;
    return timegm(&fields);
}

struct Timed {
    Answer answer;
    DosTime value;
};

Timed fileTime(uint16_t handle) {
    pc::Regs regs;
    regs.ax = 0x5700;
    regs.bx = handle;
    Answer a = int21(regs);
    return {a, {regs.cx, regs.dx}};
}

Answer setFileTime(uint16_t handle, DosTime t, uint16_t ax = 0x5701) {
    pc::Regs regs;
    regs.ax = ax;
    regs.bx = handle;
    regs.cx = t.time;
    regs.dx = t.date;
    return int21(regs);
}

Timed pathTime(const std::string& path, uint8_t bl = 0x04) {
    pc::Regs regs;
    regs.ax = 0x7143;
    regs.bx = bl;
    regs.ptr = const_cast<char*>(path.c_str());
    Answer a = int21(regs);
    return {a, {regs.cx, regs.di}};
}

Answer setPathTime(const std::string& path, DosTime t) {
    pc::Regs regs;
    regs.ax = 0x7143;
    regs.bx = 0x03;
    regs.cx = t.time;
    regs.di = t.date;
    regs.ptr = const_cast<char*>(path.c_str());
    return int21(regs);
}

timespec modified(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(lstat(path.c_str(), &st), 0) << path;
    return st.st_mtim;
}

::testing::AssertionResult hasTime(const std::string& path, time_t expected) {
    timespec t = modified(path);
    if (t.tv_sec == expected && t.tv_nsec == 0) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << path << " has " << t.tv_sec << "." << t.tv_nsec << ", not "
                                         << expected;
}

// US Eastern time with its rules written out, so that no zone database is
// needed: UTC-5, and UTC-4 from March's second Sunday to November's first.
class DosTimes : public DosDriveTest {
protected:
    void SetUp() override {
        if (const char* zone = std::getenv("TZ")) savedZone = zone;
        setenv("TZ", "EST5EDT,M3.2.0,M11.1.0", 1);
        tzset();
        DosDriveTest::SetUp();
    }
    void TearDown() override {
        DosDriveTest::TearDown();
        if (savedZone) setenv("TZ", savedZone->c_str(), 1);
        else unsetenv("TZ");
        tzset();
    }

    std::optional<std::string> savedZone;
};

struct Moment {
    DosTime local;
    time_t utc;
    const char* what;
};

const Moment moments[] = {
    {dosForm(2024, 2, 29, 13, 45, 58), utc(2024, 2, 29, 18, 45, 58), "29 Feb of a leap year, winter"},
    {dosForm(2019, 7, 12, 8, 7, 46), utc(2019, 7, 12, 12, 7, 46), "summer time, seconds field 23"},
    {dosForm(2000, 2, 29, 23, 59, 30), utc(2000, 3, 1, 4, 59, 30), "leap by the 400-year rule"},
    {dosForm(1980, 1, 1, 0, 0, 0), utc(1980, 1, 1, 5, 0, 0), "the first DOS time"},
    {dosForm(2107, 12, 31, 23, 59, 58), utc(2108, 1, 1, 4, 59, 58), "the last DOS time"},
};

// Times and dates no moment has: each is refused, never made into another.
const DosTime invalid[] = {
    {0, uint16_t((44 << 9) | (0 << 5) | 1)},                  // month 0
    {0, uint16_t((44 << 9) | (13 << 5) | 1)},                 // month 13
    {0, uint16_t((44 << 9) | (1 << 5) | 0)},                  // day 0
    {0, uint16_t((44 << 9) | (2 << 5) | 30)},                 // 30 Feb 2024
    {0, uint16_t((43 << 9) | (2 << 5) | 29)},                 // 29 Feb 2023
    {0, uint16_t((120 << 9) | (2 << 5) | 29)},                // 29 Feb 2100
    {0, uint16_t((44 << 9) | (4 << 5) | 31)},                 // 31 Apr
    {uint16_t(24 << 11), dosForm(2024, 1, 1, 0, 0, 0).date},  // 24:00
    {uint16_t(60 << 5), dosForm(2024, 1, 1, 0, 0, 0).date},   // minute 60
    {uint16_t(30), dosForm(2024, 1, 1, 0, 0, 0).date},        // 60 seconds
};

TEST_F(DosTimes, AFileClosedCarriesTheTimeSet) {
    for (const Moment& m : moments) {
        SCOPED_TRACE(m.what);
        Answer made = createFile("C:\\TIMED.DAT");
        ASSERT_FALSE(made.carry);
        ASSERT_EQ(writeBytes(made.ax, "contents").ax, 8);
        ASSERT_FALSE(setFileTime(made.ax, m.local).carry);
        Timed read = fileTime(made.ax);
        EXPECT_FALSE(read.answer.carry);
        EXPECT_EQ(read.value.time, m.local.time);
        EXPECT_EQ(read.value.date, m.local.date);
        EXPECT_FALSE(closeFile(made.ax).carry);
        EXPECT_TRUE(hasTime(host("TIMED.DAT"), m.utc));
        EXPECT_EQ(testing_support::readFile(host("TIMED.DAT")), "contents");

        // Read back from the host, as a later run would see it.
        Timed again = pathTime("C:\\TIMED.DAT");
        EXPECT_FALSE(again.answer.carry);
        EXPECT_EQ(again.value.time, m.local.time);
        EXPECT_EQ(again.value.date, m.local.date);
        Answer opened = openFile("C:\\TIMED.DAT");
        EXPECT_EQ(fileTime(opened.ax).value.date, m.local.date);
        closeFile(opened.ax);
    }
}

// A time set holds unless the handle writes after it; reads, seeks and
// writes through other handles leave it.
TEST_F(DosTimes, AWriteAfterTheSetGivesTheWritesTime) {
    const DosTime set = dosForm(1990, 6, 1, 12, 0, 0);
    const time_t setUtc = utc(1990, 6, 1, 16, 0, 0);
    const DosTime later = dosForm(1995, 1, 2, 3, 4, 6);
    const time_t laterUtc = utc(1995, 1, 2, 8, 4, 6);
    struct Case {
        const char* what;
        std::function<void(uint16_t)> afterSet;
        std::optional<time_t> kept;  // none: the time of a write
    };
    const Case cases[] = {
        {"a write", [](uint16_t h) { writeBytes(h, "more"); }, std::nullopt},
        {"a write of 0 bytes, which cuts the file", [](uint16_t h) { writeBytes(h, ""); }, std::nullopt},
        {"a read and a seek",
         [](uint16_t h) {
             handleCall(0x4200, h);
             readBytes(h, 4);
         },
         setUtc},
        {"a write, then a set again",
         [&](uint16_t h) {
             writeBytes(h, "more");
             setFileTime(h, later);
         },
         laterUtc},
        {"a write through another handle",
         [](uint16_t) {
             Answer other = openFile("C:\\LATE.DAT", 1);
             writeBytes(other.ax, "X");
             closeFile(other.ax);
         },
         setUtc},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Answer made = createFile("C:\\LATE.DAT");
        ASSERT_FALSE(made.carry);
        writeBytes(made.ax, "data");
        ASSERT_FALSE(setFileTime(made.ax, set).carry);
        time_t before = time(nullptr);
        c.afterSet(made.ax);
        Timed read = fileTime(made.ax);
        closeFile(made.ax);
        time_t after = time(nullptr);
        if (c.kept) {
            EXPECT_TRUE(hasTime(host("LATE.DAT"), *c.kept));
            continue;
        }
        // The host's clock for files may lag the one time() reads a little.
        time_t got = modified(host("LATE.DAT")).tv_sec;
        EXPECT_GE(got, before - 2);
        EXPECT_LE(got, after + 2);
        // 5700h answers the write's time too, in local time.
        struct tm local;
        ASSERT_TRUE(localtime_r(&got, &local));
        DosTime expected = dosForm(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                                   local.tm_min, local.tm_sec);
        EXPECT_EQ(read.value.date, expected.date);
        EXPECT_EQ(read.value.time, expected.time);
    }
}

TEST_F(DosTimes, HandleErrors) {
    hostFile("A.TXT", "abc");
    const DosTime t = dosForm(2001, 2, 3, 4, 5, 6);
    Answer writing = openFile("C:\\A.TXT", 2);
    Answer reading = openFile("C:\\A.TXT", 0);
    Answer closed = openFile("C:\\A.TXT", 0);
    ASSERT_FALSE(writing.carry || reading.carry || closed.carry);
    closeFile(closed.ax);
    struct Case {
        uint16_t ax, handle, error;
    };
    const Case cases[] = {
        {0x5700, 0, pc::errorInvalidHandle},   {0x5701, 1, pc::errorInvalidHandle},
        {0x5700, 4, pc::errorInvalidHandle},   {0x5701, closed.ax, pc::errorInvalidHandle},
        {0x5700, 300, pc::errorInvalidHandle}, {0x5701, reading.ax, pc::errorAccessDenied},
        {0x5702, writing.ax, pc::errorInvalidFunction}, {0x57FF, writing.ax, pc::errorInvalidFunction},
    };
    for (const Case& c : cases) {
        Answer a = setFileTime(c.handle, t, c.ax);
        EXPECT_TRUE(a.carry) << std::hex << c.ax << " on " << c.handle;
        EXPECT_EQ(a.ax, c.error) << std::hex << c.ax << " on " << c.handle;
    }
    EXPECT_FALSE(fileTime(reading.ax).answer.carry) << "a reading handle tells its file's time";

    // A refused time leaves the one set before.
    ASSERT_FALSE(setFileTime(writing.ax, t).carry);
    for (const DosTime& bad : invalid) {
        Answer a = setFileTime(writing.ax, bad);
        EXPECT_TRUE(a.carry) << std::hex << bad.time << " " << bad.date;
        EXPECT_EQ(a.ax, pc::errorInvalidData) << std::hex << bad.time << " " << bad.date;
    }
    EXPECT_EQ(fileTime(writing.ax).value.date, t.date);
    closeFile(writing.ax);
    closeFile(reading.ax);
    EXPECT_TRUE(hasTime(host("A.TXT"), utc(2001, 2, 3, 9, 5, 6)));
}

// 7143h finds its file or folder as every other path call does: any case,
// either slash, relative to the current folder, links inside the drive
// followed; "." and ".." name folders as for 3Bh.
TEST_F(DosTimes, PathTimesOfFilesAndFolders) {
    hostFile("Sub/a.txt", "a");
    hostFolder("Sub/Deep");
    hostLink("LINKDIR", "Sub");
    hostLink("LINKFILE", "Sub/a.txt");
    struct Case {
        const char* path;
        const char* changed;  // the host entry that takes the time
    };
    const Case cases[] = {
        {"C:\\SUB", "Sub"},
        {"c:\\sub\\a.txt", "Sub/a.txt"},
        {"SUB\\A.TXT", "Sub/a.txt"},
        {"C:/Sub/Deep", "Sub/Deep"},
        {"C:\\SUB\\.", "Sub"},
        {"C:\\SUB\\DEEP\\..", "Sub"},
        {"C:\\LINKDIR", "Sub"},
        {"C:\\LINKFILE", "Sub/a.txt"},
    };
    int minute = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        ++minute;
        Answer set = setPathTime(c.path, dosForm(2010, 10, 20, 10, minute, 2));
        ASSERT_FALSE(set.carry) << std::hex << set.ax;
        EXPECT_TRUE(hasTime(host(c.changed), utc(2010, 10, 20, 14, minute, 2)));
        Timed read = pathTime(c.path);
        EXPECT_FALSE(read.answer.carry);
        EXPECT_EQ(read.value.time, dosForm(2010, 10, 20, 10, minute, 2).time);
    }
    EXPECT_TRUE(std::filesystem::is_symlink(host("LINKDIR")));

    // Making a file in a folder moves the folder's time, so a copy gives a
    // folder its time after its entries: the time must then hold.
    ASSERT_FALSE(setPathTime("C:\\SUB\\DEEP", dosForm(2011, 1, 1, 0, 0, 0)).carry);
    Answer made = createFile("C:\\SUB\\DEEP\\NEW.TXT");
    closeFile(made.ax);
    EXPECT_FALSE(hasTime(host("Sub/Deep"), utc(2011, 1, 1, 5, 0, 0)));
    ASSERT_FALSE(setPathTime("C:\\SUB\\DEEP", dosForm(2011, 1, 1, 0, 0, 0)).carry);
    EXPECT_TRUE(hasTime(host("Sub/Deep"), utc(2011, 1, 1, 5, 0, 0)));
}

TEST_F(DosTimes, PathErrors) {
    hostFile("A.TXT", "a");
    hostFile("LOCKED.TXT", "keep");
    chmod(host("LOCKED.TXT").c_str(), 0444);
    ASSERT_EQ(::link((outside + "/secret.txt").c_str(), host("HARD.TXT").c_str()), 0);
    ASSERT_EQ(mkfifo(host("PIPE").c_str(), 0600), 0);
    hostLink("OUTFILE", "../outside/secret.txt");
    hostLink("OUTDIR", "../outside");
    hostFile("DISK.IMG", std::string(512, 'd'));
    std::string error;
    ASSERT_TRUE(pc::attachDisk(0x81, host("DISK.IMG"), error)) << error;
    const timespec secretBefore = modified(outside + "/secret.txt"), outsideBefore = modified(outside);

    constexpr uint16_t none = 0;
    struct Case {
        const char* path;
        uint16_t setError, getError;
    };
    const Case cases[] = {
        {"C:\\MISSING.TXT", pc::errorFileNotFound, pc::errorFileNotFound},
        {"C:\\MISSING\\A.TXT", pc::errorPathNotFound, pc::errorPathNotFound},
        {"C:\\TOOLONGNAME.TXT", pc::errorFileNotFound, pc::errorFileNotFound},
        {"C:\\..\\OUTSIDE", pc::errorPathNotFound, pc::errorPathNotFound},
        {"C:\\..", pc::errorPathNotFound, pc::errorPathNotFound},
        {"C:\\OUTFILE", pc::errorFileNotFound, pc::errorFileNotFound},
        {"C:\\OUTDIR", pc::errorFileNotFound, pc::errorFileNotFound},
        {"C:\\OUTDIR\\SECRET.TXT", pc::errorPathNotFound, pc::errorPathNotFound},
        {"Q:\\A.TXT", pc::errorPathNotFound, pc::errorPathNotFound},
        // The root has no entry to keep a time in.
        {"C:\\", pc::errorPathNotFound, pc::errorPathNotFound},
        {"C:", pc::errorPathNotFound, pc::errorPathNotFound},
        {"C:\\.", pc::errorPathNotFound, pc::errorPathNotFound},
        {"C:\\CON", pc::errorAccessDenied, pc::errorAccessDenied},
        {"C:\\PIPE", pc::errorAccessDenied, pc::errorAccessDenied},
        // What may not be written keeps its time, and tells it.
        {"C:\\LOCKED.TXT", pc::errorAccessDenied, none},
        {"C:\\HARD.TXT", pc::errorAccessDenied, none},
        {"C:\\DISK.IMG", pc::errorAccessDenied, none},
    };
    const DosTime t = dosForm(2020, 5, 6, 7, 8, 10);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        Answer set = setPathTime(c.path, t);
        EXPECT_EQ(set.carry ? set.ax : none, c.setError);
        Timed get = pathTime(c.path);
        EXPECT_EQ(get.answer.carry ? get.answer.ax : none, c.getError);
    }
    for (const DosTime& bad : invalid) {
        Answer a = setPathTime("C:\\A.TXT", bad);
        EXPECT_TRUE(a.carry);
        EXPECT_EQ(a.ax, pc::errorInvalidData) << std::hex << bad.time << " " << bad.date;
    }
    for (uint8_t bl : {0x02, 0x05, 0x06, 0x07, 0x08}) {
        Timed a = pathTime("C:\\A.TXT", bl);
        EXPECT_TRUE(a.answer.carry);
        EXPECT_EQ(a.answer.ax, pc::errorInvalidFunction) << "BL=" << int(bl);
    }
    timespec secretAfter = modified(outside + "/secret.txt"), outsideAfter = modified(outside);
    EXPECT_EQ(secretAfter.tv_sec, secretBefore.tv_sec);
    EXPECT_EQ(secretAfter.tv_nsec, secretBefore.tv_nsec);
    EXPECT_EQ(outsideAfter.tv_sec, outsideBefore.tv_sec);
    EXPECT_EQ(outsideAfter.tv_nsec, outsideBefore.tv_nsec);
    pc::detachAllDisks();
}

// The long-name functions the machine does not offer answer as DOS without
// long names answers them all, so that a program falls back on the plain
// call; other unknown functions keep DOS's "invalid function".
TEST_F(DosTimes, LongNameFunctionsNotOfferedAnswer7100h) {
    hostFile("A.TXT", "a");
    for (uint16_t ax : {0x7100, 0x71A6, 0x71A7}) {
        Answer a = pathCall(ax, "C:\\A.TXT");
        EXPECT_TRUE(a.carry) << std::hex << ax;
        EXPECT_EQ(a.ax, 0x7100) << std::hex << ax;
    }
    Answer plain = pathCall(0x6C00, "C:\\A.TXT");
    EXPECT_TRUE(plain.carry);
    EXPECT_EQ(plain.ax, pc::errorInvalidFunction);
}

}  // namespace
