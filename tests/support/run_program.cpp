/*
 * Starts a built program with its three standard streams on pipes, and serves them all from one
 * poll loop so that neither side can block the other. The exit code is collected only after both
 * output streams have ended or the wait has timed out. The file helpers prepare a folder for such
 * a run and read back what it left there.
 */
#include "run_program.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace testing_support {

// The first folder with an executable of that name wins. When none has it, the plain build path is
// returned and the later execv fails.
std::string programPath(const std::string& program) {
    for (const char* folder : {"", "/cdtools", "/tests/fixtures", "/tests/toolkit_demo"}) {
        std::string path = std::string(QUARRIK_BINARY_DIR) + folder + "/" + program;
        if (access(path.c_str(), X_OK) == 0) return path;
    }
    return std::string(QUARRIK_BINARY_DIR) + "/" + program;
}

RunResult runProgram(const std::string& program, const std::vector<std::string>& args,
                     const std::string& input, const std::string& workingDir) {
    RunResult result;
    int in[2], out[2], err[2];
    if (pipe(in) || pipe(out) || pipe(err)) return result;
    std::string path = programPath(program);
    pid_t pid = fork();
    if (pid == 0) {
        dup2(in[0], 0);
        dup2(out[1], 1);
        dup2(err[1], 2);
        for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]}) close(fd);
        // A failed chdir and a failed execv both end the child with 127, the shell's code for a
        // command not found.
        if (!workingDir.empty() && chdir(workingDir.c_str()) != 0) _exit(127);
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(path.c_str()));
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(path.c_str(), argv.data());
        _exit(127);
    }
    // The parent must drop its copies of the child's ends: with a write end still open here, the
    // reads below would never see end of file.
    close(in[0]);
    close(out[1]);
    close(err[1]);
    // A child may exit without reading its input; the write then returns an error instead of
    // killing the test process. Set after the fork, so the child does not inherit it.
    signal(SIGPIPE, SIG_IGN);
    size_t written = 0;
    if (input.empty()) {
        close(in[1]);
        in[1] = -1;
    }
    // A blocking write to a full pipe could wait on a child that is itself waiting for its output
    // to be read.
    fcntl(in[1], F_SETFL, O_NONBLOCK);
    bool outOpen = true, errOpen = true;
    char buffer[65536];
    while (outOpen || errOpen) {
        pollfd fds[3];
        int n = 0;
        if (outOpen) fds[n++] = {out[0], POLLIN, 0};
        if (errOpen) fds[n++] = {err[0], POLLIN, 0};
        if (in[1] >= 0) fds[n++] = {in[1], POLLOUT, 0};
        // The limit is two minutes without activity on any stream, not for the whole run.
        if (poll(fds, nfds_t(n), 120000) <= 0) break;
        for (int i = 0; i < n; ++i) {
            if (!fds[i].revents) continue;
            if (fds[i].fd == in[1]) {
                ssize_t w = write(in[1], input.data() + written, input.size() - written);
                if (w > 0) written += size_t(w);
                if (w < 0 || written == input.size()) {
                    close(in[1]);
                    in[1] = -1;
                }
                continue;
            }
            ssize_t r = read(fds[i].fd, buffer, sizeof buffer);
            if (r <= 0) {
                if (fds[i].fd == out[0]) outOpen = false; else errOpen = false;
                continue;
            }
            (fds[i].fd == out[0] ? result.out : result.err).append(buffer, size_t(r));
        }
    }
    if (in[1] >= 0) close(in[1]);
    close(out[0]);
    close(err[0]);
    int status = 0;
    // A stream still open means the loop was left early; without the kill, waitpid could hang. The
    // killed child reports -1.
    if (outOpen || errOpen) kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

std::string freshWorkDir(const std::string& name) {
    // ctest runs every test in a process of its own, in parallel: each test
    // gets folders of its own.
    std::filesystem::path dir = std::filesystem::path(QUARRIK_TEST_WORK_DIR);
    // Null outside a running test, where the folder then lies directly in the work area.
    if (const auto* test = ::testing::UnitTest::GetInstance()->current_test_info()) {
        dir /= std::string(test->test_suite_name()) + "." + test->name();
    }
    dir /= name;
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir.string();
}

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
    // Cuts the zero padding off a short read; a file that cannot be opened gives an empty string.
    bytes.resize(size_t(file.gcount()));
    return bytes;
}

void writeFile(const std::string& path, const std::string& bytes) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(bytes.data(), std::streamsize(bytes.size()));
}

}  // namespace testing_support
