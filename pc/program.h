// What each DOS program gives the machine: its entry point, called with
// the DOS command line (argv[0] is the program's name).
#pragma once

int dosMain(int argc, char** argv);
