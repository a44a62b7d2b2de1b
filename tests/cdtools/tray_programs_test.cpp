// cdeject and cdclose run as processes against simulated drives.
#include <gtest/gtest.h>

#include "request_log.h"
#include "support/run_program.h"

using namespace cdrom_testing;
using testing_support::runProgram;

namespace {

// Runs cdeject and cdclose as separate processes against simulated CD-ROM drives and checks the
// exit code, both output streams and the requests the drives served. runWithDrives points all
// drives of a run at one log file and reads it back, so the request list shows which drive was
// addressed, in what order and how often. expectTrayRequest then compares a logged request byte
// for byte, while the tests check the console text and the tray state logged with a request. A
// request count is asserted before single entries are indexed, since a shorter log would be read
// out of range.
const std::string ejectBanner = "\n Drive Door eject program VER 2.1\n";
const std::string closeBanner = "\n Drive Door close program VER 2.1\n";
// Both programs print this same question, cdeject included, so it is appended to either banner. It
// ends without a newline, and the echoed letter follows it directly.
const std::string twoDrivesEF =
    "\nThere are drives number of 2 from drive E:\nInput your desired close drive : ";

constexpr uint8_t ioctlOutput = 12;

// An IOCTL output request of cdeject or cdclose, byte for byte: the
// control block sits `blockBefore` bytes before the header, in the same
// segment, and the transfer address points at it.
void expectTrayRequest(const LoggedRequest& request, uint8_t subunit, uint16_t statusLeft,
                       std::vector<uint8_t> control, uint16_t blockBefore) {
    // Equal segments are checked on their own because different segment:offset pairs can give the
    // same linear distance. With the header at 0703:0003 and the block at 0703:0000 the linear
    // addresses are 7033h and 7030h, 3 bytes apart.
    EXPECT_EQ(request.headerAt >> 16, request.controlAt >> 16);
    EXPECT_EQ(linear(request.headerAt) - linear(request.controlAt), blockBefore);
    // The whole 27-byte header is compared, so a stray value in a byte that expectedHeader leaves
    // 0 fails too. The transfer count must equal the size of the control block.
    EXPECT_EQ(request.header, expectedHeader(27, 27, subunit, ioctlOutput, statusLeft,
                                             request.controlAt, uint16_t(control.size())));
    EXPECT_EQ(request.control, control);
}

}  // namespace

TEST(Cdeject, OneLockedDriveIsUnlockedThenEjectedWithoutAQuestion) {
    ProgramRun r = runWithDrives("cdeject", {"E=sim,locked"});
    EXPECT_EQ(r.result.exitCode, 0);
    EXPECT_EQ(r.result.out, ejectBanner + "\n Ejected");
    EXPECT_EQ(r.result.err, "");
    ASSERT_EQ(r.requests.size(), 2u);
    EXPECT_EQ(r.requests[0].letter, 'E');
    // Control block 01 00 unlocks the door and 00 opens the tray, as the logged states show. The
    // two-byte block starts 3 bytes before its header, the one-byte block directly before it.
    expectTrayRequest(r.requests[0], 0, 0x0000, {0x01, 0x00}, 3);
    EXPECT_EQ(r.requests[0].state, "tray closed, door unlocked");
    expectTrayRequest(r.requests[1], 0, 0x0000, {0x00}, 1);
    EXPECT_EQ(r.requests[1].state, "tray open, door unlocked");
}

TEST(Cdeject, WithTwoDrivesTheTypedLetterChoosesTheDrive) {
    // The letter is typed in lower case and expected back as F, so the program folds case before
    // it echoes and looks up the drive.
    ProgramRun r = runWithDrives("cdeject", {"E=sim", "F=sim"}, "f");
    EXPECT_EQ(r.result.exitCode, 0);
    EXPECT_EQ(r.result.out, ejectBanner + twoDrivesEF + "F\n Ejected");
    ASSERT_EQ(r.requests.size(), 2u);
    for (const LoggedRequest& request : r.requests) EXPECT_EQ(request.letter, 'F');
    // The extensions address F:'s subunit of the shared driver.
    expectTrayRequest(r.requests[0], 1, 0x0000, {0x01, 0x00}, 3);
    expectTrayRequest(r.requests[1], 1, 0x0000, {0x00}, 1);
    EXPECT_EQ(r.requests[1].state, "tray open, door unlocked");
}

TEST(Cdeject, RepeatsARefusedRequestWithOnlyTheErrorBitLeft) {
    // With fail=2 the first two unlock requests are refused and the third succeeds; the eject
    // request makes four.
    ProgramRun r = runWithDrives("cdeject", {"E=sim,fail=2"});
    EXPECT_EQ(r.result.exitCode, 0);
    EXPECT_EQ(r.result.out, ejectBanner + "\n Ejected");
    ASSERT_EQ(r.requests.size(), 4u);
    EXPECT_EQ(r.requests[0].status, 0x8102);
    expectTrayRequest(r.requests[0], 0, 0x0000, {0x01, 0x00}, 3);
    // The header is reused: of the earlier status 8102h only bit 15 is still set when the request
    // is sent again, hence 8000h.
    expectTrayRequest(r.requests[1], 0, 0x8000, {0x01, 0x00}, 3);
    expectTrayRequest(r.requests[2], 0, 0x8000, {0x01, 0x00}, 3);
    EXPECT_EQ(r.requests[2].status, 0x0100);
    // The unlock ended with status 0100h, whose error bit is clear, so the eject request starts
    // from 0.
    expectTrayRequest(r.requests[3], 0, 0x0000, {0x00}, 1);
    EXPECT_EQ(r.requests[3].state, "tray open, door unlocked");
}

TEST(Cdeject, GivesUpOnADriveThatKeepsFailing) {
    ProgramRun r = runWithDrives("cdeject", {"E=sim,locked,fail=1000"});
    EXPECT_EQ(r.result.exitCode, 1);
    EXPECT_EQ(r.result.out, ejectBanner);
    EXPECT_EQ(r.result.err, "Door unlock failed!!!\n");
    // Ten refused unlock requests end the program. All ten carry the unlock block, so no eject is
    // tried on a door that is still locked.
    ASSERT_EQ(r.requests.size(), 10u);
    for (const LoggedRequest& request : r.requests) {
        EXPECT_EQ(request.control, std::vector<uint8_t>({0x01, 0x00}));
        EXPECT_EQ(request.state, "tray closed, door locked");
    }
}

TEST(Cdclose, OneDriveIsClosedWithOneRequest) {
    ProgramRun r = runWithDrives("cdclose", {"E=sim,open"});
    EXPECT_EQ(r.result.exitCode, 0);
    EXPECT_EQ(r.result.out, closeBanner + "\n Closed");
    ASSERT_EQ(r.requests.size(), 1u);
    expectTrayRequest(r.requests[0], 0, 0x0000, {0x05}, 1);
    EXPECT_EQ(r.requests[0].state, "tray closed, door unlocked");
}

TEST(Cdclose, WithTwoDrivesTheTypedLetterChoosesTheDrive) {
    ProgramRun r = runWithDrives("cdclose", {"E=sim,open", "F=sim,open"}, "e");
    EXPECT_EQ(r.result.exitCode, 0);
    EXPECT_EQ(r.result.out, closeBanner + twoDrivesEF + "E\n Closed");
    ASSERT_EQ(r.requests.size(), 1u);
    EXPECT_EQ(r.requests[0].letter, 'E');
    expectTrayRequest(r.requests[0], 0, 0x0000, {0x05}, 1);
}

TEST(Cdclose, ADriverErrorIsAFailureNotClosed) {
    ProgramRun r = runWithDrives("cdclose", {"E=sim,open,fail=1"});
    EXPECT_EQ(r.result.exitCode, 1);
    EXPECT_EQ(r.result.out, closeBanner);
    EXPECT_EQ(r.result.err, "Close failed!!!\n");
    // One refusal is final for cdclose. With fail=1 a second request would have succeeded, so the
    // count of 1 shows that it does not repeat as cdeject does.
    ASSERT_EQ(r.requests.size(), 1u);
    EXPECT_EQ(r.requests[0].state, "tray open, door unlocked");
}

TEST(TrayPrograms, ALetterThatIsNoCdromDriveIsRefused) {
    struct Case {
        std::string input, echo;
    };
    // D: and G: lie beside the drives, 1 and Ctrl+Z (input used up) are
    // no letters at all.
    for (const char* program : {"cdeject", "cdclose"}) {
        for (const Case& c : {Case{"d", "D"}, Case{"g", "G"}, Case{"1", "1"}, Case{"", "\x1A"}}) {
            SCOPED_TRACE(std::string(program) + " typed '" + c.input + "'");
            ProgramRun r = runWithDrives(program, {"E=sim", "F=sim"}, c.input);
            // The program name is a const char*; building a std::string makes this compare the
            // text and not the pointers.
            const std::string& banner = program == std::string("cdeject") ? ejectBanner : closeBanner;
            EXPECT_EQ(r.result.exitCode, 1);
            // The echoed letter's line is ended before the report.
            EXPECT_EQ(r.result.out, banner + twoDrivesEF + c.echo + "\n");
            EXPECT_EQ(r.result.err, "No such drive!!!\n");
            // The letter is refused before any drive is sent a request.
            EXPECT_TRUE(r.requests.empty());
        }
    }
}

TEST(TrayPrograms, WithoutExtensionsTheDriveIsNotReady) {
    for (const char* program : {"cdeject", "cdclose"}) {
        SCOPED_TRACE(program);
        testing_support::RunResult r = runProgram(program, {});
        EXPECT_EQ(r.exitCode, 1);
        // Not even the banner appears, so the check for the extensions comes before the first
        // output.
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, "Drive not ready!!!\n");
    }
}

// A failure after the question stands on a line of its own, below the
// echoed letter; without a question nothing is left open to end.
TEST(TrayPrograms, AFailureAfterTheTypedLetterStartsItsOwnLine) {
    // In the two-drive cases only the chosen drive is set to fail, so the error also shows that
    // the typed letter was obeyed. The last case has one drive and no question, and its output
    // must end with the banner, without an extra newline.
    struct Case {
        const char* program;
        std::vector<std::string> drives;
        std::string input, out, err;
    } cases[] = {
        {"cdeject", {"E=sim", "F=sim,locked,fail=1000"}, "f", ejectBanner + twoDrivesEF + "F\n",
         "Door unlock failed!!!\n"},
        {"cdclose", {"E=sim,open,fail=1", "F=sim"}, "e", closeBanner + twoDrivesEF + "E\n", "Close failed!!!\n"},
        {"cdclose", {"E=sim,open,fail=1"}, "", closeBanner, "Close failed!!!\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.program) + " typed '" + c.input + "'");
        ProgramRun r = runWithDrives(c.program, c.drives, c.input);
        EXPECT_EQ(r.result.exitCode, 1);
        EXPECT_EQ(r.result.out, c.out);
        EXPECT_EQ(r.result.err, c.err);
    }
}
