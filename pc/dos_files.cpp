// Placeholder until DOS drives land: every file function is unknown.
#include "pc/host_options.h"
#include "pc/services.h"

namespace pc {

bool dosFileService(Regs&) { return false; }

bool applyDriveOption(const char*, std::string& error) {
    error = "--drive is not available yet";
    return false;
}

}  // namespace pc
