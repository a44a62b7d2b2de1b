#include "shell/test_dump.h"

void writeTestDump() {}
