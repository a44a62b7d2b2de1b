// A whole session on the demo disk's system volume: every folder browsed,
// every file viewed, a search, every root entry copied to a host drive, and
// Esc back out of the program. In the sanitizer build the run has leak
// detection on, so memory the program still holds at its end, or any
// invalid access, fails the test; the plain build runs the same session
// and checks only that it ends well.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "disk/bios_disk.h"
#include "disk/sector_source.h"
#include "fixtures/demo_disk.h"
#include "fs/ntfs_volume.h"
#include "run_program.h"

namespace {

constexpr uint64_t systemStart = 2048;  // the demo disk's NTFS primary, C:

class ImageSource : public SectorSource {
public:
    ImageSource(const std::string& path, uint64_t start) : start_(start), file_(std::fopen(path.c_str(), "rb")) {}
    ~ImageSource() override {
        if (file_) std::fclose(file_);
    }
    uint16_t readSector(uint64_t lba) override {
        if (!file_ || fseeko(file_, off_t((start_ + lba) * 512), SEEK_SET) != 0) return 1;
        return std::fread(sectorBuffer, 1, 512, file_) == 512 ? 0 : 1;
    }

private:
    uint64_t start_;
    std::FILE* file_;
};

struct Item {
    std::string name;
    uint32_t record;
    bool folder, deleted;
    uint64_t size;
};

// The first page of a folder as the browser lists it: sorted, "." and ".."
// among the items.
std::vector<Item> listing(NtfsVolume& volume, uint32_t folder) {
    std::vector<Item> items;
    volume.listFolder(folder, 0);
    volume.sortItems();
    for (uint16_t i = 0; i < volume.itemCountValue(); ++i) {
        String name = volume.itemDosName(i);
        items.push_back({std::string(name.text(), name.length()), volume.itemRecord(i), volume.itemIsFolder(i) != 0,
                         volume.itemIsDeleted(i) != 0, volume.itemSize(i)});
    }
    return items;
}

std::string repeat(const char* key, size_t times) {
    std::string keys;
    for (size_t k = 0; k < times; ++k) keys += key;
    return keys;
}

// Keys that, from the top of folder `folder`'s list, view each of its
// files, enter each of its folders (and do the same there) and come back;
// they leave the cursor at the top. `seen` keeps a folder linked twice from
// being walked twice.
std::string browseKeys(NtfsVolume& volume, uint32_t folder, std::vector<uint32_t>& seen, int depth) {
    std::vector<Item> items = listing(volume, folder);
    std::string keys;
    for (size_t i = 0; i < items.size(); ++i) {
        const Item& item = items[i];
        if (item.name == "." || item.name == ".." || item.deleted) continue;
        std::string to = "{Home}" + repeat("{Down}", i);
        if (!item.folder) {
            if (item.size) keys += to + "{Enter}{PgDn}{Tab}{Esc}";
            continue;
        }
        bool known = false;
        for (uint32_t r : seen) known = known || r == item.record;
        if (known || depth > 8) continue;
        seen.push_back(item.record);
        std::vector<Item> inside = listing(volume, item.record);
        size_t up = inside.size();
        for (size_t k = 0; k < inside.size(); ++k)
            if (inside[k].name == "..") up = k;
        if (up == inside.size()) continue;  // no way back up but the root's "."
        keys += to + "{Enter}" + browseKeys(volume, item.record, seen, depth + 1) + "{Home}" +
                repeat("{Down}", up) + "{Enter}";
    }
    return keys;
}

TEST(LeakSession, BrowseViewSearchCopyAndLeaveHoldNothingAtTheEnd) {
    std::string work = testing_support::freshWorkDir("leak_session");
    std::string image = fixtures::makeDemoDisk(work);
    std::string copies = work + "/copies";

    ImageSource source(image, systemStart);
    NtfsVolume volume(&source, nullptr);
    ASSERT_TRUE(volume.isValid());
    std::vector<uint32_t> seen;
    std::string keys = "{Down}{Down}{Enter}" + browseKeys(volume, 5, seen, 0);
    ASSERT_GE(seen.size(), 8u) << "the session walks the demo volume's folders";
    // Every root entry copied to G: (a folder's copy ends on a count that
    // waits for a key), then the volume left.
    std::vector<Item> root = listing(volume, 5);
    for (size_t i = 0; i < root.size(); ++i)
        if (root[i].name != "." && root[i].name != ".." && !root[i].deleted)
            keys += "{Home}" + repeat("{Down}", i) + "{Ctrl+C}{Enter}" + (root[i].folder ? "{Enter}" : "");
    keys += "{Esc}";
    // A search over the whole volume, its result window closed, and the
    // program left from the drive tree.
    keys += "{Ctrl+F}*.TXT{Enter}{Esc}{Esc}";
    testing_support::writeFile(work + "/keys.txt", keys);

    const char* old = std::getenv("ASAN_OPTIONS");
    std::string saved = old ? old : "";
    setenv("ASAN_OPTIONS", "detect_leaks=1:abort_on_error=0", 1);
    setenv("UBSAN_OPTIONS", "print_stacktrace=1:halt_on_error=1", 1);
    auto result = testing_support::runProgram(
        "quarrik", {"--disk", "80h=" + image, "--drive", "G=" + copies, "--keys", "@" + work + "/keys.txt",
                    "--screen", work + "/screen.txt"},
        "", work);
    if (old) setenv("ASAN_OPTIONS", saved.c_str(), 1);
    else unsetenv("ASAN_OPTIONS");
    unsetenv("UBSAN_OPTIONS");

    EXPECT_EQ(result.exitCode, 0) << result.err.substr(0, 4000);
    EXPECT_EQ(result.err.find("LeakSanitizer"), std::string::npos) << result.err.substr(0, 4000);
    EXPECT_EQ(result.err.find("AddressSanitizer"), std::string::npos) << result.err.substr(0, 4000);
    EXPECT_EQ(result.err.find("runtime error"), std::string::npos) << result.err.substr(0, 4000);
    // The copy really ran: the tree is on G:.
    EXPECT_TRUE(std::filesystem::exists(copies + "/WINDOWS/SYSTEM32/CONFIG.NT")) << keys.substr(0, 400);
}

}  // namespace
