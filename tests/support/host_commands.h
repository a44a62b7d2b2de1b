// Commands run on the host through its shell, for tests that compare with
// or prepare things by host tools.
#pragma once

#include <string>

namespace testing_support {

// Runs a shell command; its standard output, or nothing when it failed.
std::string commandOutput(const std::string& command, int* status = nullptr);
bool toolExists(const std::string& tool);

}  // namespace testing_support
