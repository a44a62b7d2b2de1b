#include <gtest/gtest.h>

#include <string>

#include "child_process.h"
#include "disk/bios_disk.h"
#include "pc/key_script.h"
#include "pc/video.h"
#include "shell/main_screen.h"
#include "shell/startup.h"

namespace {

TEST(FormatSize, SectorsToKbMbGbTb) {
    constexpr uint64_t gb = 2097152, tb = gb * 1024;
    struct Case { uint64_t sectors; const char* text; };
    const Case cases[] = {
        {0, "       "},
        {1, " 0.5 Kb"},
        {63, "31.5 Kb"},
        {199, "99.5 Kb"},
        {200, "0.09 Mb"},
        {20480, "10.0 Mb"},
        {204800, "0.09 Gb"},
        {8388608, "4.00 Gb"},
        {41943040, "20.0 Gb"},
        {100 * gb - 2048, "99.9 Gb"},
        // From 100 Gb whole gigabytes, truncated like the rest.
        {100 * gb, " 100 Gb"},
        {976773168, " 465 Gb"},  // a disk sold as 500 GB
        {1000 * gb - 2048, " 999 Gb"},
        // From 1000 Gb terabytes: two decimals, one from 10 Tb, none from
        // 100 Tb.
        {1000 * gb, "0.97 Tb"},
        {tb, "1.00 Tb"},
        {3907029168u, "1.81 Tb"},  // sold as 2 TB
        // The most a 32-bit count holds: single precision rounds it to
        // 2^32 before anything is truncated.
        {4294967295u, "2.00 Tb"},
        {10 * tb, "10.0 Tb"},
        {tb * 187 / 10 - gb, "18.6 Tb"},
        {100 * tb - gb, "99.9 Tb"},
        {100 * tb, " 100 Tb"},
        {500 * tb, " 500 Tb"},
    };
    for (const Case& c : cases) {
        String text = formatSize(c.sectors);
        EXPECT_EQ(std::string(text.text(), text.length()), c.text) << c.sectors;
    }
}

TEST(LeavingTheMainScreen, CursorEndsOnRow24) {
    auto child = testing_support::runInChild([] {
        std::vector<pc::ScriptedKey> keys = {{0x011B, false}};
        pc::setKeyScript(keys);
        char name[] = "quarrik";
        char* argv[] = {name, nullptr};
        runQuarrik(1, argv);
        const pc::VideoState& v = pc::videoState();
        std::printf("%d %d", v.cursorRow, v.cursorColumn);
        std::fflush(stdout);
    });
    EXPECT_EQ(child.exitCode, 0);
    EXPECT_EQ(child.out, "24 0");
}

}  // namespace
