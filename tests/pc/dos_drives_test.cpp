// Drive letters: the --drive option, the current drive and folder, and
// drives that are not ready.
#include <gtest/gtest.h>

#include "dos_calls.h"
#include "pc/dos.h"

using namespace dos_calls;

namespace {

// Checks which letters can be mapped, how the current drive and folder follow DOS calls, and how a
// drive that is not ready reaches interrupt 24h. The critical error handlers report through
// globals that are not reset between tests, so tests compare handlerCalls with a count taken
// beforehand. The fixture saves the interrupt 24h vector and puts it back, because a handler left
// installed would answer for the next test. The last test runs the whole program as a separate
// process instead.
std::string currentFolder(uint8_t driveNumber, Answer* answer = nullptr) {
    char buffer[64];
    // The root folder comes back as an empty string, so the buffer starts filled with 'x': only a
    // NUL written by the call can make it look empty.
    std::memset(buffer, 'x', sizeof buffer);
    pc::Regs regs;
    regs.ax = 0x4700;
    // Function 47h counts from 1, with 0 for the current drive: C: is 3 here but 2 in currentDrive
    // and selectDrive.
    regs.dx = driveNumber;
    regs.ptr = buffer;
    Answer a = int21(regs);
    if (answer) *answer = a;
    return a.carry ? "<error>" : std::string(buffer);
}

uint8_t currentDrive() {
    pc::Regs regs;
    regs.ax = 0x1900;
    int21(regs);
    return regs.al();
}

// An interrupt 24h handler of the program's own, as Quarrik installs one.
int handlerCalls = 0;
pc::Regs lastCritical;
void failingHandler(pc::Regs& regs) {
    ++handlerCalls;
    // Copied before AL is overwritten with the answer, so the copy still holds the drive number
    // DOS passed in AL.
    lastCritical = regs;
    regs.setAl(pc::criticalFail);
}

int retriesLeft = 0;
void retryingHandler(pc::Regs& regs) {
    ++handlerCalls;
    // Starting from 2 the handler answers retry, retry, fail, so one failing call reaches it three
    // times.
    regs.setAl(retriesLeft-- > 0 ? pc::criticalRetry : pc::criticalFail);
}

void abortingHandler(pc::Regs& regs) { regs.setAl(pc::criticalAbort); }

uint32_t vector24() {
    pc::Regs regs;
    regs.ax = 0x3524;
    int21(regs);
    // The vector comes back in ES:BX, while setVector24 hands it over in DS:DX, segment in the
    // high 16 bits.
    return pc::makeFar(regs.es, regs.bx);
}

void setVector24(uint32_t address) {
    pc::Regs regs;
    regs.ax = 0x2524;
    regs.ds = uint16_t(address >> 16);
    regs.dx = uint16_t(address);
    int21(regs);
}

class DosDrives : public DosDriveTest {
protected:
    void SetUp() override {
        DosDriveTest::SetUp();
        // Read before a test body can install a handler of its own, so this is the one to go back
        // to.
        dosHandler = vector24();
    }
    void TearDown() override {
        setVector24(dosHandler);
        DosDriveTest::TearDown();
    }
    uint32_t dosHandler = 0;
};

TEST_F(DosDrives, OptionRefusesWhatCannotBeADrive) {
    struct Case {
        std::string value;
        const char* expectedInError;
    };
    const Case cases[] = {
        {"1=" + root, "drive letter"},
        {"D" + root, "drive letter"},
        {"D=", "drive letter"},
        {"D=" + work + "/missing", "no such folder"},
        {"D=" + outside + "/secret.txt", "Not a directory"},
        {"D=" + root + ",size=lots", "not a size"},
    };
    for (const Case& c : cases) {
        std::string error;
        // Each bad value must be refused with its own reason: a missing '=' and an empty folder
        // both count as a bad drive letter, while a path that leads to a file gets a different
        // message from one that leads nowhere.
        EXPECT_FALSE(pc::applyDriveOption(c.value.c_str(), error)) << c.value;
        EXPECT_NE(error.find(c.expectedInError), std::string::npos) << c.value << ": " << error;
    }
    // None of them mapped D:.
    EXPECT_EQ(currentFolder(4), "<error>");
}

TEST_F(DosDrives, ADefaultsToTheHostsCurrentFolder) {
    // Drops the mapping of C: that the fixture made, which leaves A: as the current drive, as
    // checked below.
    pc::resetDosFiles();
    std::string before = std::filesystem::current_path().string();
    std::filesystem::current_path(root);
    hostFile("here.txt", "A");
    Answer opened = openFile("A:\\HERE.TXT");
    // The host's current folder belongs to the whole process, so it is put back before an
    // assertion can leave the test. The open handle still reads its file afterwards.
    std::filesystem::current_path(before);
    ASSERT_FALSE(opened.carry);
    EXPECT_EQ(readBytes(opened.ax, 10), "A");
    EXPECT_EQ(currentDrive(), 0);

    // A given drive A: replaces the default one.
    mapDrive("a=" + outside);
    Answer secret = openFile("A:\\SECRET.TXT");
    ASSERT_FALSE(secret.carry);
    EXPECT_EQ(readBytes(secret.ax, 10), "outside");
}

TEST_F(DosDrives, CurrentDriveAndFolder) {
    hostFolder("Sub/Deeper");
    EXPECT_EQ(currentDrive(), 2);
    EXPECT_EQ(currentFolder(0), "");
    EXPECT_EQ(currentFolder(3), "");

    // Names are matched without regard to case and reported in upper case, with no drive letter or
    // leading backslash.
    EXPECT_FALSE(changeFolder("sub\\deeper").carry);
    EXPECT_EQ(currentFolder(0), "SUB\\DEEPER");
    EXPECT_FALSE(changeFolder("..").carry);
    EXPECT_EQ(currentFolder(3), "SUB");

    // Relative paths start in the current folder.
    hostFile("Sub/Deeper/note.txt", "deep");
    Answer note = openFile("deeper/note.txt");
    ASSERT_FALSE(note.carry);
    EXPECT_EQ(readBytes(note.ax, 10), "deep");

    EXPECT_EQ(changeFolder("C:\\MISSING").ax, pc::errorPathNotFound);
    // Going above the root is an error rather than a stay at the root, and a failed change leaves
    // the current folder as it was.
    EXPECT_EQ(changeFolder("\\..").ax, pc::errorPathNotFound);
    EXPECT_EQ(currentFolder(0), "SUB");
    EXPECT_FALSE(changeFolder("C:\\").carry);
    EXPECT_EQ(currentFolder(0), "");

    // Each drive keeps its own folder; selecting an unmapped letter is ignored.
    mapDrive("D=" + outside);
    // Without a backslash after the colon the path starts in C:'s own current folder, which is the
    // root again at this point.
    EXPECT_FALSE(changeFolder("C:SUB").carry);
    selectDrive('D');
    EXPECT_EQ(currentDrive(), 3);
    EXPECT_EQ(currentFolder(0), "");
    EXPECT_EQ(currentFolder(3), "SUB");
    selectDrive('Q');
    EXPECT_EQ(currentDrive(), 3);
}

TEST_F(DosDrives, FolderOfAnUnmappedLetterIsAnInvalidDrive) {
    int prompts = pc::criticalPromptsShown();
    Answer answer;
    // Counted from 1, 17 is Q:, which is not mapped, and 27 lies past Z:. Both fail without a
    // critical error, unlike a mapped drive that is not ready.
    EXPECT_EQ(currentFolder(17, &answer), "<error>");
    EXPECT_EQ(answer.ax, pc::errorInvalidDrive);
    EXPECT_EQ(currentFolder(27, &answer), "<error>");
    EXPECT_EQ(answer.ax, pc::errorInvalidDrive);
    EXPECT_EQ(pc::criticalPromptsShown(), prompts);
    EXPECT_EQ(openFile("Q:\\X").ax, pc::errorPathNotFound);
}

TEST_F(DosDrives, EveryCallOnANotReadyDriveAsksInterrupt24h) {
    mapDrive("X=notready");
    const std::function<Answer()> calls[] = {
        [] { Answer a; currentFolder(24, &a); return a; },
        [] { return openFile("X:\\UNICODE.DAT"); },
        [] { return createFile("X:\\TEST_HDD.DAT"); },
        [] { return makeFolder("X:\\NEW"); },
        [] { return changeFolder("X:\\"); },
        [] { return deleteFile("X:\\OLD.TXT"); },
        [] { return renameFile("X:\\OLD.TXT", "X:\\NEW.TXT"); },
        [] { return pathCall(0x4E00, "X:\\*.*", 0xFF); },
    };

    // DOS's own handler would prompt; the prompt is counted.
    for (const auto& call : calls) {
        // Taken anew for each call, so that every one of them has to raise exactly one prompt, not
        // merely the right total.
        int prompts = pc::criticalPromptsShown();
        Answer a = call();
        EXPECT_TRUE(a.carry);
        EXPECT_EQ(a.ax, pc::errorFailOnInt24);
        EXPECT_EQ(pc::criticalPromptsShown(), prompts + 1);
    }

    // With the program's handler no prompt is shown; the handler learns the
    // drive (AL = 23, X:) and the error (DI = 2, not ready).
    setVector24(pc::farEntry(failingHandler));
    int prompts = pc::criticalPromptsShown();
    for (const auto& call : calls) {
        int before = handlerCalls;
        Answer a = call();
        EXPECT_EQ(a.ax, pc::errorFailOnInt24);
        EXPECT_EQ(handlerCalls, before + 1);
    }
    EXPECT_EQ(pc::criticalPromptsShown(), prompts);
    // The handler gets the drive counted from 0, so X: is 23 here, although currentFolder asked
    // for it as 24.
    EXPECT_EQ(lastCritical.al(), 23);
    // Bit 7 of AH is clear when the critical error comes from a disk drive.
    EXPECT_EQ(lastCritical.ah() & 0x80, 0);
    EXPECT_EQ(lastCritical.di, 2);

    // Selecting it touches no media.
    int before = handlerCalls;
    selectDrive('X');
    EXPECT_EQ(currentDrive(), 23);
    EXPECT_EQ(handlerCalls, before);
    // X: is now the current drive, so a path without a letter goes to it and fails there.
    EXPECT_EQ(openFile("FILE.TXT").ax, pc::errorFailOnInt24);
}

TEST_F(DosDrives, RetryAsksAgainAndAbortEndsTheProgram) {
    mapDrive("X=notready");
    setVector24(pc::farEntry(retryingHandler));
    retriesLeft = 2;
    int before = handlerCalls;
    EXPECT_EQ(openFile("X:\\A.TXT").ax, pc::errorFailOnInt24);
    EXPECT_EQ(handlerCalls, before + 3);

    setVector24(pc::farEntry(abortingHandler));
    // The abort ends the process, so the call runs in a child process of the test, which must exit
    // with code 0.
    EXPECT_EXIT(openFile("X:\\A.TXT"), ::testing::ExitedWithCode(0), "");
}

}  // namespace

namespace {

TEST(DosDriveOption, AMissingFolderStopsTheRunBeforeItStarts) {
    std::string work = testing_support::freshWorkDir("dos_option_missing");
    // The bad option must end the program with exit code 2 and give its reason on the error
    // output.
    auto run = testing_support::runProgram("quarrik", {"--drive", "D=" + work + "/none"});
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_NE(run.err.find("no such folder"), std::string::npos) << run.err;
}

}  // namespace
