// Quarrik's own command line, run as a user runs it.
#include <gtest/gtest.h>

#include "disk/bios_disk.h"
#include "fixtures/disk_builder.h"
#include "pc/machine.h"
#include "run_program.h"
#include "shell/startup.h"

namespace {

using testing_support::runProgram;

const std::string helpText =
    "\n\r"
    "Parameters:\n\r"
    " -lba          - Force LBA mode for access to all detected HDDs\n\r"
    " -lba=N        - Force LBA mode for access to the particular HDD,\n\r"
    "                 where N=[80h,81h,82h,83h]\n\r";
const std::string wrongParameter = "\n\rParameter is not correct. Type \"Quarrik.exe /?\".\n\r";

TEST(CommandLine, HelpAndWrongParametersPrintTheirTextsAndExitZero) {
    struct Case { std::vector<std::string> args; std::string out; };
    const Case cases[] = {
        {{"-?"}, helpText},
        {{"/?"}, helpText},
        {{"-lba", "-?"}, helpText},
        {{"-LbA=81H", "/?", "-bogus"}, helpText},
        {{"-lba=84h"}, wrongParameter},
        {{"-lba=80"}, wrongParameter},
        {{"-lbax"}, wrongParameter},
        {{"/test"}, wrongParameter},
        {{"-lba", "foo", "-?"}, wrongParameter},
    };
    for (const Case& c : cases) {
        auto result = runProgram("quarrik", c.args);
        EXPECT_EQ(result.exitCode, 0) << c.args[0];
        EXPECT_EQ(result.out, c.out) << c.args[0];
        EXPECT_EQ(result.err, "") << c.args[0];
    }
}

// Arguments of 64 KiB and more are cut to what a String holds and are
// wrong parameters like any other; "-lba" followed by 65,532 more
// characters is still not "-lba".
TEST(CommandLine, ArgumentsOf64KiBOrMoreAreWrongParameters) {
    for (size_t size : {size_t(65535), size_t(65536), size_t(100000)}) {
        SCOPED_TRACE(size);
        std::string argument = "-lba" + std::string(size - 4, 'x');
        auto result = runProgram("quarrik", {argument});
        EXPECT_EQ(result.exitCode, 0);
        EXPECT_EQ(result.out, wrongParameter);
    }
}

TEST(CommandLine, HostOptionErrorsStopBeforeQuarrikStarts) {
    std::string dir = testing_support::freshWorkDir("host_option_errors");
    std::string image = dir + "/disk.img", other = dir + "/other.img";
    testing_support::writeFile(image, std::string(512 * 64, '\0'));
    testing_support::writeFile(other, std::string(512 * 64, '\0'));
    struct Case { std::vector<std::string> args; std::string words; };
    const Case cases[] = {
        {{"--nonsense"}, "unknown option --nonsense"},
        {{"--disk", "80h=/nonexistent.img"}, "/nonexistent.img"},
        {{"--disk"}, "needs"},
        {{"--memory", "lots"}, "not a size"},
        {{"--disk", "80h=" + image, "--disk", "80H=" + other}, "drive 80H is given twice"},
        {{"--keys", "@" + dir}, "--keys: cannot read " + dir + ": is a folder"},
        {{"--keys", "@" + dir + "/none.keys"}, "No such file"},
        {{"--screen", dir + "/none/screen.txt"}, "no such folder " + dir + "/none"},
        {{"--screen", dir}, "is a folder"},
        // The screen file is never one of the disks, whichever comes first.
        {{"--screen", image, "--disk", "80h=" + image}, "is the disk of BIOS drive 80h"},
        {{"--disk", "81h=" + image, "--screen", dir + "/../host_option_errors/disk.img"},
         "is the disk of BIOS drive 81h"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[0] + " " + (c.args.size() > 1 ? c.args[1] : ""));
        auto result = runProgram("quarrik", c.args);
        EXPECT_EQ(result.exitCode, 2);
        EXPECT_EQ(result.out, "");
        EXPECT_NE(result.err.find(c.words), std::string::npos) << result.err;
    }
    EXPECT_EQ(testing_support::readFile(image), std::string(512 * 64, '\0'));
    auto help = runProgram("quarrik", {"--help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_NE(help.out.find("--disk DRIVE=PATH"), std::string::npos);
}

TEST(CommandLine, OutOfMemoryAtStartUpEndsWithItsMessage) {
    auto result = runProgram("quarrik", {"--memory", "8", "-lba"});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.out, "\n\r\n\rNot enough memory. Program terminated.\n\r");
}

// Memory that runs out once the main screen is up (the clean-up routine is
// armed by then): the same message and exit code, after the screen.
TEST(CommandLine, OutOfMemoryOnTheMainScreenEndsTheSameWay) {
    std::string disk = fixtures::buildDisk("disk 64M name=memory\nprimary start=2048 size=40M fs=fat16\n");
    std::string dir = testing_support::freshWorkDir("out-of-memory");
    bool seen = false;
    // The smallest heap that still shows the screen depends on the build;
    // walk down to the first that runs out while the screen is shown.
    for (int kilobytes = 64; kilobytes >= 8 && !seen; kilobytes -= 2) {
        std::string screen = dir + "/screen-" + std::to_string(kilobytes) + ".txt";
        auto result = runProgram("quarrik", {"--memory", std::to_string(kilobytes) + "K", "--disk", "80h=" + disk,
                                             "--keys", "{Down}{Down}{Up}{Down}{Esc}", "--screen", screen});
        if (result.out.find("Not enough memory.") == std::string::npos) continue;
        if (testing_support::readFile(screen).find("Drives") == std::string::npos) continue;
        seen = true;
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_NE(result.out.find("\n\r\n\rNot enough memory. Program terminated.\n\r"), std::string::npos);
    }
    EXPECT_TRUE(seen) << "no heap size ran out while the main screen was shown";
}

}  // namespace

#include <cstdio>

#include "child_process.h"
#include "disk/dos_drive_mask.h"
#include "disk/partitions.h"
#include "pc/disk_images.h"
#include "pc/dos.h"
#include "pc/host_options.h"
#include "shell/startup.h"

namespace {

TEST(StartUp, ADriveWithoutMediaNeverReachesTheDosPrompt) {
    std::string d = testing_support::freshWorkDir("d");
    auto result = testing_support::runProgram(
        "quarrik", {"--drive", "D=" + d, "--drive", "E=notready", "--keys", "{Esc}"});
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.out.find("Abort, Retry, Fail?"), std::string::npos);

    auto child = testing_support::runInChild([d] {
        std::string error;
        pc::applyDriveOption(("D=" + d).c_str(), error);
        pc::applyDriveOption("E=notready", error);
        hookCriticalError();
        buildDosDriveMask();
        std::printf("%08x %d", dosDriveMask, pc::criticalPromptsShown());
        std::fflush(stdout);
    });
    // A: is never asked (it is a floppy letter), D: answers, E: has no media.
    EXPECT_EQ(child.out, "00000008 0");
}

TEST(StartUp, TooManyPartitionsEndsTheRunWithItsMessage) {
    // No set of disks needs the tree's 255 rows (letters end after Z:), so
    // the child lowers the limit to 3: this disk needs 4 (the disk, a gap,
    // its primary, the free space after it).
    std::string dir = testing_support::freshWorkDir("startup_too_many");
    std::string disk(512 * 63 * 20, '\0');
    disk[446 + 1] = 1;
    disk[446 + 2] = 1;
    disk[446 + 4] = 0x07;
    disk[446 + 8] = char(63 * 2);
    disk[446 + 12] = 63;
    // A damaged entry of size 0 on the first track boundary adds no row.
    disk[462 + 1] = 1;
    disk[462 + 2] = 1;
    disk[462 + 4] = 0x07;
    disk[462 + 8] = 63;
    disk[510] = char(0x55);
    disk[511] = char(0xAA);
    testing_support::writeFile(dir + "/disk.img", disk);
    auto child = testing_support::runInChild([&] {
        std::string error;
        if (!pc::attachDisk(0x80, dir + "/disk.img", error)) return;
        limitDriveRows(3);
        static char name[] = "quarrik";
        char* argv[] = {name, nullptr};
        int code = runQuarrik(1, argv);
        std::fflush(stdout);
        std::printf("exit %d", code);
        std::fflush(stdout);
    });
    EXPECT_EQ(child.out, "\n\rToo many partitions detected on your computer. Program terminated.\n\rexit 5");
    // With the whole limit the same disk reaches the main screen.
    auto result = testing_support::runProgram("quarrik", {"--disk", "80h=" + dir + "/disk.img", "--keys", "{Esc}"});
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.out.find("Too many"), std::string::npos);
}

// Started without a hard disk, the main screen says none was found; once
// the terminal is given back, one line says how to give one. A run that
// never shows the screen, or has a disk, says nothing of it.
TEST(StartUp, ARunWithoutAHardDiskSaysHowToGiveOne) {
    std::string dir = testing_support::freshWorkDir("startup_no_disk");
    testing_support::writeFile(dir + "/disk.img", std::string(512 * 63 * 4, '\0'));
    testing_support::writeFile(dir + "/floppy.img", std::string(1474560, '\0'));
    const std::string note = "quarrik: no hard disk was given; start it with --disk 80h=PATH (a disk image or block device)\n";
    struct Case {
        std::vector<std::string> args;
        bool noted;
    } cases[] = {
        {{"--keys", "{Esc}"}, true},
        {{"--disk", "00h=" + dir + "/floppy.img", "--keys", "{Esc}"}, true},
        {{"--disk", "80h=" + dir + "/disk.img", "--keys", "{Esc}"}, false},
        {{"--disk", "81h=" + dir + "/disk.img", "--keys", "{Esc}"}, false},
        {{"-?"}, false},
    };
    for (const Case& c : cases) {
        auto result = testing_support::runProgram("quarrik", c.args);
        EXPECT_EQ(result.exitCode, 0) << c.args[0] << " " << c.args[1];
        EXPECT_EQ(result.err, c.noted ? note : "") << c.args[0] << " " << c.args[1];
    }
}

}  // namespace

namespace {

// Output of DOS function 09h, caught while the command line is parsed.
struct CaughtPrint {
    CaughtPrint() {
        previous = pc::hookInterrupt(0x21, [this](pc::Regs& r) {
            if (r.ah() == 0x09) {
                for (const char* c = static_cast<const char*>(r.ptr); *c != '$'; ++c) printed += *c;
            } else {
                previous(r);
            }
        });
    }
    ~CaughtPrint() { pc::hookInterrupt(0x21, previous); }
    std::string printed;
    pc::InterruptHandler previous;
};

}  // namespace

// What comes before "-?" still takes effect: "-lba -?" forces LBA on every
// hard disk, then prints the help.
TEST(CommandLine, OptionsBeforeTheHelpStillCount) {
    struct Case {
        std::vector<const char*> args;
        std::vector<int> forced;  // disk table rows that read through LBA
        int result;
        bool help;
    } cases[] = {
        {{"-lba", "-?"}, {2, 3, 4, 5}, 0, true},
        {{"-LBA=81h", "/?"}, {3}, 0, true},
        {{"-lba=83H"}, {5}, 1, false},
        {{"-?", "-lba"}, {}, 0, true},
    };
    for (const Case& c : cases) {
        for (DiskRecord& d : diskTable) d.useLba = 0;
        std::vector<char*> argv{const_cast<char*>("QUARRIK.EXE")};
        for (const char* a : c.args) argv.push_back(const_cast<char*>(a));
        CaughtPrint out;
        int exitCode = -1;
        EXPECT_EQ(parseCommandLine(int(argv.size()), argv.data(), exitCode), c.result);
        EXPECT_EQ(exitCode, 0) << c.args[0];
        std::vector<int> forced;
        for (int d = 0; d < diskCount; ++d)
            if (diskTable[d].useLba) forced.push_back(d);
        EXPECT_EQ(forced, c.forced) << c.args[0];
        EXPECT_EQ(out.printed.find("Parameters:") != std::string::npos, c.help) << c.args[0];
    }
}
