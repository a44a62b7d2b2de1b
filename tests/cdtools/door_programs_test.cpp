// cdunlock and cdlock run as processes against simulated drives.
#include <gtest/gtest.h>

#include "request_log.h"
#include "support/run_program.h"

using namespace cdrom_testing;
using testing_support::runProgram;

namespace {

// The tests compare output byte for byte, so the unusual "\n\r" at some line ends must stay as it
// is.
const std::string banner = "\r\n Drive Door lock program VER 1.0 \n\r";
const std::string noExtensions = "No MSCDEX is installed!\n\r";
const std::string question = "Enter desired drive in drive name ";
const std::string wrongAnswer = "\r\n No such drive, try again\r\n";
const std::string unlocked = "\r\n CD ROM Drive door unlocked \r\n";
const std::string locked = "\r\n CD ROM Drive door locked \r\n";
const std::string lockFailed = "\r\n Door lock failed \r\n";

// The count is a single character and so serves for one digit only; the test with twelve drives
// writes its line out.
std::string driveLine(char count, char first) {
    return std::string("\r\nThere are drives number of ") + count + " from drive " + first +
           ":\r\n";
}

// The media-changed query and then the lock request, byte for byte: each a
// 23-byte header whose transfer address points at its control block right
// after the starting-sector field. The query always goes to subunit 0.
void expectDoorRequests(const std::vector<LoggedRequest>& requests, uint8_t subunit,
                        uint8_t lockFlag) {
    // The checks below index both requests, so a wrong count has to leave the helper here.
    ASSERT_EQ(requests.size(), 2u);
    const LoggedRequest& query = requests[0];
    const LoggedRequest& lock = requests[1];
    // Command 3 is the device driver's IOCTL input, and command 12 further down is IOCTL output.
    std::vector<uint8_t> header = expectedHeader(23, 23, 0, 3, 0, query.controlAt, 0);
    // The control block starts at offset 22 of a 23-byte header, so the two overlap by one byte:
    // the header's last byte is also the block's first, its function code.
    header[22] = 0x09;
    EXPECT_EQ(query.header, header);
    EXPECT_EQ(query.control, std::vector<uint8_t>({0x09, 0x00}));
    // The addresses are compared in linear form, since different segment and offset pairs can name
    // the same place.
    EXPECT_EQ(linear(query.controlAt), linear(query.headerAt) + 22);

    header = expectedHeader(23, 23, subunit, 12, 0, lock.controlAt, 0);
    header[22] = 0x01;
    EXPECT_EQ(lock.header, header);
    // The second control byte is the flag: 1 locks the door and 0 unlocks it.
    EXPECT_EQ(lock.control, std::vector<uint8_t>({0x01, lockFlag}));
    EXPECT_EQ(linear(lock.controlAt), linear(lock.headerAt) + 22);
}

}  // namespace

TEST(DoorPrograms, OneDriveIsUnlockedOrLockedWithoutAQuestion) {
    // The drive starts out locked, so that the final state proves the request took effect.
    ProgramRun r = runWithDrives("cdunlock", {"E=sim,locked"});
    EXPECT_EQ(r.result.exitCode, 0);
    EXPECT_EQ(r.result.out, banner + driveLine('1', 'E') + unlocked);
    expectDoorRequests(r.requests, 0, 0);
    EXPECT_EQ(r.requests.back().state, "tray closed, door unlocked");

    r = runWithDrives("cdlock", {"E=sim"});
    EXPECT_EQ(r.result.exitCode, 0);
    EXPECT_EQ(r.result.out, banner + driveLine('1', 'E') + locked);
    expectDoorRequests(r.requests, 0, 1);
    EXPECT_EQ(r.requests.back().state, "tray closed, door locked");
}

TEST(DoorPrograms, WithTwoDrivesTheAnswerChoosesTheDrive) {
    struct Case {
        std::string key;
        char drive;
    };
    // Enter takes the first drive, and a letter works in either case. The output repeats the key
    // as typed, which is why the expected text uses it unchanged.
    for (const Case& c : {Case{"\r", 'D'}, Case{"d", 'D'}, Case{"D", 'D'}, Case{"e", 'E'}}) {
        SCOPED_TRACE("key '" + c.key + "'");
        ProgramRun r = runWithDrives("cdlock", {"D=sim", "E=sim"}, c.key);
        EXPECT_EQ(r.result.exitCode, 0);
        EXPECT_EQ(r.result.out, banner + driveLine('2', 'D') + question + c.key + locked);
        ASSERT_EQ(r.requests.size(), 2u);
        // The query goes to D: even when E: was chosen; only the second request follows the
        // answer. For E: its subunit is 'E' - 'D' = 1.
        EXPECT_EQ(r.requests[0].letter, 'D');
        EXPECT_EQ(r.requests[1].letter, c.drive);
        expectDoorRequests(r.requests, uint8_t(c.drive - 'D'), 1);
    }
}

TEST(DoorPrograms, AWrongAnswerAsksAgain) {
    // One letter below the run, one above it and a character that is no letter, so both ends of
    // the range are tested.
    for (const std::string wrong : {"c", "f", "1"}) {
        SCOPED_TRACE("key '" + wrong + "'");
        ProgramRun r = runWithDrives("cdunlock", {"D=sim", "E=sim,locked"}, wrong + "e");
        EXPECT_EQ(r.result.exitCode, 0);
        std::string asked = driveLine('2', 'D') + question;
        // A wrong answer repeats the drive line as well as the question.
        EXPECT_EQ(r.result.out, banner + asked + wrong + wrongAnswer + asked + "e" + unlocked);
        expectDoorRequests(r.requests, 1, 0);
        EXPECT_EQ(r.requests.back().state, "tray closed, door unlocked");
    }
}

TEST(DoorPrograms, InputThatRunsOutEndsTheQuestion) {
    ProgramRun r = runWithDrives("cdlock", {"D=sim", "E=sim"}, "x");
    EXPECT_EQ(r.result.exitCode, 1);
    std::string asked = driveLine('2', 'D') + question;
    // The end of the input reads as character 1Ah, which is echoed like a key. The run then ends
    // with code 1 before a request is sent.
    EXPECT_EQ(r.result.out, banner + asked + "x" + wrongAnswer + asked + "\x1A");
    EXPECT_TRUE(r.requests.empty());
}

TEST(DoorPrograms, TheMediaChangedAnswerDoesNotMatter) {
    // Changed media, and a query the driver refuses: the lock goes on.
    for (const char* drive : {"E=sim,changed", "E=sim,fail=1"}) {
        SCOPED_TRACE(drive);
        ProgramRun r = runWithDrives("cdlock", {drive});
        EXPECT_EQ(r.result.exitCode, 0);
        EXPECT_EQ(r.result.out, banner + driveLine('1', 'E') + locked);
        expectDoorRequests(r.requests, 0, 1);
        EXPECT_EQ(r.requests.back().state, "tray closed, door locked");
    }
}

TEST(DoorPrograms, ARefusedLockRequestIsReportedOnce) {
    // The query is the first request and the lock the second, so fail=2 reaches the lock. Both are
    // still logged, the door stays as it was, and the lock isn't tried again.
    ProgramRun r = runWithDrives("cdlock", {"E=sim,fail=2"});
    EXPECT_EQ(r.result.exitCode, 1);
    EXPECT_EQ(r.result.out, banner + driveLine('1', 'E') + lockFailed);
    expectDoorRequests(r.requests, 0, 1);
    EXPECT_EQ(r.requests.back().state, "tray closed, door unlocked");

    r = runWithDrives("cdunlock", {"E=sim,locked,fail=2"});
    EXPECT_EQ(r.result.exitCode, 1);
    EXPECT_EQ(r.result.out, banner + driveLine('1', 'E') + "\r\n Door unlock failed \r\n");
    EXPECT_EQ(r.requests.size(), 2u);
}

TEST(DoorPrograms, NoExtensionsOrAnEmptyDeviceListEntry) {
    for (const char* program : {"cdunlock", "cdlock"}) {
        SCOPED_TRACE(program);
        // Without drives the program stops before the drive line. With an unlisted drive, below,
        // the count is printed first and then the same message, and no request goes out.
        testing_support::RunResult none = runProgram(program, {});
        EXPECT_EQ(none.exitCode, 1);
        EXPECT_EQ(none.out, banner + noExtensions);

        ProgramRun r = runWithDrives(program, {"E=sim,unlisted"});
        EXPECT_EQ(r.result.exitCode, 1);
        EXPECT_EQ(r.result.out, banner + driveLine('1', 'E') + noExtensions);
        EXPECT_TRUE(r.requests.empty());
    }
}

TEST(DoorPrograms, MoreDrivesThanTenAreCountedAndListed) {
    std::vector<std::string> drives;
    // D to O makes twelve letters, so the last drive has subunit 11.
    for (char letter = 'D'; letter <= 'O'; ++letter) drives.push_back(std::string(1, letter) + "=sim");
    ProgramRun r = runWithDrives("cdlock", drives, "o");
    EXPECT_EQ(r.result.exitCode, 0);
    EXPECT_EQ(r.result.out, banner + "\r\nThere are drives number of 12 from drive D:\r\n" +
                                question + "o" + locked);
    ASSERT_EQ(r.requests.size(), 2u);
    EXPECT_EQ(r.requests[1].letter, 'O');
    expectDoorRequests(r.requests, 11, 1);
}

// --keys types the answer as the terminal would: DOS reads its console
// from the keyboard then. F1 has no character and gives two reads (0, then
// its scan code), both wrong answers; a script used up ends the run.
TEST(DoorPrograms, TheKeyScriptTypesTheAnswer) {
    struct Case {
        const char* program;
        std::string keys;
        int exitCode;
        // Only the end of the output is compared, because the text before it differs between the
        // programs. cdeject and cdclose show the typed "e" as "E", while cdlock and cdunlock leave
        // it as it is.
        std::string outEnd;
        char drive;  // 0: no request sent
    } cases[] = {
        {"cdlock", "e", 0, "e" + locked, 'E'},
        {"cdunlock", "{Enter}", 0, "\r" + unlocked, 'D'},
        {"cdeject", "e", 0, "E\n Ejected", 'E'},
        {"cdclose", "e", 0, "E\n Closed", 'E'},
        {"cdlock", "{F1}", 3,
         std::string(1, '\0') + wrongAnswer + driveLine('2', 'D') + question + ";" + wrongAnswer + driveLine('2', 'D') +
             question,
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.program) + " " + c.keys);
        // Both drives write to one log in a fresh folder, so the letter in its last entry tells
        // which drive was used.
        std::string log = testing_support::freshWorkDir("door_keys") + "/requests.log";
        testing_support::RunResult r = runProgram(
            c.program, {"--cdrom", "D=sim,log=" + log, "--cdrom", "E=sim,log=" + log, "--keys", c.keys});
        EXPECT_EQ(r.exitCode, c.exitCode) << r.err;
        // Output shorter than the expected end is taken whole, which keeps the subtraction from
        // wrapping below zero.
        std::string end = r.out.substr(r.out.size() < c.outEnd.size() ? 0 : r.out.size() - c.outEnd.size());
        EXPECT_EQ(end, c.outEnd) << r.out;
        std::vector<LoggedRequest> requests = readRequestLog(log);
        // In the F1 case the two reads give character 0 and then ";", whose code 3Bh is the scan
        // code of F1. After both wrong answers the question is asked a third time, and the run
        // ends with code 3.
        if (c.drive) {
            ASSERT_FALSE(requests.empty());
            EXPECT_EQ(requests.back().letter, c.drive);
        } else {
            EXPECT_TRUE(requests.empty());
            EXPECT_NE(r.err.find("the key script is used up"), std::string::npos) << r.err;
        }
    }
}
