#include <gtest/gtest.h>

#include <string>

#include "child_process.h"
#include "disk/bios_disk.h"
#include "pc/key_script.h"
#include "pc/video.h"
#include "shell/main_screen.h"
#include "shell/startup.h"

namespace {

TEST(FormatSize, SectorsToKbMbGb) {
    struct Case { uint32_t sectors; const char* text; };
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
        {209715200, "##.0 Gb"},
        {4294967295u, "##.0 Gb"},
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
