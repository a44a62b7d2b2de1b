#include "base/string.h"

#include "base/memory.h"

namespace {

char* newBlock(uint16_t length) {
    char* block = newArray<char>(size_t(length) + 1);
    checkAlloc(block);
    return block;
}

}  // namespace

String::String() : length_(0), text_(newBlock(0)) { text_[0] = 0; }

// The NUL is set apart from the copy: at 65,535 characters the count with
// it no longer fits 16 bits.
String::String(const String& other) : length_(other.length_), text_(newBlock(other.length_)) {
    copyBytes(text_, other.text_, length_);
    text_[length_] = 0;
}

// A text longer than a String can hold keeps its first 65,535 characters.
String::String(const char* text) : length_(textLength(text)), text_(newBlock(length_)) {
    copyBytes(text_, text, length_);
    text_[length_] = 0;
}

String::~String() { deleteArray(text_); }

void String::replace(const char* bytes, uint16_t newLength) {
    char* block = newBlock(newLength);
    copyBytes(block, bytes, newLength);
    block[newLength] = 0;
    deleteArray(text_);
    text_ = block;
    length_ = newLength;
}

void String::assign(const String& other) {
    if (&other == this) return;
    replace(other.text_, other.length_);
}

void String::assign(const char* text) {
    // The text may lie inside this String's own block.
    String copy(text);
    replace(copy.text_, copy.length_);
}

void String::append(const String& other) {
    if (other.length_ == 0) return;
    appendBytes(other.text_, other.length_);
}

void String::append(const char* text) {
    if (!text[0]) return;
    appendBytes(text, textLength(text));
}

void String::appendBytes(const char* bytes, uint16_t count) {
    // What would take the String past 65,535 characters is left off, so
    // that the new length cannot wrap to a block smaller than the copy.
    uint16_t room = uint16_t(0xFFFF - length_);
    uint16_t taken = count < room ? count : room;
    uint16_t newLength = uint16_t(length_ + taken);
    // Both copies are made before the old block goes: `bytes` may be in it.
    char* block = newBlock(newLength);
    copyBytes(block, text_, length_);
    copyBytes(block + length_, bytes, taken);
    block[newLength] = 0;
    deleteArray(text_);
    text_ = block;
    length_ = newLength;
}

void String::resize(uint16_t newLength) {
    char* block = newBlock(newLength);
    uint16_t keep = length_ < newLength ? length_ : newLength;
    copyBytes(block, text_, keep);
    fillBytes(block + keep, ' ', uint16_t(newLength - keep));
    block[newLength] = 0;
    deleteArray(text_);
    text_ = block;
    length_ = newLength;
}

void String::toUpper() {
    for (uint16_t i = 0; i < length_; ++i) {
        if (text_[i] >= 'a' && text_[i] <= 'z') text_[i] = char(text_[i] - 'a' + 'A');
    }
}

bool String::equals(const String& other) const {
    return length_ == other.length_ && compareBytes(text_, other.text_, length_) == 0;
}

uint16_t String::find(char c) const {
    for (uint16_t i = 0; i < length_; ++i) {
        if (text_[i] == c) return uint16_t(i + 1);
    }
    return 0;
}

void String::dropFirst(uint16_t count) {
    if (count >= length_) {
        replace("", 0);
        return;
    }
    // Straight from the old block: callers may have written a zero byte
    // into the text, so it is no string to copy by its end.
    replace(text_ + count, uint16_t(length_ - count));
}

void String::mid(uint16_t start, uint16_t count) {
    dropFirst(start);
    if (count < length_) resize(count);
}

void String::trimLeft() {
    if (!find(' ')) return;
    uint16_t spaces = 0;
    while (spaces < length_ && text_[spaces] == ' ') ++spaces;
    dropFirst(spaces);
}

void String::trimRight() {
    if (!find(' ')) return;
    uint16_t keep = length_;
    while (keep > 0 && text_[keep - 1] == ' ') --keep;
    if (keep < length_) resize(keep);
}

void String::trim() {
    trimLeft();
    trimRight();
}

String String::decimal(uint32_t value, uint8_t width) { return decimal64(value, width); }

String String::decimal64(uint64_t value, uint8_t width) {
    uint16_t n = width;
    if (n == 0) {
        for (uint64_t v = value; v > 0; v /= 10) ++n;
    }
    if (n == 0) n = 1;
    String result;
    result.resize(n);
    if (value == 0) {
        result.text_[n - 1] = '0';
        return result;
    }
    uint64_t remaining = value;
    for (uint16_t i = n; i > 0; --i) {
        result.text_[i - 1] = remaining > 0 ? char('0' + remaining % 10) : ' ';
        remaining /= 10;
    }
    if (remaining != 0) fillBytes(result.text_, '#', n);
    return result;
}

String String::fixed(long double value, uint8_t integerWidth, uint8_t decimals) {
    // The FPU's conversion has no 32-bit answer past 2^32; sizes never get there.
    uint32_t whole = value >= 4294967295.0L ? 0xFFFFFFFFu : uint32_t(value);
    String result = decimal(whole, integerWidth);
    result.append(".");
    uint16_t point = result.length_;
    long double fraction = value - (long double)whole;
    for (uint8_t i = 0; i < decimals; ++i) fraction *= 10.0f;
    result.append(decimal(uint32_t(fraction), decimals));
    for (uint16_t i = point; i < result.length_; ++i) {
        if (result.text_[i] == ' ') result.text_[i] = '0';
    }
    return result;
}

String String::hex(uint32_t value) {
    static const char digits[] = "0123456789ABCDEF";
    char text[10];
    uint32_t divisor = 0x10000000;
    int out = 0;
    for (int step = 1; step <= 9; ++step) {
        if (step == 5) {
            text[out++] = '-';
            continue;
        }
        text[out++] = digits[value / divisor];
        value %= divisor;
        divisor /= 16;
    }
    text[out] = 0;
    return String(text);
}

String spliced(const String& text, uint16_t at, uint16_t removed, const String& insert) {
    String head(text);
    head.mid(0, at);
    String tail(text);
    tail.dropFirst(uint16_t(at + removed));
    head.append(insert);
    head.append(tail);
    return head;
}

String String::repeated(char c, uint16_t count) {
    String text;
    text.resize(count);
    fillBytes(text.text(), uint8_t(c), count);
    return text;
}
