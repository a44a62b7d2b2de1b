// The host's entry point: takes the machine's options, then starts the DOS
// program with the rest of the command line.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "pc/disk_images.h"
#include "pc/host_options.h"
#include "pc/machine.h"
#include "pc/program.h"
#include "pc/volume_letters.h"

int main(int argc, char** argv) {
    std::vector<char*> dosArgs;
    std::string error;
    const char* name = argc > 0 ? argv[0] : "program";
    switch (pc::parseHostCommandLine(argc, argv, dosArgs, error)) {
    case pc::HostParse::help:
        std::fputs(pc::hostHelp(name).c_str(), stdout);
        return 0;
    case pc::HostParse::version: {
        // The name it was started under: the CD-ROM programs share this entry.
        const char* slash = std::strrchr(name, '/');
        std::printf("%s %s\n", slash ? slash + 1 : name, QUARRIK_VERSION);
        return 0;
    }
    case pc::HostParse::error:
        std::fprintf(stderr, "%s: %s\n", name, error.c_str());
        return 2;
    case pc::HostParse::run:
        break;
    }
    // The C library looks at /etc/localtime again on every local-time
    // conversion while TZ is unset, to see whether it changed: one host
    // call more for every file a copy dates. Named once, the zone is read
    // once; it is the same zone.
    if (!std::getenv("TZ")) setenv("TZ", ":/etc/localtime", 0);
    // Registered first, so that they run last: after the terminal is given
    // back, where the lines stay readable.
    pc::atExit(pc::noteMissingHardDisks);
    pc::atExit(pc::noteMissingDosDrives);
    int dosArgc = int(dosArgs.size());
    dosArgs.push_back(nullptr);
    pc::exitProgram(dosMain(dosArgc, dosArgs.data()));
}
