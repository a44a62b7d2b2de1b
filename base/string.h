// Dynamic text in the screen's code page: an exact-size heap block that
// every change replaces, and copies that never share.
#pragma once

#include <cstdint>

class String {
public:
    String();
    String(const String& other);
    String(const char* text);
    ~String();

    String& operator=(const String& other) { assign(other); return *this; }
    String& operator=(const char* text) { assign(text); return *this; }

    // Right-aligned in `width` columns (0: as many as needed); a number
    // wider than its field is a row of '#'.
    static String decimal(uint32_t value, uint8_t width);
    // The same for 64-bit values (sector numbers).
    static String decimal64(uint64_t value, uint8_t width);
    // Truncated, never rounded; the decimals are zero-padded.
    static String fixed(long double value, uint8_t integerWidth, uint8_t decimals);
    // "XXXX-XXXX".
    static String hex(uint32_t value);
    // `count` times the character `c`.
    static String repeated(char c, uint16_t count);

    uint16_t length() const { return length_; }
    char* text() const { return text_; }
    char charAt(uint16_t index) const { return index < length_ ? text_[index] : 0; }

    void assign(const String& other);
    void assign(const char* text);
    void append(const String& other);
    void append(const char* text);
    void resize(uint16_t newLength);
    void toUpper();
    bool equals(const String& other) const;
    uint16_t find(char c) const;
    void dropFirst(uint16_t count);
    void mid(uint16_t start, uint16_t count);
    void trimLeft();
    void trimRight();
    void trim();

private:
    // Replaces the block by one of `newLength` + 1 bytes holding `bytes`.
    void replace(const char* bytes, uint16_t newLength);
    // Adds `count` bytes, which may lie inside this String's own block.
    void appendBytes(const char* bytes, uint16_t count);

    uint16_t length_;
    char* text_;
};

// `text` with `removed` characters at `at` replaced by `insert`.
String spliced(const String& text, uint16_t at, uint16_t removed, const String& insert);
