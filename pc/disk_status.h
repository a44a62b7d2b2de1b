// The status bytes (AH) interrupt 13h answers with.
#pragma once

#include <cstdint>

namespace pc {

constexpr uint8_t biosStatusInvalidFunction = 0x01;
constexpr uint8_t biosStatusSectorNotFound = 0x04;
constexpr uint8_t biosStatusBoundary = 0x09;  // a transfer across a 64 KiB segment
constexpr uint8_t biosStatusBadCrc = 0x10;
constexpr uint8_t biosStatusTimeout = 0x80;  // also: no drive there

}  // namespace pc
