// The disk images the tests read through every image format: the fixture
// disks and Windows images, and what the converting tools make of them
// (tests/fixtures/image_conversions.h).
#pragma once

#include <string>

namespace testing_support {

// Why `conversion` cannot be tested here (a tool not installed, or a
// library this build lacks), "" when it can.
std::string conversionUnavailable(const std::string& conversion);

}  // namespace testing_support

// At the top of a test (or of a loop's turn) that reads a conversion:
// skips with one line when the tools or the library are missing.
#define SKIP_WITHOUT_CONVERSION(conversion)                                               \
    do {                                                                                  \
        std::string why_ = ::testing_support::conversionUnavailable(conversion);          \
        if (!why_.empty()) GTEST_SKIP() << why_;                                          \
    } while (0)
