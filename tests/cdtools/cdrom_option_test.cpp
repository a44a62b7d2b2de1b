// The --cdrom host option: drive letters, the simulated drive's options and
// the Linux devices that cannot serve as a drive.
#include <gtest/gtest.h>

#include "support/run_program.h"

using testing_support::runProgram;

// A bad option ends the run with code 2 and a message on the error stream, before the program
// prints anything of its own.
TEST(CdromOption, BadDrivesAreHostErrors) {
    std::string notADrive = testing_support::freshWorkDir("cdtools_option") + "/image.iso";
    // An ordinary file that exists and can be opened, so the refusal must come from its not being
    // a drive.
    testing_support::writeFile(notADrive, std::string(2048, '\0'));
    struct Case {
        std::vector<std::string> drives;
        std::string error;
    };
    // Letters compare without regard to case, so "d" repeats D:. The message quotes the option as
    // typed but names the drive in upper case.
    const Case cases[] = {
        {{"D=/nonexistent/sr0"},
         "--cdrom D=/nonexistent/sr0: cannot open /nonexistent/sr0: No such file or directory"},
        {{"D=/dev/null"}, "--cdrom D=/dev/null: /dev/null is not a CD-ROM drive"},
        {{"D=" + notADrive}, "--cdrom D=" + notADrive + ": " + notADrive + " is not a CD-ROM drive"},
        {{"D=sim", "F=sim"},
         "--cdrom F=sim: CD-ROM drive letters must be consecutive (D: to D: so far)"},
        {{"D=sim", "E=sim", "d=sim"}, "--cdrom d=sim: drive D: is given twice"},
        {{"1=sim"}, "--cdrom 1=sim: expected X=DEVICE or X=sim[,OPTIONS] with a drive letter X"},
        {{"D="}, "--cdrom D=: expected X=DEVICE or X=sim[,OPTIONS] with a drive letter X"},
        {{"D=sim,fail=x"}, "--cdrom D=sim,fail=x: fail= needs a number of requests, not 'x'"},
        {{"D=sim,eject"},
         "--cdrom D=sim,eject: unknown option 'eject' of a simulated drive (locked, open, "
         "changed, unlisted, fail=N, log=FILE)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        // Each drive gets its own --cdrom, and the order is kept because the consecutive check
        // depends on it.
        std::vector<std::string> args;
        for (const std::string& drive : c.drives) {
            args.push_back("--cdrom");
            args.push_back(drive);
        }
        testing_support::RunResult r = runProgram("cdeject", args);
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, testing_support::programPath("cdeject") + ": " + c.error + "\n");
    }
}

// F comes first, then E below it and G above it, which leaves an unbroken run of three from E:.
// The last option uses the joined "--cdrom=" form, and the answer "g" is accepted in lower case.
TEST(CdromOption, LettersMayGrowTheRunAtEitherEnd) {
    testing_support::RunResult r =
        runProgram("cdlock", {"--cdrom", "f=sim", "--cdrom", "E=sim", "--cdrom=G=sim"}, "g");
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_NE(r.out.find("There are drives number of 3 from drive E:"), std::string::npos);
    EXPECT_NE(r.out.find(" CD ROM Drive door locked "), std::string::npos);
}
