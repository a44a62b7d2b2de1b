// The C runtime's error report on standard error: the text, then ": " and
// the message for the current error number when there is one, and a line
// end.
#pragma once

void reportError(const char* text);

// The console line was left open (the typed drive letter is echoed with
// no line end): a report that follows ends it first, so that the message
// stands on a line of its own.
void consoleLineLeftOpen();
