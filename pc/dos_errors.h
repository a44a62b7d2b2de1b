// The error codes DOS returns in AX, with carry set, from its file and
// folder functions.
#pragma once

#include <cstdint>

namespace pc {

constexpr uint16_t errorInvalidFunction = 0x01;
constexpr uint16_t errorFileNotFound = 0x02;
constexpr uint16_t errorPathNotFound = 0x03;
constexpr uint16_t errorTooManyOpenFiles = 0x04;
constexpr uint16_t errorAccessDenied = 0x05;
constexpr uint16_t errorInvalidHandle = 0x06;
constexpr uint16_t errorInvalidAccess = 0x0C;
// A date or time that names no moment, given to 5701h or 7143h. DOS itself
// stores any bits it is given; the host can only hold real times, and the
// machine will not stamp a file with another one. Not 1, which a program
// takes for a DOS without the call and falls back on something else.
constexpr uint16_t errorInvalidData = 0x0D;
constexpr uint16_t errorInvalidDrive = 0x0F;
// 713Ah: the folder is the current folder of a drive.
constexpr uint16_t errorCurrentFolder = 0x10;
constexpr uint16_t errorNotSameDevice = 0x11;
constexpr uint16_t errorNoMoreFiles = 0x12;
// 716Ch asked to fail when the file exists, and it does.
constexpr uint16_t errorFileExists = 0x50;

// No error code but what a DOS without the long-file-name functions
// leaves in AX: a long-name call on a drive without long names answers
// so, with the carry set.
constexpr uint16_t errorNoLongNames = 0x7100;

}  // namespace pc
