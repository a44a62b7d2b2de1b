// Outcomes print by name in test failures ("runCut"), not as raw bytes.
// gtest finds PrintTo beside each enum by argument-dependent lookup, so a
// test that compares outcomes includes this header.
#pragma once

#include <ostream>

#include "disk/disk_outcome.h"
#include "fs/lznt1.h"
#include "fs/ntfs_outcome.h"

namespace ntfs {

inline void PrintTo(Outcome outcome, std::ostream* os) { *os << outcomeName(outcome); }

}  // namespace ntfs

inline void PrintTo(DiskOutcome outcome, std::ostream* os) { *os << outcomeName(outcome); }

inline void PrintTo(Lznt1Outcome outcome, std::ostream* os) { *os << outcomeName(outcome); }
