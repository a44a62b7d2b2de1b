/*
 * Splits the host's argv into options for the emulated machine and arguments for the DOS program.
 * One table ties each option's name to its help text and its handler, and both the parser and the
 * help are driven by it. Handlers run as soon as their option is met, so they change the state of
 * their parts of the machine in command-line order, and options before a bad one have already
 * taken effect when the parse fails. Checks that span several options run once the whole line has
 * been read.
 */
#include "pc/host_options.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "pc/bad_sectors.h"
#include "pc/heap.h"
#include "pc/image_formats.h"
#include "pc/screen_file.h"

namespace pc {

namespace {

// Zero is accepted, and then heapAllocate refuses every block of one byte or more. When the option
// is repeated the last value stands, and blocks already handed out are untouched by a lower limit.
bool applyMemoryOption(const char* value, std::string& error) {
    size_t bytes = 0;
    if (!parseByteCount(value, bytes)) {
        error = std::string("--memory: not a size: ") + value;
        return false;
    }
    setHeapLimit(bytes);
    return true;
}

// An entry added here is both parsed and shown in the help. Help strings carry their own line
// breaks and must not end in one, or hostHelp adds a blank indented line.
const HostOption options[] = {
    {"--disk", "DRIVE=PATH",
     "BIOS drive 00h/01h (floppy) or 80h-83h (hard disk) is the image file or\n"
     "block device PATH, opened read-only",
     applyDiskOption},
    {"--bad-sectors", "DRIVE=FIRST[-LAST][,status=HH][,fail=N]",
     "reads of sectors FIRST to LAST (decimal LBAs) of DRIVE fail with BIOS\n"
     "status HH (hex, default 10h; 06h is media changed); fail=N makes each\n"
     "of them fail its first N attempts only, then read; give the option\n"
     "again for more ranges",
     applyBadSectorsOption},
    {"--no-ext", "DRIVE",
     "the BIOS has no interrupt 13h extensions for DRIVE (CHS reads only)",
     applyNoExtOption},
    {"--geometry", "DRIVE=HEADS/SECTORS",
     "DRIVE reports this classic geometry (default 255 heads, 63 sectors per\n"
     "track for hard disks); cylinders follow from the size",
     applyGeometryOption},
    {"--drive", "X=DIR[,size=BYTES][,notready=BYTES][,short]",
     "DOS drive X: is the host folder DIR (A: defaults to the current folder);\n"
     "its long names (functions 71xxh) reach the host as UTF-8, and files\n"
     "opened with the extended-size flag may grow past 4 GiB; size=BYTES\n"
     "(suffix K or M) is the room its files may take, so that it fills up\n"
     "like a disk; notready=BYTES takes its media away once the run has\n"
     "written that many bytes to it; short makes it a drive of a DOS without\n"
     "long names (8.3 names only, functions 71xxh answer 7100h); X=notready\n"
     "makes X: a drive without media",
     applyDriveOption},
    {"--cdrom", "X=DEVICE|sim[,OPTIONS]",
     "CD-ROM drive X: is served by a Linux CD-ROM device (/dev/sr0) or by a\n"
     "simulated drive; letters given must be consecutive. Options of sim:\n"
     "locked (door locked: ejecting fails), open (tray open), changed (media\n"
     "changed since the last query), unlisted (empty device-list entry),\n"
     "fail=N (the next N requests to the drive fail), log=FILE (append a line\n"
     "per request: its bytes, the status and the drive's state)",
     applyCdromOption},
    {"--keys", "SCRIPT|@FILE",
     "type the keys of SCRIPT instead of reading the terminal, e.g. \"ab{Enter}{Alt+X}\";\n"
     "{!Esc} is typed while the program is busy; the run ends with status 3\n"
     "when the script is used up",
     applyKeysOption},
    {"--screen", "FILE",
     "write the text page to FILE when the run ends (25 lines of text, then 25\n"
     "lines of attribute bytes in hex, then \"cursor ROW COLUMN\" or \"cursor\n"
     "hidden\")",
     applyScreenOption},
    {"--memory", "BYTES",
     "size of the program's heap (suffix K or M; default 64M)",
     applyMemoryOption},
};

// Names must match in full, so an abbreviation such as "--mem" is unknown.
const HostOption* findOption(const std::string& name) {
    for (const HostOption& option : options) {
        if (name == option.name) return &option;
    }
    return nullptr;
}

}  // namespace

// Leaves `bytes` untouched on failure. "640K" parses as 640 with `end` at the K, giving 640 * 1024
// = 655360.
bool parseByteCount(const char* text, size_t& bytes) {
    // strtoull would take "-1" and wrap it to a huge count.
    if (!text || !*text || *text == '-') return false;
    // strtoull reports overflow only through errno and never clears it, so an old value would look
    // like a failure.
    errno = 0;
    char* end = nullptr;
    unsigned long long value = std::strtoull(text, &end, 10);
    if (errno != 0 || end == text) return false;
    unsigned long long scale = 1;
    if (*end == 'K' || *end == 'k') { scale = 1024; ++end; }
    else if (*end == 'M' || *end == 'm') { scale = 1024 * 1024; ++end; }
    else if (*end == 'G' || *end == 'g') { scale = 1024ull * 1024 * 1024; ++end; }
    // At most one suffix letter may follow the digits: "64MB" fails here.
    if (*end != '\0') return false;
    // Dividing first keeps the product from wrapping: with K, the largest value let through is
    // 18014398509481983.
    if (value > ~0ull / scale) return false;
    bytes = size_t(value * scale);
    return true;
}

HostParse parseHostCommandLine(int argc, char** argv, std::vector<char*>& dosArgs,
                               std::string& error) {
    dosArgs.clear();
    // The DOS arguments always start at index 1, even if the host passed no argv[0]. The entries
    // point into argv rather than at copies.
    dosArgs.push_back(argc > 0 ? argv[0] : const_cast<char*>("PROGRAM"));
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        if (std::strncmp(arg, "--", 2) != 0) {
            dosArgs.push_back(argv[i]);
            continue;
        }
        std::string name = arg;
        const char* value = nullptr;
        // Only the first "=" splits: "--geometry=80h=16/63" has it at 10, so the value is
        // "80h=16/63".
        size_t equals = name.find('=');
        if (equals != std::string::npos) {
            value = arg + equals + 1;
            name.resize(equals);
        }
        // Returns at once, leaving later arguments unread, so a mistake after it goes unreported.
        if (name == "--help") return HostParse::help;
        if (name == "--version") return HostParse::version;
        const HostOption* option = findOption(name);
        if (!option) {
            error = "unknown option " + name + " (see --help)";
            return HostParse::error;
        }
        // "--memory=" has a value, though an empty one, so the next word is not consumed and the
        // handler judges the empty text.
        if (option->argument && !value) {
            if (i + 1 >= argc) {
                error = name + " needs " + option->argument;
                return HostParse::error;
            }
            // The next word is taken whatever it looks like, even if it starts with "--".
            value = argv[++i];
        } else if (!option->argument && value) {
            error = name + " takes no value";
            return HostParse::error;
        }
        if (!option->apply(value ? value : "", error)) return HostParse::error;
    }
    // What one option means can depend on another, in any order.
    if (!checkBadSectorDrives(error) || !checkScreenFile(error)) return HostParse::error;
    return HostParse::run;
}

std::string hostHelp(const char* programName) {
    std::string text = std::string("usage: ") + programName +
                       " [host options] [DOS arguments]\n\n"
                       "Host options (they never reach the DOS command line):\n";
    for (const HostOption& option : options) {
        std::string head = std::string("  ") + option.name;
        if (option.argument) head += std::string(" ") + option.argument;
        text += head + "\n";
        std::string help = option.help;
        size_t start = 0;
        // For "ab\ncd" (size 5) the lines are 0 to 2 and 3 to 5, then `start` becomes 6 and the
        // loop ends.
        while (start <= help.size()) {
            size_t end = help.find('\n', start);
            if (end == std::string::npos) end = help.size();
            text += "      " + help.substr(start, end - start) + "\n";
            start = end + 1;
        }
    }
    // These two are handled before the table is searched, so their help is written out here.
    text += "  --help\n      show this text\n";
    text += "  --version\n      show the program's name and version\n";
    text += "\n" + imageFormatsHelp();
    return text;
}

}  // namespace pc
