// cdlock: locks the door of a CD-ROM drive, so that its button cannot open
// the tray.
#include "cdtools/door_request.h"
#include "pc/program.h"

int dosMain(int, char**) {
    runDoorProgram(1, "\r\n CD ROM Drive door locked \r\n$", "\r\n Door lock failed \r\n$");
}
