// The C runtime's error report on standard error: the text, ": ", the
// message for the current error number and a line end.
#pragma once

void reportError(const char* text);
