/*
 * Checks how the text of a key script becomes BIOS key codes, with the scan code in the high byte
 * and the character in the low one. Most tests go through codesOf, which wants a script that
 * parses; the tests of the busy mark and of refused scripts call parseKeyScript themselves, to see
 * the flag or the message. altKeyCode is tried directly, one character at a time.
 */
#include <gtest/gtest.h>

#include "pc/key_script.h"

namespace {

// The codes of a script that must parse, in typing order. The check is an EXPECT because a
// function that returns a value cannot use ASSERT, so after a failed parse the caller still
// compares whatever keys were filled in.
std::vector<uint16_t> codesOf(const std::string& script) {
    std::vector<pc::ScriptedKey> keys;
    std::string error;
    EXPECT_TRUE(pc::parseKeyScript(script, keys, error)) << script << ": " << error;
    std::vector<uint16_t> codes;
    for (const auto& key : keys) codes.push_back(key.code);
    return codes;
}

}  // namespace

TEST(KeyScript, NamesGiveRealBiosCodes) {
    struct Case { const char* script; uint16_t code; };
    // {Ctrl+A} is the scan code of the A key, 1Eh, with the control character 01h; {Del} has no
    // character, so its low byte is 0. The last row shows that names ignore case.
    const Case cases[] = {
        {"{Enter}", 0x1C0D},     {"{Esc}", 0x011B},       {"{Tab}", 0x0F09},
        {"{Shift+Tab}", 0x0F00}, {"{Backspace}", 0x0E08}, {"{Del}", 0x5300},
        {"{Up}", 0x4800},        {"{Down}", 0x5000},      {"{Left}", 0x4B00},
        {"{Right}", 0x4D00},     {"{Home}", 0x4700},      {"{End}", 0x4F00},
        {"{PgUp}", 0x4900},      {"{PgDn}", 0x5100},      {"{Ctrl+PgUp}", 0x8400},
        {"{Ctrl+PgDn}", 0x7600}, {"{F1}", 0x3B00},        {"{Ctrl+A}", 0x1E01},
        {"{Ctrl+C}", 0x2E03},    {"{Ctrl+F}", 0x2106},    {"{Ctrl+G}", 0x2207},
        {"{Ctrl+U}", 0x1615},    {"{Ctrl+Z}", 0x2C1A},    {"{enter}", 0x1C0D},
    };
    // Comparing with a list of one also catches a name that gives two keys, or none.
    for (const Case& c : cases) EXPECT_EQ(codesOf(c.script), std::vector<uint16_t>{c.code}) << c.script;
}

TEST(KeyScript, AltKeysGiveTheirScanCodeAlone) {
    struct Case { const char* script; uint16_t code; };
    // Alt+Space is the exception: it keeps its character, 20h, in the low byte.
    const Case cases[] = {
        {"{Alt+X}", 0x2D00}, {"{alt+x}", 0x2D00}, {"{Alt+1}", 0x7800},
        {"{Alt+=}", 0x8300}, {"{Alt+Space}", 0x3920},
    };
    for (const Case& c : cases) EXPECT_EQ(codesOf(c.script), std::vector<uint16_t>{c.code}) << c.script;
    // Esc and a letter stay two keys.
    EXPECT_EQ(codesOf("{Esc}x"), (std::vector<uint16_t>{0x011B, 0x2D78}));
}

TEST(KeyScript, AltCodeOfEveryCharactersKey) {
    // Shifted or not, the key's Alt code; 0 where function 00h reports
    // nothing.
    struct Case { char character; uint16_t code; };
    // The digit row counts up from 78h: '1' is 78h, '5' is 78h + 4 = 7Ch, and '0', the tenth key,
    // is 78h + 9 = 81h.
    const Case cases[] = {
        {'x', 0x2D00}, {'X', 0x2D00}, {'q', 0x1000}, {'p', 0x1900}, {'a', 0x1E00}, {'l', 0x2600},
        {'z', 0x2C00}, {'m', 0x3200}, {'1', 0x7800}, {'!', 0x7800}, {'5', 0x7C00}, {'0', 0x8100},
        {')', 0x8100}, {'-', 0x8200}, {'_', 0x8200}, {'=', 0x8300}, {'+', 0x8300}, {' ', 0x3920},
        {'[', 0},      {'}', 0},      {';', 0},      {'\'', 0},     {'`', 0},      {'\\', 0},
        {',', 0},      {'.', 0},      {'/', 0},      {'?', 0},      {'\t', 0},     {'\x1B', 0},
    };
    for (const Case& c : cases) EXPECT_EQ(pc::altKeyCode(uint8_t(c.character)), c.code) << c.character;
}

TEST(KeyScript, PlainCharactersCarryTheirScanCodes) {
    // In the script "{{" types one '{', and a '}' outside a name types itself, so the last three
    // characters give two keys, 1A7Bh and 1B7Dh.
    EXPECT_EQ(codesOf("aZ1 .*{{}"),
              (std::vector<uint16_t>{0x1E61, 0x2C5A, 0x0231, 0x3920, 0x342E, 0x092A, 0x1A7B, 0x1B7D}));
    // A character of the code page's upper half, typed as Alt+number.
    EXPECT_EQ(codesOf("\xC3\xA9"), std::vector<uint16_t>{0x0082});
    // Line breaks only lay a script out.
    EXPECT_EQ(codesOf("y\n{Enter}\r\n"), (std::vector<uint16_t>{0x1579, 0x1C0D}));
    EXPECT_TRUE(codesOf("").empty());
}

TEST(KeyScript, BangMarksKeysTypedWhileBusy) {
    std::vector<pc::ScriptedKey> keys;
    std::string error;
    // The '!' marks just the key in its own braces and leaves the code alone: the same {Esc}
    // without it, right after, is not busy.
    ASSERT_TRUE(pc::parseKeyScript("a{!Esc}{Esc}", keys, error));
    ASSERT_EQ(keys.size(), 3u);
    EXPECT_FALSE(keys[0].busy);
    EXPECT_TRUE(keys[1].busy);
    EXPECT_EQ(keys[1].code, 0x011B);
    EXPECT_FALSE(keys[2].busy);
}

TEST(KeyScript, RefusesWhatNoKeyTypes) {
    struct Case { const char* script; const char* message; };
    const Case cases[] = {
        {"ab{Escape}", "unknown key {Escape}"},
        {"{Ctrl+1}", "unknown key {Ctrl+1}"},
        {"{Alt+[}", "unknown key {Alt+[}"},  // only the enhanced keyboard's function reports it
        {"{Alt+Enter}", "unknown key {Alt+Enter}"},
        {"{Alt+}", "unknown key {Alt+}"},
        {"{!}", "unknown key {!}"},
        {"{}", "unknown key {}"},
        {"{Enter", "without"},
        {"a\x01", "no key types"},
        {"\xE2\x82\xAC", "no key types"},  // the euro sign is not in code page 437
        {"\xFF", "no key types"},
    };
    // Keys and message start empty for each script, so a message left from the case before cannot
    // satisfy the search.
    for (const Case& c : cases) {
        std::vector<pc::ScriptedKey> keys;
        std::string error;
        EXPECT_FALSE(pc::parseKeyScript(c.script, keys, error)) << c.script;
        EXPECT_NE(error.find(c.message), std::string::npos) << c.script << ": " << error;
    }
}
