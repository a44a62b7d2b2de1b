/*
 * Passes the arguments to the shell and returns its result.
 */
#include "pc/program.h"
#include "shell/startup.h"

int dosMain(int argc, char** argv) { return runQuarrik(argc, argv); }
