// Runs one of the built programs as a process, the way a user would.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace testing_support {

struct RunResult {
    int exitCode = -1;  // -1 when the process did not exit normally
    std::string out;
    std::string err;
};

// `program` is a target name ("quarrik", "cdeject"); it is looked up in the
// build folder. `input` is written to standard input, which is then closed.
RunResult runProgram(const std::string& program, const std::vector<std::string>& args,
                     const std::string& input = "", const std::string& workingDir = "");

std::string programPath(const std::string& program);

// A fresh, empty folder under the build folder's test-work area, one per
// test and name.
std::string freshWorkDir(const std::string& name);

std::string readFile(const std::string& path);
// `length` bytes from byte `offset` (fewer at the file's end): a part of a
// sparse disk image that must not be read whole.
std::string readFileAt(const std::string& path, uint64_t offset, size_t length);
void writeFile(const std::string& path, const std::string& bytes);

}  // namespace testing_support
