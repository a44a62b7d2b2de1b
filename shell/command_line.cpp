/*
 * Turns the arguments into LBA flags in diskTable, or handles a request that ends the run.
 * Arguments are upper-cased and taken in order, so flags set before a help request or a wrong
 * parameter stay set. parseCommandLine returns 1 to go on and 0 to stop; only a failed test dump
 * makes the exit code nonzero.
 */
#include "base/dos_calls.h"
#include "base/string.h"
#include "disk/bios_disk.h"
#include "shell/startup.h"
#include "shell/test_dump.h"

namespace {

// DOS string output stops at "$", so the text itself cannot contain one.
const char helpText[] =
    "\n\r"
    "Parameters:\n\r"
    " -lba          - Force LBA mode for access to all detected HDDs\n\r"
    " -lba=N        - Force LBA mode for access to the particular HDD,\n\r"
    "                 where N=[80h,81h,82h,83h]\n\r"
    "$";

const char wrongParameterText[] = "\n\rParameter is not correct. Type \"Quarrik.exe /?\".\n\r$";

// "-LBA=8" followed by 0..3 and "H"; anything after the eighth character
// does not count.
int lbaDiskIndex(const String& argument) {
    // The shortest full form has eight characters, so the charAt calls below stay inside the text.
    if (argument.length() < 8) return -1;
    static const char prefix[] = "-LBA=8";
    for (uint16_t i = 0; i < 6; ++i) {
        if (argument.charAt(i) != prefix[i]) return -1;
    }
    char digit = argument.charAt(6);
    if (digit < '0' || digit > '3' || argument.charAt(7) != 'H') return -1;
    // Hard disks start at entry 2 of diskTable: "-LBA=81H" gives 3.
    return 2 + (digit - '0');
}

}  // namespace

void printDos(const char* text) { dos::print(text); }

int parseCommandLine(int argc, char** argv, int& exitCode) {
    exitCode = 0;
    for (int i = 1; i < argc; ++i) {
        String argument(argv[i]);
        argument.toUpper();
        if (argument.equals("-?") || argument.equals("/?")) {
            printDos(helpText);
            return 0;
        }
        if (argument.equals("-TEST")) {
            if (!writeTestDump()) exitCode = dumpNotWrittenExit;
            return 0;
        }
        if (argument.equals("-LBA")) {
            for (int d = 2; d < diskCount; ++d) diskTable[d].useLba = 1;
            continue;
        }
        int disk = lbaDiskIndex(argument);
        if (disk >= 0) {
            diskTable[disk].useLba = 1;
            continue;
        }
        printDos(wrongParameterText);
        return 0;
    }
    return 1;
}
