// Placeholder until the CD-ROM extensions land: none are loaded.
#include "pc/host_options.h"
#include "pc/services.h"

namespace pc {

void multiplexService(Regs&) {}

bool applyCdromOption(const char*, std::string& error) {
    error = "--cdrom is not available yet";
    return false;
}

}  // namespace pc
