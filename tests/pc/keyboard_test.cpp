/*
 * Checks interrupt 16h when a key script does the typing: function 00h takes the next key,
 * function 01h looks at it without taking it. The script is kept by the machine and used up call
 * by call, so each expectation depends on the calls before it.
 */
#include <gtest/gtest.h>

#include "pc/key_script.h"
#include "pc/machine.h"

namespace {

// The function number is the high byte of ax. The key comes back in ax, and after a poll the zero
// flag is set when no key is ready.
pc::Regs keyboard(uint16_t ax) {
    pc::Regs regs;
    regs.ax = ax;
    pc::interrupt(0x16, regs);
    return regs;
}

void useScript(const std::string& script) {
    std::vector<pc::ScriptedKey> keys;
    std::string error;
    ASSERT_TRUE(pc::parseKeyScript(script, keys, error)) << error;
    pc::setKeyScript(keys);
}

}  // namespace

TEST(BiosKeyboard, WaitingTakesScriptedKeysInOrder) {
    useScript("q{Enter}{!Esc}");
    EXPECT_EQ(keyboard(0x0000).ax, 0x1071);
    EXPECT_EQ(keyboard(0x0000).ax, 0x1C0D);
    EXPECT_EQ(keyboard(0x0000).ax, 0x011B);  // a busy key is a key like any other
}

TEST(BiosKeyboard, AltKeysComeWithoutACharacter) {
    useScript("{Alt+X}{Esc}x{!Alt+1}");
    EXPECT_EQ(keyboard(0x0000).ax, 0x2D00);
    EXPECT_EQ(keyboard(0x0000).ax, 0x011B);
    EXPECT_EQ(keyboard(0x0000).ax, 0x2D78);
    pc::Regs poll = keyboard(0x0100);
    EXPECT_FALSE(poll.zero);
    EXPECT_EQ(poll.ax, 0x7800);
    EXPECT_EQ(keyboard(0x0000).ax, 0x7800);
}

TEST(BiosKeyboard, PollingSeesOnlyKeysTypedWhileBusy) {
    useScript("a{!Esc}");
    pc::Regs poll = keyboard(0x0100);
    EXPECT_TRUE(poll.zero);  // "a" waits until the program waits
    // Taking "a" brings the busy Esc to the front, where the next poll can see it.
    EXPECT_EQ(keyboard(0x0000).ax, 0x1E61);
    poll = keyboard(0x0100);
    EXPECT_FALSE(poll.zero);
    EXPECT_EQ(poll.ax, 0x011B);
    EXPECT_FALSE(keyboard(0x0100).zero);  // still in the buffer
    EXPECT_EQ(keyboard(0x0000).ax, 0x011B);
    EXPECT_TRUE(keyboard(0x0100).zero);
}

TEST(BiosKeyboardDeathTest, RunEndsWithStatusThreeWhenTheScriptIsUsedUp) {
    // In this style the child process runs the test again from its start, so it sets its own
    // script before the statement that ends it.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    useScript("x");
    EXPECT_EXIT(
        {
            keyboard(0x0000);
            keyboard(0x0100);  // polling an empty script is no end
            keyboard(0x0000);
        },
        ::testing::ExitedWithCode(3), "key script is used up");
}
