/*
 * Finds the test data folder and words the skip message; the path is worked out anew on each call.
 */
#include "test_data.h"

#include <sys/stat.h>

#include <cstdlib>

namespace testing_support {

std::string testDataDir() {
    const char* given = std::getenv("QUARRIK_TESTDATA_DIR");
    // A variable set to an empty string counts as unset, and the compiled-in folder is used.
    return given && *given ? given : QUARRIK_TESTDATA_DIR;
}

std::string testDataPath(const std::string& relative) { return testDataDir() + "/" + relative; }

bool testDataPresent() {
    struct stat st;
    return stat(testDataDir().c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string testDataMissing() {
    return "no test data at " + testDataDir() +
           ": give the folder of the Windows-written test images with cmake -DQUARRIK_TESTDATA_DIR=DIR "
           "or the environment variable QUARRIK_TESTDATA_DIR";
}

}  // namespace testing_support
