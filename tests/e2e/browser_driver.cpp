/*
 * Runs the program on a disk image with a scripted set of keys and turns the screen it leaves into
 * strings and numbers a test can compare. Each run is a new process in its own work directory, so
 * tests build a state by spelling out the keys that lead to it. The screen readers cut fixed cell
 * positions out of a Screen and so depend on the window layout. The expected values come either
 * from the Sleuth Kit tools or, in coreRows, from the NTFS core called directly without the user
 * interface.
 */
#include "browser_driver.h"

#include <gtest/gtest.h>

#include <sstream>

#include "disk/bios_disk.h"
#include "fs/image_source.h"
#include "fs/ntfs_volume.h"
#include "pc/code_page_437.h"

#include "fixtures/tool_runner.h"
#include "run_program.h"

namespace browser_e2e {

using testing_support::Screen;

const char openC[] = "{Down}{Down}{Enter}";

Screen run(const std::string& image, const std::string& keys) {
    std::string dir = testing_support::freshWorkDir("browser");
    // Long scripts go in a file: a command line holds only so much.
    std::string script = keys;
    // The limit counts characters of the script, not keys: 50,000 times "{!Up}" is 250,000
    // characters and goes through the file.
    if (keys.size() > 2000) {
        testing_support::writeFile(dir + "/keys.txt", keys);
        script = "@" + dir + "/keys.txt";
    }
    auto result = testing_support::runProgram(
        "quarrik", {"--disk", "80h=" + image, "--keys", script, "--screen", dir + "/screen.txt"}, "", dir);
    // EXPECT lets the screen still be read after a wrong exit code. The message holds 200
    // characters of the script at most, so a huge one does not flood the log.
    EXPECT_EQ(result.exitCode, 3) << keys.substr(0, 200) << "\n" << result.err;
    return testing_support::readScreen(dir + "/screen.txt");
}

std::string repeat(const std::string& key, int times) {
    std::string keys;
    for (int i = 0; i < times; ++i) keys += key;
    return keys;
}

// Ten deletes are enough for the widest uint32_t, 4294967295.
std::string goToSector(uint32_t n) { return "{Ctrl+G}" + repeat("{Del}", 10) + std::to_string(n) + "{Enter}"; }

unsigned recordOf(const std::string& image, const std::string& path) {
    std::string out =
        fixtures::runToolChecked({"ifind", "-o", std::to_string(volumeStart), "-n", path, image});
    // stoul stops at the first character after the digits, and throws if the tool printed no
    // number.
    return unsigned(std::stoul(out));
}

std::string icatOf(const std::string& image, unsigned record) {
    return fixtures::runToolChecked({"icat", "-o", std::to_string(volumeStart), image, std::to_string(record)});
}

std::vector<uint64_t> dataSectorsOf(const std::string& image, unsigned record) {
    std::string out =
        fixtures::runToolChecked({"istat", "-o", std::to_string(volumeStart), image, std::to_string(record)});
    size_t at = out.find("Type: $DATA");
    std::vector<uint64_t> sectors;
    if (at == std::string::npos) return sectors;
    std::istringstream lines(out.substr(out.find('\n', at) + 1));
    std::string line;
    // Sector numbers run until the next attribute's "Type:" line; a listing without numbers gives
    // an empty vector, as a missing $DATA does.
    while (std::getline(lines, line) && line.rfind("Type:", 0) != 0) {
        std::istringstream numbers(line);
        uint64_t n;
        while (numbers >> n) sectors.push_back(n);
    }
    return sectors;
}

std::vector<std::string> listRows(const Screen& s) {
    std::vector<std::string> rows;
    for (int i = 0; i < 18; ++i) rows.push_back(s.cells(4 + i, 27, 52));
    return rows;
}

int selectedRow(const Screen& s) {
    // Column 28 is the first cell inside the window's left border, which is at 27.
    for (int i = 0; i < 18; ++i)
        if (s.attribute(4 + i, 28) == "F1") return i;
    return -1;
}

std::string browserPath(const Screen& s) {
    std::string path = s.cells(1, 29, 36);
    while (!path.empty() && path.back() == ' ') path.pop_back();
    return path;
}

std::string pageIndicator(const Screen& s) { return s.cells(1, 67, 11); }

std::vector<HexRow> hexRows(const Screen& s) {
    std::vector<HexRow> rows;
    for (int r = 3; r <= 21; ++r) {
        std::string address = s.cells(r, 1, 9);
        // Only rows with an address like 0000-0000 are hex rows; blank and text rows are passed
        // over.
        if (address.size() != 9 || address[4] != '-') continue;
        HexRow row;
        // Without its dash, "0001-0200" reads as 0x00010200, which is 66048.
        row.offset = uint32_t(std::stoul(address.substr(0, 4) + address.substr(5), nullptr, 16));
        for (int k = 0; k < 16; ++k) {
            // Each byte takes three columns, from 13 up to 58 for the last; the first blank cell
            // ends a short row.
            std::string cell = s.cells(r, 13 + 3 * k, 2);
            if (cell == "  ") break;
            row.bytes += char(std::stoul(cell, nullptr, 16));
            row.characters += s.cells(r, 63 + k, 1);
        }
        rows.push_back(row);
    }
    return rows;
}

std::string viewerHeader(const Screen& s) {
    std::string header = s.cells(1, 1, 78);
    while (!header.empty() && header.back() == ' ') header.pop_back();
    return header;
}

std::vector<std::string> paneLines(const Screen& s) {
    std::vector<std::string> lines;
    for (int r = 3; r <= 21; ++r) {
        std::string line = s.cells(r, 1, 78);
        while (!line.empty() && line.back() == ' ') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

namespace {

std::string utf8(const String& text) {
    std::string out;
    for (uint16_t i = 0; i < text.length(); ++i) out += pc::cp437Glyph(uint8_t(text.charAt(i)));
    return out;
}

}  // namespace

std::vector<std::string> coreRows(const std::string& image, uint32_t folder, bool dosView, bool deleted,
                                  uint16_t page, uint64_t start) {
    fs_testing::FileSource source(image, start * 512);
    NtfsVolume volume(&source, nullptr);
    std::vector<std::string> rows;
    // An unreadable volume gives no rows, so callers should check that the list is not empty.
    if (!volume.isValid()) return rows;
    if (deleted) volume.listDeletedFolder(folder, page);
    else volume.listFolder(folder, page);
    // Sorting has to come before formatting, since rows are taken by index.
    volume.sortItems();
    for (uint16_t i = 0; i < volume.itemCountValue(); ++i) rows.push_back(utf8(volume.formatRow(i, dosView)));
    return rows;
}

}  // namespace browser_e2e
