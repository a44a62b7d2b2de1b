// The image formats' libraries (libewf, libvhdi, libvmdk, libqcow) report
// a failure as a chain of messages, the innermost first, each led by the
// function that gave it: the reason a user reads is the innermost two, the
// functions' names left out.
#pragma once

#include <cstddef>
#include <string>

namespace pc {

template <typename Error>
std::string libraryReason(Error* error, int (*backtrace)(Error*, char*, size_t), void (*release)(Error**)) {
    if (!error) return "no reason given";
    char text[4096] = {};
    backtrace(error, text, sizeof text - 1);
    release(&error);
    std::string lines[2];
    size_t at = 0;
    std::string all = text;
    for (std::string& line : lines) {
        if (at >= all.size()) break;
        size_t end = all.find('\n', at);
        if (end == std::string::npos) end = all.size();
        line = all.substr(at, end - at);
        at = end + 1;
        size_t colon = line.find(": ");
        if (colon != std::string::npos && line.compare(0, 3, "lib") == 0) line.erase(0, colon + 2);
        while (!line.empty() && (line.back() == '.' || line.back() == '\r' || line.back() == ' ')) line.pop_back();
    }
    if (lines[0].empty()) return "no reason given";
    return lines[1].empty() ? lines[0] : lines[1] + ": " + lines[0];
}

}  // namespace pc
