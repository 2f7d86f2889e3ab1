// Readying a buffer for filling is only a hint: whatever the buffer holds,
// wherever it lies and however long it is, its bytes stay as they were.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "FreshMemory.h"

namespace {

TEST(FreshMemory, ContentsStayWhateverTheBuffer)
{
    for (size_t size : {size_t(0), size_t(100), size_t(256 * 1024), size_t(5 * 1024 * 1024 + 123)}) {
        for (size_t shift : {size_t(0), size_t(1), size_t(4093)}) {
            std::vector<uint8_t> bytes(size + shift);
            for (size_t i = 0; i < bytes.size(); ++i)
                bytes[i] = uint8_t(i * 7 + i / 4096);
            const std::vector<uint8_t> before = bytes;
            prepareFill(bytes.data() + shift, size);
            EXPECT_EQ(bytes, before) << size << " " << shift;
        }
    }
    prepareFill(nullptr, 1 << 20);
}

TEST(FreshMemory, AFreshBufferTakesWritesAfterwards)
{
    const size_t size = 6 * 1024 * 1024 + 17;
    std::unique_ptr<uint8_t[]> buffer(new uint8_t[size]);
    prepareFill(buffer.get(), size);
    for (size_t i = 0; i < size; i += 4096)
        buffer[i] = uint8_t(i >> 12);
    buffer[size - 1] = 0xA5;
    for (size_t i = 0; i < size; i += 4096)
        ASSERT_EQ(buffer[i], uint8_t(i >> 12)) << i;
    EXPECT_EQ(buffer[size - 1], 0xA5);
}

} // namespace
