#include "pc/program.h"

int dosMain(int, char**) { return 0; }
