// cdclose: closes the tray of a CD-ROM drive.
#include <cstdio>

#include "cdtools/error_report.h"
#include "cdtools/tray_request.h"
#include "pc/program.h"

namespace {

constexpr uint16_t closeBlock = 0;
constexpr uint16_t controlBytes = 1;
constexpr uint8_t codeCloseTray = 5;

}  // namespace

int dosMain(int, char**) {
    TrayRequest request(controlBytes);
    uint16_t drive = 0;
    if (!chooseTrayDrive("\n Drive Door close program VER 2.1\n", drive)) return 1;
    request.send(drive, closeBlock, codeCloseTray, 1);
    // A tray the driver could not close is not "Closed".
    if (request.status() & TrayRequest::errorBit) {
        reportError("Close failed!!!");
        return 1;
    }
    std::printf("\n Closed");
    return 0;
}
