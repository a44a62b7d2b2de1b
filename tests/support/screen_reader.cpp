/*
 * Splits a saved screen file into 25 lines of glyphs, 25 of attributes and one for the cursor, and
 * picks cells out of them. The two halves are indexed differently: glyphs vary in bytes and must
 * be walked, while attributes have a fixed width.
 */
#include "screen_reader.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>

#include "run_program.h"

namespace testing_support {

Screen readScreen(const std::string& path) {
    std::istringstream file(readFile(path));
    std::vector<std::string> lines;
    for (std::string line; std::getline(file, line);) lines.push_back(line);
    // The page, then the line that says where the cursor is.
    Screen screen;
    // A wrong count or cursor line marks the test as failed but does not stop it, so readScreen
    // still returns a screen.
    if (lines.size() == 51) {
        int row = 0, column = 0;
        if (std::sscanf(lines[50].c_str(), "cursor %d %d", &row, &column) == 2) {
            screen.cursorRow = row;
            screen.cursorColumn = column;
        } else if (lines[50] != "cursor hidden") {
            ADD_FAILURE() << path << ": no cursor line: " << lines[50];
        }
    } else {
        ADD_FAILURE() << path << " has " << lines.size() << " lines";
    }
    // Drops the cursor line, or pads a short file with empty lines, so that the two slices below
    // stay in bounds.
    lines.resize(50);
    screen.text.assign(lines.begin(), lines.begin() + 25);
    screen.attributes.assign(lines.begin() + 25, lines.end());
    return screen;
}

std::string Screen::cells(int row, int column, int count) const {
    const std::string& line = text[size_t(row)];
    size_t at = 0;
    // Steps over one UTF-8 character: its first byte, then the continuation bytes, which have 10
    // as their top bits. The row must hold at least `column` glyphs.
    auto skipGlyph = [&] {
        ++at;
        while (at < line.size() && (uint8_t(line[at]) & 0xC0) == 0x80) ++at;
    };
    for (int i = 0; i < column; ++i) skipGlyph();
    size_t start = at;
    for (int i = 0; i < count; ++i) skipGlyph();
    return line.substr(start, at - start);
}

std::string Screen::attribute(int row, int column) const {
    // Two digits a cell: column 3 is at characters 6 and 7.
    return attributes[size_t(row)].substr(size_t(column) * 2, 2);
}

std::string Screen::all() const {
    std::string out;
    for (const std::string& line : text) out += line + "\n";
    return out;
}

std::string panelValue(const Screen& s, int row) {
    // Fifteen cells from column 63 end at column 77.
    std::string v = s.cells(row, 63, 15);
    while (!v.empty() && v.back() == ' ') v.pop_back();
    return v;
}

std::string down(int n) {
    std::string keys;
    for (int i = 0; i < n; ++i) keys += "{Down}";
    return keys;
}

}  // namespace testing_support
