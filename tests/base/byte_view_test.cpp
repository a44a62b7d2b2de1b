// A byte view never answers for bytes outside itself: has() holds for any
// offset and length, and a load past the view stops the program in the
// builds that keep their asserts (the sanitizer and fuzz builds), even
// where the bytes past it belong to the same larger buffer and
// AddressSanitizer would see nothing wrong.
#include <gtest/gtest.h>

#include <cstdint>

#include "base/byte_view.h"

namespace {

TEST(ByteView, HasNeverWrapsAround) {
    uint8_t bytes[16] = {};
    ByteView view(bytes, sizeof bytes);
    EXPECT_TRUE(view.has(0, 16));
    EXPECT_TRUE(view.has(16, 0));
    EXPECT_FALSE(view.has(17, 0));
    EXPECT_FALSE(view.has(8, 9));
    EXPECT_FALSE(view.has(1, SIZE_MAX));
    EXPECT_FALSE(view.has(SIZE_MAX, 2));
}

TEST(ByteViewDeathTest, ALoadPastTheViewInsideItsBufferStopsTheProgram) {
#ifdef NDEBUG
    GTEST_SKIP() << "asserts are compiled out in this build";
#else
    static uint8_t buffer[4096] = {};
    ByteView record(buffer, 1024);  // a 1 KiB record in the 4 KiB record buffer
    EXPECT_EQ(record.le16(1022), 0u);
    EXPECT_DEATH(record.le16(1023), "has");
    EXPECT_DEATH(record.sub(1000, 100), "has");
#endif
}

}  // namespace
