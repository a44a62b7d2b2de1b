// The host's entry point: takes the machine's options, then starts the DOS
// program with the rest of the command line.
#include <cstdio>
#include <string>
#include <vector>

#include "pc/disk_images.h"
#include "pc/host_options.h"
#include "pc/machine.h"
#include "pc/program.h"

int main(int argc, char** argv) {
    std::vector<char*> dosArgs;
    std::string error;
    const char* name = argc > 0 ? argv[0] : "program";
    switch (pc::parseHostCommandLine(argc, argv, dosArgs, error)) {
    case pc::HostParse::help:
        std::fputs(pc::hostHelp(name).c_str(), stdout);
        return 0;
    case pc::HostParse::error:
        std::fprintf(stderr, "%s: %s\n", name, error.c_str());
        return 2;
    case pc::HostParse::run:
        break;
    }
    // Registered first, so that it runs last: after the terminal is given
    // back, where the line stays readable.
    pc::atExit(pc::noteMissingHardDisks);
    int dosArgc = int(dosArgs.size());
    dosArgs.push_back(nullptr);
    pc::exitProgram(dosMain(dosArgc, dosArgs.data()));
}
