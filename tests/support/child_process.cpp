/*
 * Forks, runs the body with standard output on a pipe, reads that to its end and then collects the
 * exit code.
 */
#include "child_process.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

namespace testing_support {

ChildResult runInChild(const std::function<void()>& body) {
    ChildResult result;
    int out[2];
    if (pipe(out) != 0) return result;
    pid_t pid = fork();
    if (pid == 0) {
        dup2(out[1], 1);
        close(out[0]);
        close(out[1]);
        body();
        // _exit does not flush stdio buffers, so the body must flush what it prints.
        _exit(0);
    }
    close(out[1]);
    char buffer[4096];
    ssize_t n;
    while ((n = read(out[0], buffer, sizeof buffer)) > 0) result.out.append(buffer, size_t(n));
    close(out[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

}  // namespace testing_support
