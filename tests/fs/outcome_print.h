// Outcomes print as their number in test failures (their order in
// fs/ntfs_outcome.h), not as raw bytes.
#pragma once

#include <ostream>

#include "fs/ntfs_outcome.h"

namespace ntfs {

inline void PrintTo(Outcome outcome, std::ostream* os) { *os << "Outcome " << int(outcome); }

}  // namespace ntfs
