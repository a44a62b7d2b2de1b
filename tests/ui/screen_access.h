// Reading and preparing the text page in tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "pc/video.h"

using Page = std::vector<uint8_t>;

inline Page currentPage() {
    const uint8_t* page = pc::textPage();
    return Page(page, page + pc::textPageBytes);
}

// Every cell different, the 96 bytes after the screen included, so that a
// restore that misses anything shows.
inline void fillPattern() {
    uint8_t* page = pc::textPage();
    for (uint32_t i = 0; i < pc::textPageBytes; ++i) page[i] = uint8_t(i * 7 + i / 256);
}

inline uint8_t charAt(const Page& page, int row, int column) {
    return page[size_t(row * 80 + column) * 2];
}
inline uint8_t attrAt(const Page& page, int row, int column) {
    return page[size_t(row * 80 + column) * 2 + 1];
}
inline std::string textAt(const Page& page, int row, int column, int count) {
    std::string text;
    for (int i = 0; i < count; ++i) text += char(charAt(page, row, column + i));
    return text;
}
inline uint8_t charAt(int row, int column) { return charAt(currentPage(), row, column); }
inline uint8_t attrAt(int row, int column) { return attrAt(currentPage(), row, column); }
inline std::string textAt(int row, int column, int count) {
    return textAt(currentPage(), row, column, count);
}
