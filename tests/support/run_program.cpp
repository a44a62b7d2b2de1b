/*
 * Finds built programs and runs them with captured output, and gives tests their own folders and
 * whole-file reads and writes. runProgram resolves the name through programPath and leaves the
 * process handling to the fixtures' runner. The file helpers report no errors, so a test sees a
 * failure only in the contents.
 */
#include "run_program.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "fixtures/tool_runner.h"

namespace testing_support {

std::string programPath(const std::string& program) {
    // The build folder itself comes first, so a program there wins over one of the same name in a
    // subfolder.
    for (const char* folder : {"", "/cdtools", "/tests/fixtures", "/tests/toolkit_demo"}) {
        std::string path = std::string(QUARRIK_BINARY_DIR) + folder + "/" + program;
        if (access(path.c_str(), X_OK) == 0) return path;
    }
    // Found nowhere: the plain path is returned all the same, so the caller gets a path to a
    // missing program and not an empty string.
    return std::string(QUARRIK_BINARY_DIR) + "/" + program;
}

RunResult runProgram(const std::string& program, const std::vector<std::string>& args,
                     const std::string& input, const std::string& workingDir) {
    std::string path = programPath(program);
    // The path is also argument 0, as a program expects; the caller's arguments follow it.
    std::vector<std::string> argv = {path};
    argv.insert(argv.end(), args.begin(), args.end());
    // A program that says nothing for two minutes is taken to hang.
    fixtures::ToolResult ran = fixtures::runProcess(path, argv, input, workingDir, 120000);
    RunResult result;
    result.exitCode = ran.exitCode;
    result.out = std::move(ran.out);
    result.err = std::move(ran.err);
    return result;
}

std::string freshWorkDir(const std::string& name) {
    // ctest runs every test in a process of its own, in parallel: each test
    // gets folders of its own.
    std::filesystem::path dir = std::filesystem::path(QUARRIK_TEST_WORK_DIR);
    // Outside a running test there is no test info, and the folder then lies directly under the
    // work area.
    if (const auto* test = ::testing::UnitTest::GetInstance()->current_test_info()) {
        dir /= std::string(test->test_suite_name()) + "." + test->name();
    }
    dir /= name;
    // A second call with the same name in one test empties the folder the first call returned.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir.string();
}

// A missing file and an empty one both give "".
std::string readFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

std::string readFileAt(const std::string& path, uint64_t offset, size_t length) {
    std::ifstream file(path, std::ios::binary);
    file.seekg(std::streamoff(offset));
    std::string bytes(length, '\0');
    file.read(bytes.data(), std::streamsize(length));
    // Cuts the buffer to what was read: 512 bytes asked for 100 before the end give 100, and an
    // offset past the end gives none.
    bytes.resize(size_t(file.gcount()));
    return bytes;
}

void writeFile(const std::string& path, const std::string& bytes) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(bytes.data(), std::streamsize(bytes.size()));
}

}  // namespace testing_support
