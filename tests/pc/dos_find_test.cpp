// Find first / find next: the 43-byte record, the entries DOS can see,
// the attribute mask and the search template.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <ctime>

#include "dos_calls.h"
#include "pc/dos_errors.h"

using namespace dos_calls;

namespace {

// Tests file searches over folders built on the host. Find first writes its record into the
// transfer area that the fixture registered, and find next continues from what that record holds,
// so the area must not change between the two. One helper decodes the current record; another runs
// a search to its end and returns the names in the order found, or a single marker with the error
// code if the search could not start. Tests compare these lists exactly, so order counts too.
struct Entry {
    std::string name;
    uint8_t attribute;
    uint16_t time, date;
    uint32_t size;
};

uint16_t le16(const uint8_t* at) { return uint16_t(at[0] | (at[1] << 8)); }

class DosFind : public DosDriveTest {
protected:
    void SetUp() override {
        DosDriveTest::SetUp();
        // A known fill shows how far a record reaches: the byte just behind it must still be 0xEE.
        std::memset(area, 0xEE, sizeof area);
        pc::Regs regs;
        regs.ax = 0x1A00;
        regs.ptr = area;
        int21(regs);
    }

    Entry entry() const {
        // The attribute is at offset 21, time at 22, date at 24, the size at 26 and the name at
        // 30. The size is joined from two words: 70000 is stored as 0x1170 and 1.
        return {reinterpret_cast<const char*>(area + 30), area[21], le16(area + 22), le16(area + 24),
                uint32_t(le16(area + 26) | (le16(area + 28) << 16))};
    }

    // The names a whole search finds, or "<error N>".
    std::vector<std::string> names(const std::string& pattern, uint16_t mask = 0xFF) {
        std::vector<std::string> found;
        Answer a = pathCall(0x4E00, pattern, mask);
        if (a.carry) return {"<error " + std::to_string(a.ax) + ">"};
        // The guard ends the loop after 100 entries, so a search that never reports its end cannot
        // hang the test.
        for (int guard = 0; guard < 100 && !a.carry; ++guard) {
            found.push_back(entry().name);
            pc::Regs regs;
            regs.ax = 0x4F00;
            a = int21(regs);
        }
        EXPECT_EQ(a.ax, pc::errorNoMoreFiles);
        return found;
    }

    uint8_t area[64];
};

using Names = std::vector<std::string>;

TEST_F(DosFind, ListsWhatDosCanSee) {
    hostFile("readme.txt", "12345");
    hostFile("Sub/inner.txt", "");
    hostFolder("Empty");
    // None of this name and the four after it may be listed: a base name over eight characters, an
    // empty one, a trailing dot, a device name and a space.
    hostFile("LongFileName.txt", "");
    hostFile(".hidden", "");
    hostFile("trail.", "");
    hostFile("con.txt", "");
    hostFile("a b.txt", "");
    hostLink("OUT", "../outside");
    hostLink("LEAK.TXT", "../outside/secret.txt");
    // This link stays inside the drive and is listed like an ordinary file, unlike the two before
    // it.
    hostLink("IN.TXT", "readme.txt");
    ASSERT_EQ(mkfifo(host("PIPE").c_str(), 0600), 0);

    // A root has no "." and ".."; links that lead out are not there.
    EXPECT_EQ(names("C:\\*.*"), (Names{"EMPTY", "IN.TXT", "README.TXT", "SUB"}));
    EXPECT_EQ(names("C:\\SUB\\*.*"), (Names{".", "..", "INNER.TXT"}));
    EXPECT_EQ(names("C:\\EMPTY\\*.*"), (Names{".", ".."}));
    EXPECT_EQ(names("C:\\MISSING\\*.*"), (Names{"<error 3>"}));
    EXPECT_EQ(names("C:\\OUT\\*.*"), (Names{"<error 3>"}));
    // A folder that exists but holds no match gives error 18; a folder that is missing gives error
    // 3.
    EXPECT_EQ(names("C:\\*.BAK"), (Names{"<error 18>"}));
}

TEST_F(DosFind, MaskAndTemplate) {
    hostFile("A1.TXT", "");
    hostFile("A22.TXT", "");
    hostFile("B.DOC", "");
    hostFile("NOEXT", "");
    hostFolder("AFOLDER");
    // Folders only when asked for; normal files always.
    EXPECT_EQ(names("C:\\*.*", 0x00), (Names{"A1.TXT", "A22.TXT", "B.DOC", "NOEXT"}));
    EXPECT_EQ(names("C:\\*.*", 0x10), (Names{"A1.TXT", "A22.TXT", "AFOLDER", "B.DOC", "NOEXT"}));
    EXPECT_EQ(names("C:\\*.TXT"), (Names{"A1.TXT", "A22.TXT"}));
    // The question mark stands for at most one character, so A22 and AFOLDER are too long.
    EXPECT_EQ(names("C:\\A?.*"), (Names{"A1.TXT"}));
    // A template without a dot asks for an empty extension, which leaves out A1.TXT and A22.TXT.
    EXPECT_EQ(names("C:\\a*"), (Names{"AFOLDER"}));
    EXPECT_EQ(names("C:\\*"), (Names{"AFOLDER", "NOEXT"}));
    EXPECT_EQ(names("C:\\b.doc"), (Names{"B.DOC"}));
    // Mask 08h asks for the volume label alone, and the search finds none.
    EXPECT_EQ(names("C:\\*.*", 0x08), (Names{"<error 18>"}));
    EXPECT_EQ(names("C:\\"), (Names{"<error 3>"}));
    EXPECT_EQ(names("C:\\A<.*"), (Names{"<error 2>"}));
}

TEST_F(DosFind, RecordLayout) {
    hostFile("Sub/DATA.BIN", std::string(70000, 'd'));
    hostFile("Sub/RO.TXT", "r");
    chmod(host("Sub/RO.TXT").c_str(), 0444);
    // 1999-12-31 23:59:58 local time, and a folder stamped 2001-02-03 04:05:06.
    struct tm when = {};
    // Years count from 1900 and months from 0, so 99 and 11 are December 1999. With tm_isdst at
    // -1, mktime works out daylight saving time itself.
    when.tm_year = 99, when.tm_mon = 11, when.tm_mday = 31;
    when.tm_hour = 23, when.tm_min = 59, when.tm_sec = 58, when.tm_isdst = -1;
    struct timespec times[2] = {{mktime(&when), 0}, {mktime(&when), 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, host("Sub/DATA.BIN").c_str(), times, 0), 0);
    when = {};
    when.tm_year = 101, when.tm_mon = 1, when.tm_mday = 3;
    when.tm_hour = 4, when.tm_min = 5, when.tm_sec = 6, when.tm_isdst = -1;
    times[0] = times[1] = {mktime(&when), 0};
    // The folder is stamped after its files exist, because creating an entry changes the time of
    // the folder.
    ASSERT_EQ(utimensat(AT_FDCWD, host("Sub").c_str(), times, 0), 0);

    ASSERT_FALSE(pathCall(0x4E00, "C:\\SUB\\*.*", 0xFF).carry);
    Entry dot = entry();
    EXPECT_EQ(dot.name, ".");
    EXPECT_EQ(dot.attribute, 0x10);
    // Hours start at bit 11, minutes at bit 5, and seconds are stored in steps of two, so 6
    // becomes 3. In the date below, years count from 1980, which makes 2001 the value 21.
    EXPECT_EQ(dot.time, (4 << 11) | (5 << 5) | 3);
    EXPECT_EQ(dot.date, (21 << 9) | (2 << 5) | 3);
    EXPECT_EQ(dot.size, 0u);
    // The name field is NUL-terminated and the record ends at byte 43.
    EXPECT_EQ(area[31], 0);
    EXPECT_EQ(area[43], 0xEE);

    pc::Regs next;
    next.ax = 0x4F00;
    int21(next);  // ..
    // AX has to be loaded again for each call, since the call before returned its result there.
    next.ax = 0x4F00;
    ASSERT_FALSE(int21(next).carry);
    Entry data = entry();
    EXPECT_EQ(data.name, "DATA.BIN");
    EXPECT_EQ(data.attribute, 0x20);
    EXPECT_EQ(data.size, 70000u);
    EXPECT_EQ(data.time, (23 << 11) | (59 << 5) | 29);
    EXPECT_EQ(data.date, (19 << 9) | (12 << 5) | 31);
    next.ax = 0x4F00;
    ASSERT_FALSE(int21(next).carry);
    EXPECT_EQ(entry().name, "RO.TXT");
    // The archive bit 20h together with the read-only bit 01h, which comes from the host mode
    // 0444.
    EXPECT_EQ(entry().attribute, 0x21);
    next.ax = 0x4F00;
    EXPECT_EQ(int21(next).ax, pc::errorNoMoreFiles);
    // Asking once more after the end must give the same answer and not start the search over.
    next.ax = 0x4F00;
    EXPECT_EQ(int21(next).ax, pc::errorNoMoreFiles);
}

TEST_F(DosFind, ARecordNotMadeByFindFirstFindsNothing) {
    hostFile("A.TXT", "");
    std::memset(area, 0, sizeof area);
    pc::Regs regs;
    regs.ax = 0x4F00;
    EXPECT_EQ(int21(regs).ax, pc::errorNoMoreFiles);
    // Neither a record of zeros nor one full of other bytes may be taken for a search in progress,
    // even though the folder holds a file.
    std::memset(area, 0x41, sizeof area);
    regs.ax = 0x4F00;
    EXPECT_EQ(int21(regs).ax, pc::errorNoMoreFiles);

    // 2Fh gives back the area 1Ah set.
    regs.ax = 0x2F00;
    int21(regs);
    EXPECT_EQ(regs.esPtr, area);
}

}  // namespace
