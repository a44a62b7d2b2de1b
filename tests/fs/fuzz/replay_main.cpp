// Runs a fuzz target's LLVMFuzzerTestOneInput over files, without
// libFuzzer: the seeds and the findings kept with the sources become a
// test of the plain and the sanitizer builds. Arguments are files or
// folders (every file in them, sorted); a folder that does not exist is
// skipped, so that a target without findings needs none. When none of
// the folders named exists there is nothing to run: the run ends with
// status 77, which the tests take as skipped (a corpus made only from the
// test data, without it).
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

int main(int argc, char** argv) {
    namespace fs = std::filesystem;
    std::vector<fs::path> inputs;
    bool anyThere = false;
    for (int k = 1; k < argc; ++k) {
        fs::path p(argv[k]);
        std::error_code error;
        anyThere = anyThere || fs::exists(p, error);
        if (fs::is_directory(p, error)) {
            for (const auto& entry : fs::recursive_directory_iterator(p))
                if (entry.is_regular_file()) inputs.push_back(entry.path());
        } else if (fs::exists(p, error)) {
            inputs.push_back(p);
        }
    }
    if (!anyThere) {
        std::printf("nothing to run: %s does not exist (a corpus made from the test data, made without it)\n",
                    argc > 1 ? argv[1] : "no folder named");
        return 77;
    }
    std::sort(inputs.begin(), inputs.end());
    for (const fs::path& p : inputs) {
        std::ifstream in(p, std::ios::binary);
        std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::printf("%s (%zu bytes)\n", p.c_str(), bytes.size());
        std::fflush(stdout);
        LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
    }
    std::printf("%zu inputs run\n", inputs.size());
    return inputs.empty() ? 1 : 0;
}
