/*
 * Runs shell commands through popen and gathers their standard output; tool lookup is left to the
 * fixtures.
 */
#include "host_commands.h"

#include <array>
#include <cstdio>

#include "fixtures/tool_runner.h"

namespace testing_support {

std::string commandOutput(const std::string& command, int* status) {
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return out;
    std::array<char, 65536> buffer;
    size_t n;
    while ((n = fread(buffer.data(), 1, buffer.size(), pipe)) > 0) out.append(buffer.data(), n);
    int rc = pclose(pipe);
    // This is the raw wait status: an exit code of 1 arrives as 256 on Linux.
    if (status) *status = rc;
    return out;
}

bool toolExists(const std::string& tool) { return !fixtures::findTool(tool).empty(); }

}  // namespace testing_support
