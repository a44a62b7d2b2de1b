// Start-up's Unicode.dat: the start folder's table, else the one the
// machine ships, and no table at all rather than a file of the wrong size.
#include <gtest/gtest.h>

#include <filesystem>

#include "fs/name_conversion.h"
#include "pc/dos_files.h"
#include "pc/host_options.h"
#include "pc/shipped_files.h"
#include "run_program.h"
#include "shell/startup.h"

namespace {

// Every byte is '?' except the one at index 0x0416, so converting that single code unit shows
// which table was loaded: 'S', 'P', or neither.
std::string table(char fill) {
    std::string bytes(unicodeTableBytes, '?');
    bytes[0x0416] = fill;
    return bytes;
}

TEST(UnicodeTable, StartUpTakesAWholeTableOrNone) {
    std::string work = testing_support::freshWorkDir("start");
    std::string start = work + "/start", shipped = work + "/shipped";
    std::filesystem::create_directories(start);
    std::filesystem::create_directories(shipped);
    // The wrong sizes are chosen to tell. 0x0417 bytes are just enough to hold index 0x0416, so a
    // short file that was accepted would give 'S' instead of '?'. The pair of 'S' plus one byte
    // and 'P' minus one byte tests both sides of the exact size.
    struct Case {
        const char* what;
        std::string inStart, inShipped;  // "-": no file
        // What code unit 0416h becomes: without a table, "?".
        uint8_t character;
    } cases[] = {
        {"the start folder's", table('S'), table('P'), 'S'},
        {"the machine's, for none", "-", table('P'), 'P'},
        {"the machine's, for a file of 1000 bytes", std::string(1000, 'S'), table('P'), 'P'},
        {"none, for two files of the wrong size", table('S') + "x", table('P').substr(1), '?'},
        {"none, for a file of the wrong size alone", std::string(0x0417, 'S'), "-", '?'},
        {"none, for an empty file alone", "", "-", '?'},
        {"none at all", "-", "-", '?'},
    };
    for (const Case& c : cases) {
        // The folders serve all the turns, so a file left by the turn before would pass for this
        // one's.
        std::filesystem::remove(start + "/Unicode.dat");
        std::filesystem::remove(shipped + "/Unicode.dat");
        if (c.inStart != "-") testing_support::writeFile(start + "/Unicode.dat", c.inStart);
        if (c.inShipped != "-") testing_support::writeFile(shipped + "/Unicode.dat", c.inShipped);
        pc::resetDosFiles();
        pc::setShippedFolder(shipped);
        std::string error;
        ASSERT_TRUE(pc::applyDriveOption(("A=" + start).c_str(), error)) << error;
        openUnicodeTable();
        uint8_t area[nameAreaSize];
        // The code unit 0416h goes in low byte first, and the converted character comes back in
        // the first byte of the same area.
        area[0] = 0x16;
        area[1] = 0x04;
        convertName(area, 1);
        EXPECT_EQ(area[0], c.character) << c.what;
        EXPECT_EQ(unicodeHandle != 0, c.character != '?') << c.what;
        pc::resetDosFiles();
        // The handle is a global that outlives the turn; zeroed here, it can't satisfy the next
        // turn's check.
        unicodeHandle = 0;
    }
    pc::setShippedFolder("");
}

}  // namespace
