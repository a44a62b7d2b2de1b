#include "host_commands.h"

#include <array>
#include <cstdio>

namespace testing_support {

std::string commandOutput(const std::string& command, int* status) {
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return out;
    std::array<char, 65536> buffer;
    size_t n;
    while ((n = fread(buffer.data(), 1, buffer.size(), pipe)) > 0) out.append(buffer.data(), n);
    int rc = pclose(pipe);
    if (status) *status = rc;
    return out;
}

bool toolExists(const std::string& tool) {
    int status = -1;
    commandOutput("command -v " + tool + " >/dev/null 2>&1 || test -x /usr/sbin/" + tool, &status);
    return status == 0;
}

}  // namespace testing_support
