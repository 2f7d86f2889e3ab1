// Readying a buffer for filling is only a hint: whatever the buffer holds,
// wherever it lies and however long it is, its bytes stay as they were. A
// fresh block holds at least what was asked for, every byte of it usable.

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

TEST(FreshMemory, AFreshBlockHoldsWhatWasAskedFor)
{
    constexpr size_t HUGE_PAGE = 2 * 1024 * 1024;
    for (size_t size : {size_t(0), size_t(100), size_t(4 * 1024 * 1024 - 1), size_t(4 * 1024 * 1024 + 5),
                        size_t(9 * 1024 * 1024)}) {
        FreshBlock block(size);
        ASSERT_NE(block.data(), nullptr) << size;
        ASSERT_GE(block.size(), size);
        // A mapping of its own starts on a huge page and ends on one, so
        // none of its pages is shared with other memory.
        if (block.mapped()) {
            EXPECT_EQ(reinterpret_cast<uintptr_t>(block.data()) % HUGE_PAGE, 0u) << size;
            EXPECT_EQ(block.size() % HUGE_PAGE, 0u) << size;
            EXPECT_LT(block.size() - size, HUGE_PAGE) << size;
        } else {
            EXPECT_LT(size, size_t(4 * 1024 * 1024)) << "a large block is mapped where the system can";
        }
        for (size_t i = 0; i < block.size(); i += 4096)
            block.data()[i] = uint8_t(i >> 12);
        if (block.size() > 0)
            block.data()[block.size() - 1] = 0xA5;
        for (size_t i = 0; i + 1 < block.size(); i += 4096)
            ASSERT_EQ(block.data()[i], uint8_t(i >> 12)) << size << " " << i;
    }
}

} // namespace
