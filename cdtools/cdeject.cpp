// cdeject: releases the door lock of a CD-ROM drive and opens its tray.
#include <cstdio>

#include "cdtools/error_report.h"
#include "cdtools/tray_request.h"
#include "pc/program.h"

namespace {

// Control blocks: unlock door (code 1, then the lock flag 0), eject (code 0).
constexpr uint16_t unlockBlock = 0;
constexpr uint16_t ejectBlock = 2;
constexpr uint16_t controlBytes = 3;
constexpr uint8_t codeLockDoor = 1;
constexpr uint8_t codeEject = 0;

// A drive busy with its tray answers "not ready" for a moment, so a
// refused request is sent again; a drive that keeps refusing is given up.
constexpr int maxAttempts = 10;

// 1 when the drive took the request within the attempts allowed.
int sendUntilAccepted(TrayRequest& request, uint16_t drive, uint16_t block, uint8_t code,
                      uint16_t bytes) {
    for (int attempt = 0; attempt < maxAttempts; ++attempt) {
        request.send(drive, block, code, bytes);
        request.keepErrorBit();
        if (!(request.status() & TrayRequest::errorBit)) return 1;
    }
    return 0;
}

}  // namespace

int dosMain(int, char**) {
    TrayRequest request(controlBytes);
    uint16_t drive = 0;
    if (!chooseTrayDrive("\n Drive Door eject program VER 2.1\n", drive)) return 1;
    if (!sendUntilAccepted(request, drive, unlockBlock, codeLockDoor, 2)) {
        reportError("Door unlock failed!!!");
        return 1;
    }
    if (!sendUntilAccepted(request, drive, ejectBlock, codeEject, 1)) {
        reportError("Eject failed!!!");
        return 1;
    }
    std::printf("\n Ejected");
    return 0;
}
