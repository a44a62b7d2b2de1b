// The text page a run left in its --screen file.
#pragma once

#include <string>
#include <vector>

namespace testing_support {

struct Screen {
    std::vector<std::string> text;        // 25 lines of glyphs, UTF-8
    std::vector<std::string> attributes;  // 25 lines of hex, two digits a cell
    // Where the cursor shows, row and column from 0; -1, -1 when it is
    // hidden (or the file says nothing of it).
    int cursorRow = -1, cursorColumn = -1;

    // `count` cells of row `row` from `column`, each cell one glyph.
    std::string cells(int row, int column, int count) const;
    // The two hex digits of a cell's attribute.
    std::string attribute(int row, int column) const;
    // The whole screen as text, rows joined by "\n".
    std::string all() const;
};

// Whether `text` stands anywhere on the screen.
inline bool shows(const Screen& s, const std::string& text) { return s.all().find(text) != std::string::npos; }

Screen readScreen(const std::string& path);

// The value the main screen's information panel shows on window row
// `row` (from window column 36, screen column 63), without trailing blanks.
std::string panelValue(const Screen& s, int row);
// `n` presses of Down, as a key script.
std::string down(int n);

}  // namespace testing_support
