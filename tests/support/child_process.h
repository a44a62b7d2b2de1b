// Runs a piece of program code in a child process, for code that ends the
// program (DOS function 4Ch) or must not disturb the test process.
#pragma once

#include <functional>
#include <string>

namespace testing_support {

struct ChildResult {
    int exitCode = -1;
    std::string out;  // what the child wrote to standard output
};

ChildResult runInChild(const std::function<void()>& body);

}  // namespace testing_support
