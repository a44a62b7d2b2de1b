// The text page as a file (--screen): what a terminal would show, for
// tests and tools to read after a run.
#pragma once

#include <string>

namespace pc {

// 25 lines of 80 glyphs in UTF-8, then 25 lines of the attribute bytes,
// two upper-case hex digits a cell, then where the cursor shows: "cursor
// ROW COLUMN" (from 0) or "cursor hidden"; every line ends in "\n". The
// cursor line comes last so that a reader of the 50 page lines can stop
// before it.
std::string screenFileText();

// Run once every host option is taken: the file --screen names must be
// one the run can write at its end, in a folder that exists, and none of
// the disks the machine serves. False with the message otherwise.
bool checkScreenFile(std::string& error);

}  // namespace pc
