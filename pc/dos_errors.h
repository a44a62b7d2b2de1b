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
constexpr uint16_t errorInvalidDrive = 0x0F;
constexpr uint16_t errorNoMoreFiles = 0x12;

}  // namespace pc
