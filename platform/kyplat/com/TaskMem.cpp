/*
 * Allocates the memory that crosses interfaces on top of malloc and keeps an atomic count of
 * blocks not yet freed.
 */
#include "com/TaskMem.h"

#include "com/Text16.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

namespace kp::com {

namespace {

std::atomic<size_t> gLiveBlocks{0};

} // namespace

void *CoTaskMemAlloc(size_t size)
{
    // A request for zero bytes still gets a block of its own, so null means only that memory ran
    // out.
    void *block = std::malloc(size ? size : 1);
    if (block)
        ++gLiveBlocks;
    return block;
}

void CoTaskMemFree(void *block)
{
    if (!block)
        return;
    --gLiveBlocks;
    std::free(block);
}

size_t taskMemLiveBlocks()
{
    return gLiveBlocks.load();
}

char16_t *taskStrDup(std::u16string_view text)
{
    auto *copy = static_cast<char16_t *>(CoTaskMemAlloc((text.size() + 1) * sizeof(char16_t)));
    if (!copy)
        return nullptr;
    // An empty view may hold a null pointer, which memcpy must not be given.
    if (!text.empty())
        std::memcpy(copy, text.data(), text.size() * sizeof(char16_t));
    copy[text.size()] = u'\0';
    return copy;
}

char16_t *taskStrFromUtf8(std::string_view text)
{
    return taskStrDup(toUtf16(text));
}

} // namespace kp::com
