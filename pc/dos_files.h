// The DOS file layer as a whole, for tests that need a fresh machine.
#pragma once

namespace pc {

// Back to the start of a run: no letter mapped but the default A:, A:
// current with its root as current folder, every open file closed and
// every search forgotten. Tests then map drives with applyDriveOption.
void resetDosFiles();

}  // namespace pc
