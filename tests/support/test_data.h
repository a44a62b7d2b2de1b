// The Windows-written test images and sample files kept outside the
// project (read-only). A fresh clone may not have them: the tests that
// need them skip with one line that says what is missing and how to give
// it, and every other test still runs.
#pragma once

#include <string>

#include <gtest/gtest.h>

namespace testing_support {

// The folder: the environment variable QUARRIK_TESTDATA_DIR when it is
// set, else the CMake cache variable of the same name, which defaults to
// ../shared/testdata beside the source folder.
std::string testDataDir();
// A file or folder below it.
std::string testDataPath(const std::string& relative);
bool testDataPresent();
// The line a test skips with when the folder is not there.
std::string testDataMissing();

}  // namespace testing_support

// At the top of a test (or of one parameter's run) that reads the test
// data. With the folder present a file missing from it fails the test.
#define SKIP_WITHOUT_TEST_DATA()                                                          \
    do {                                                                                  \
        if (!::testing_support::testDataPresent())                                        \
            GTEST_SKIP() << ::testing_support::testDataMissing();                         \
    } while (0)

// Where a test found its data missing: without the folder the test skips
// with testDataMissing(); with the folder there it fails, for then a file
// is missing from it or would not unpack.
#define TEST_DATA_MISSING()                                                               \
    do {                                                                                  \
        if (!::testing_support::testDataPresent())                                        \
            GTEST_SKIP() << ::testing_support::testDataMissing();                         \
        FAIL() << "a file of the test data in " << ::testing_support::testDataDir()       \
               << " is missing or would not unpack";                                      \
    } while (0)
