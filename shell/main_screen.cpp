#include "shell/main_screen.h"

#include "shell/startup.h"

// Until the drive tree can be shown, the run ends after start-up.
void runMainScreen() { shutdown(); }
