/*
 * Checks the key-reading functions against scripted keys: the codes they return, when F1 reaches
 * the help hook, and which keys end a yes/no question. The help hook is a global, so the test that
 * sets it also clears it at the end.
 */
#include <gtest/gtest.h>

#include "key_feeder.h"
#include "ui/keyboard.h"

namespace {

std::vector<uint16_t> hookCalls;
void recordHelp(uint16_t topic) { hookCalls.push_back(topic); }

}  // namespace

TEST(ReadKey, GivesTheCharacterOrElseTheWholeCode) {
    struct Case { const char* key; uint16_t code; };
    // A key that has a character gives the character alone; one without gives the full word with
    // the scan code in the high byte, as in 0x4800 for Up.
    const Case cases[] = {
        {"a", 0x61}, {"{Up}", 0x4800}, {"{Enter}", 13}, {"{Esc}", 27}, {"{Ctrl+F}", 6},
        {"{Backspace}", 8}, {"{Tab}", 9}, {"{Shift+Tab}", 0x0F00}, {"{Del}", 0x5300},
        {"{Ctrl+PgUp}", 0x8400}, {"{Ctrl+PgDn}", 0x7600},
    };
    for (const Case& c : cases) {
        KeyFeeder keys(c.key);
        EXPECT_EQ(readKey(0), c.code) << c.key;
    }
}

TEST(ReadKey, F1CallsTheHelpHookOnlyForATopic) {
    KeyFeeder keys("{F1}{F1}{F1}");
    hookCalls.clear();
    helpHook = nullptr;
    EXPECT_EQ(readKey(2), 0x3B00);  // no hook installed yet
    helpHook = recordHelp;
    EXPECT_EQ(readKey(0), 0x3B00);
    EXPECT_TRUE(hookCalls.empty());
    EXPECT_EQ(readKey(2), 0x3B00);
    EXPECT_EQ(hookCalls, std::vector<uint16_t>{2});
    helpHook = nullptr;
}

TEST(ReadYesNoKey, AnswersYNAndEscAndIgnoresTheRest) {
    struct Case { const char* keys; uint8_t answer; size_t left; };
    // The last case stops at Esc, answer 0, and must leave the y unread.
    const Case cases[] = {
        {"{Enter}xy", 2, 0}, {"Y", 2, 0}, {"N", 1, 0}, {"n", 1, 0}, {"q{Esc}y", 0, 1},
    };
    for (const Case& c : cases) {
        KeyFeeder keys(c.keys);
        EXPECT_EQ(readYesNoKey(0), c.answer) << c.keys;
        EXPECT_EQ(keys.keysLeft(), c.left) << c.keys;
    }
}

TEST(KeyPressed, SeesAWaitingKeyAndLeavesItInTheBuffer) {
    // The feeder reports a key to a poll only if it is marked with !, so Esc becomes visible once
    // x has been read.
    KeyFeeder keys("x{!Esc}");
    EXPECT_EQ(keyPressed(), 0);  // x is typed only when the program waits
    EXPECT_EQ(readKey(0), 'x');
    EXPECT_EQ(keyPressed(), 1);
    EXPECT_EQ(keyPressed(), 1);
    EXPECT_EQ(readKey(0), 27);
    EXPECT_EQ(keyPressed(), 0);
}
