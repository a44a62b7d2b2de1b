// Little-endian loads from bytes read off a disk, through a view that knows
// its own length. has() cannot overflow, so a damaged length cannot turn a
// check into a pass; the loads assume the caller has asked has() first.
#pragma once

#include <bit>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

class ByteView {
public:
    ByteView() = default;
    explicit ByteView(std::span<const uint8_t> bytes) : bytes_(bytes) {}
    ByteView(const uint8_t* start, size_t length) : bytes_(start, length) {}

    size_t size() const { return bytes_.size(); }
    const uint8_t* data() const { return bytes_.data(); }
    std::span<const uint8_t> span() const { return bytes_; }

    bool has(size_t offset, size_t length) const { return offset <= bytes_.size() && length <= bytes_.size() - offset; }

    uint8_t u8(size_t offset) const {
        assert(has(offset, 1));
        return bytes_[offset];
    }
    uint16_t le16(size_t offset) const {
        assert(has(offset, 2));
        return load<uint16_t>(offset);
    }
    uint32_t le32(size_t offset) const {
        assert(has(offset, 4));
        return load<uint32_t>(offset);
    }
    uint64_t le64(size_t offset) const {
        assert(has(offset, 8));
        return load<uint64_t>(offset);
    }
    // A little-endian number of 1 to 8 bytes (run lists store them so).
    uint64_t leN(size_t offset, size_t length) const {
        assert(length <= 8 && has(offset, length));
        uint64_t value = 0;
        for (size_t k = 0; k < length; ++k) value |= uint64_t(bytes_[offset + k]) << (8 * k);
        return value;
    }
    // The `length` bytes at `offset`; the caller has checked has().
    ByteView sub(size_t offset, size_t length) const {
        assert(has(offset, length));
        return ByteView(bytes_.subspan(offset, length));
    }

private:
    // One load on a little-endian host (every record's attributes are
    // read this way); byte by byte on any other.
    template <typename T>
    T load(size_t offset) const {
        T value = 0;
        if constexpr (std::endian::native == std::endian::little) {
            std::memcpy(&value, bytes_.data() + offset, sizeof value);
        } else {
            for (size_t k = sizeof value; k-- > 0;) value = T(value << 8 | bytes_[offset + k]);
        }
        return value;
    }

    std::span<const uint8_t> bytes_;
};
