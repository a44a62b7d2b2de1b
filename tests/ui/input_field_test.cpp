/*
 * Drives the two modal input boxes with scripted keys and checks the value they return and the
 * page they draw. The helpers install a KeyFeeder before opening the box, because the box reads
 * its keys through the interrupt the feeder hooks, and the hook is put back when the helper
 * returns. A box that closes too early leaves keys behind; one that wants more gets a failure and
 * Esc from the feeder.
 */
#include <gtest/gtest.h>

#include "key_feeder.h"
#include "screen_access.h"
#include "ui/input_field.h"

namespace {

uint32_t typeNumber(const char* script, uint32_t initial) {
    KeyFeeder keys(script);
    uint32_t value = inputNumber("Go To Sector", "Sector:", 0x7F, 0x0F, 0xF0, initial, 0);
    // Leftover keys mean the box accepted an Enter it had to refuse, which the returned value
    // alone might not show.
    EXPECT_EQ(keys.keysLeft(), 0u) << script;
    return value;
}

std::string typeName(const char* script, const char* initial) {
    KeyFeeder keys(script);
    String name = inputFileName("Destination", "File name:", 0x7F, 0x0F, 0xF0, initial, 0);
    EXPECT_EQ(keys.keysLeft(), 0u) << script;
    return name.text();
}

}  // namespace

TEST(InputNumber, EditsByTheLineEditorRules) {
    struct Case { const char* keys; uint32_t initial; uint32_t result; };
    // The cursor starts on the first digit and typing inserts before it. With 123, End and Left
    // put the cursor on the 3, Backspace removes the 2 and 13 remains.
    const Case cases[] = {
        {"5{Enter}", 0, 50},                     // typed before the 0
        {"{Backspace}{Enter}", 7, 7},            // nothing left of the start
        {"{Del}{Enter}3{Enter}", 0, 3},          // Enter on an empty field is ignored
        {"{End}12{Enter}", 9, 912},
        {"{Right}{Right}4{Enter}", 12, 124},
        {"{End}{Left}{Backspace}{Enter}", 123, 13},
        {"{Home}{Del}{Enter}", 456, 56},
        {"x-{Up}{F1}1{Enter}", 0, 10},           // not digits: ignored
        {"{End}{Backspace}1234567890{Enter}", 0, 1234567890},
        {"{End}{Backspace}12345678901{Enter}", 0, 1234567891},  // the eleventh replaces the tenth
        {"{Del}4294967295{Enter}", 0, 4294967295u},
        {"{Del}4294967296{Enter}", 0, 4294967295u},  // too large: the largest, not 0
        {"{Del}9999999999{Enter}", 0, 4294967295u},
        {"77{Esc}", 5, 5},                       // Esc gives back the initial value
    };
    for (const Case& c : cases) EXPECT_EQ(typeNumber(c.keys, c.initial), c.result) << c.keys;
}

TEST(InputNumber, ShowsTheFieldWithTheCursorOnItsFirstCell) {
    fillPattern();
    Page before = currentPage();
    KeyFeeder keys("5{Esc}");
    inputNumber("Go To Sector", "Sector number:", 0x7F, 0x0F, 0xF0, 0, 0);
    EXPECT_EQ(currentPage(), before);
    // A prompt of 14: x = 31 - 7, 32 columns; the field at column p + 5.
    const Page& first = keys.pagesAtWait().at(0);
    // With x = 24 and 32 columns the right corner is at 24 + 32 - 1 = 55, and the field starts at
    // 24 + 14 + 5 = 43.
    EXPECT_EQ(charAt(first, 8, 24), 0xC9);
    EXPECT_EQ(charAt(first, 8, 55), 0xBB);
    EXPECT_EQ(charAt(first, 12, 24), 0xC8);
    EXPECT_EQ(textAt(first, 10, 27, 14), "Sector number:");
    EXPECT_EQ(textAt(first, 10, 43, 10), "0" + std::string(9, ' '));
    EXPECT_EQ(attrAt(first, 10, 43), 0xF0);
    for (int column = 44; column < 53; ++column) EXPECT_EQ(attrAt(first, 10, column), 0x0F);
    // The page at the second wait shows the effect of the 5: it went in before the 0, and the
    // cursor colour moved on to column 44 with the 0.
    const Page& second = keys.pagesAtWait().at(1);
    EXPECT_EQ(textAt(second, 10, 43, 3), "50 ");
    EXPECT_EQ(attrAt(second, 10, 43), 0x0F);
    EXPECT_EQ(attrAt(second, 10, 44), 0xF0);
}

TEST(InputFileName, TakesOnlyDosNames) {
    struct Case { const char* keys; const char* result; };
    // Enter on a name that does not fit 8.3 keeps the box open, so those scripts need Esc to end,
    // and Esc then gives an empty result. Characters a DOS name cannot hold, such as the space and
    // the * here, are dropped as they are typed.
    const Case cases[] = {
        {"README{Enter}", "README"},
        {"README.TXT{Enter}", "README.TXT"},
        {"A.B{Enter}", "A.B"},
        {".TXT{Enter}", ".TXT"},
        {"NAME.{Enter}", "NAME."},
        {"ReadMe.txt{Enter}", "ReadMe.txt"},
        {"TOOLONGNAME{Enter}{Esc}", ""},
        {"NAME.TEXT{Enter}{Esc}", ""},
        {"A.B.C{Enter}{Esc}", ""},
        {"{Enter}{Esc}", ""},
        {"A B*C{Enter}", "ABC"},
        {"KEEP{Esc}", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(typeName(c.keys, ""), c.result) << c.keys;
}

TEST(InputFileName, EditsTheInitialText) {
    struct Case { const char* keys; const char* initial; const char* result; };
    // The field holds 12 characters, 8 + 1 + 3, so Z typed at the end of ABCDEFGH.TXT takes the
    // place of the last T. Right stops after the last character, which is why four of them on ABC
    // still append the D.
    const Case cases[] = {
        {"{Enter}", "OLD.DAT", "OLD.DAT"},
        {"{End}{Left}{Backspace}X{Enter}", "ABC", "AXC"},
        {"{Right}{Right}{Right}{Right}D{Enter}", "ABC", "ABCD"},
        {"{End}{Del}{Enter}", "ABC", "ABC"},
        {"{End}Z{Enter}", "ABCDEFGH.TXT", "ABCDEFGH.TXZ"},  // a full field: the last one is replaced
    };
    for (const Case& c : cases) EXPECT_EQ(typeName(c.keys, c.initial), c.result) << c.keys;
}

TEST(IsDosFileName, EightDotThree) {
    struct Case { const char* name; bool valid; };
    // Either side of the dot may be empty, even both at once, but the empty string is refused.
    const Case cases[] = {
        {"README", true},   {"12345678", true}, {"123456789", false}, {"README.TXT", true},
        {"12345678.123", true}, {"123456789.1", false}, {".TXT", true}, {"NAME.", true},
        {"A.B.C", false},   {"NAME.TEXT", false}, {"", false}, {".", true},
    };
    for (const Case& c : cases) EXPECT_EQ(isDosFileName(c.name), c.valid) << c.name;
}
