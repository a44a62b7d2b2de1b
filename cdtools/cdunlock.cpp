// cdunlock: releases the door lock of a CD-ROM drive.
#include "cdtools/door_request.h"
#include "pc/program.h"

int dosMain(int, char**) {
    runDoorProgram(0, "\r\n CD ROM Drive door unlocked \r\n$", "\r\n Door unlock failed \r\n$");
}
