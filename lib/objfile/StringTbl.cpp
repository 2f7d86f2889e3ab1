#include "StringTbl.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <functional>
#include <vector>

#include "UtAssert.h"

namespace {

// The text that starts at body position `at`: up to its zero byte.
std::string_view textAt(std::string_view body, size_t at)
{
    return std::string_view(body.data() + at);
}

} // namespace

// The shared body, its string count and, once a text has been looked up,
// an open-addressing index of text to lowest offset. A body read from a
// file stays where the file's image holds it until the table changes.
struct StringTbl::Block
{
    std::string cOwned;                 // the body, unless it is a view
    std::string_view cView;             // the viewed body, kept alive by cKeep
    std::shared_ptr<const void> cKeep;  // set exactly when the body is a view
    mutable size_t cCount = UNCOUNTED;  // number of strings, counted when first asked for
    mutable std::vector<uint32_t> cSlots;  // offsets by hash of their text; 0 is a free slot
    mutable size_t cIndexed = 0;           // texts in cSlots (equal texts once)
    mutable bool cHasIndex = false;

    static constexpr size_t UNCOUNTED = SIZE_MAX;

    // Every string with its zero byte.
    std::string_view body() const { return cKeep ? cView : std::string_view(cOwned); }

    // Each string ends in the body's only zero bytes.
    size_t count() const
    {
        if (cCount == UNCOUNTED) {
            const std::string_view all = body();
            cCount = size_t(std::count(all.begin(), all.end(), '\0'));
        }
        return cCount;
    }

    size_t slotOf(std::string_view text) const
    {
        return std::hash<std::string_view>()(text) & (cSlots.size() - 1);
    }

    // Enters the offset unless a string of the same text has one already:
    // the lowest offset stays, since strings are entered in offset order.
    void enter(uint32_t offset) const
    {
        if ((cIndexed + 1) * 2 > cSlots.size())
            rehash(cSlots.empty() ? 64 : cSlots.size() * 2);
        const std::string_view all = body();
        const std::string_view text = textAt(all, offset - 4);
        for (size_t slot = slotOf(text);; slot = (slot + 1) & (cSlots.size() - 1)) {
            if (cSlots[slot] == 0) {
                cSlots[slot] = offset;
                ++cIndexed;
                return;
            }
            if (textAt(all, cSlots[slot] - 4) == text)
                return;
        }
    }

    void rehash(size_t slots) const
    {
        std::vector<uint32_t> old;
        old.swap(cSlots);
        cSlots.assign(slots, 0);
        cIndexed = 0;
        for (uint32_t offset : old)
            if (offset)
                enter(offset);
    }

    void buildIndex() const
    {
        size_t slots = 64;
        while (slots < count() * 2 + 2)
            slots *= 2;
        cSlots.assign(slots, 0);
        cIndexed = 0;
        const std::string_view all = body();
        for (size_t at = 0; at < all.size(); at += textAt(all, at).size() + 1)
            enter(uint32_t(at + 4));
        cHasIndex = true;
    }
};

StringTbl::const_iterator::const_iterator(const char *body, uint32_t end, uint32_t offset)
    : cBody(body), cEnd(end), cValue(offset, {})
{
    if (offset < end)
        cValue.second = std::string_view(body + (offset - 4));
}

StringTbl::const_iterator &StringTbl::const_iterator::operator++()
{
    cValue.first += uint32_t(cValue.second.size()) + 1;
    cValue.second = cValue.first < cEnd ? std::string_view(cBody + (cValue.first - 4)) : std::string_view();
    return *this;
}

StringTbl::StringTbl(std::initializer_list<std::pair<uint32_t, std::string_view>> strings)
{
    for (const auto &[offset, text] : strings)
        KY_ASSERT(add(text) == offset);
}

size_t StringTbl::count() const
{
    return cBlock ? cBlock->count() : 0;
}

uint32_t StringTbl::length() const
{
    return uint32_t(4 + (cBlock ? cBlock->body().size() : 0));
}

std::string_view StringTbl::body() const
{
    return cBlock ? cBlock->body() : std::string_view();
}

StringTbl::const_iterator StringTbl::begin() const
{
    return const_iterator(cBlock ? cBlock->body().data() : nullptr, length(), 4);
}

StringTbl::const_iterator StringTbl::end() const
{
    return const_iterator(nullptr, length(), length());
}

bool StringTbl::contains(uint32_t offset) const
{
    if (!cBlock || offset < 4 || offset >= length())
        return false;
    return offset == 4 || cBlock->body()[offset - 5] == '\0';
}

StringTbl::const_iterator StringTbl::find(uint32_t offset) const
{
    if (!contains(offset))
        return end();
    return const_iterator(cBlock->body().data(), length(), offset);
}

std::string_view StringTbl::at(uint32_t offset) const
{
    KY_ASSERT(contains(offset));
    return textAt(cBlock->body(), offset - 4);
}

StringTbl::Block &StringTbl::own()
{
    if (!cBlock) {
        cBlock = std::make_shared<Block>();
    } else if (cBlock.use_count() > 1) {
        // Shared with a copy: this table takes a body of its own; the text
        // index is rebuilt when it is next needed.
        auto copy = std::make_shared<Block>();
        copy->cOwned = cBlock->body();
        copy->cCount = cBlock->cCount;
        cBlock = std::move(copy);
    } else if (cBlock->cKeep) {
        // The offsets stay as they are, and with them the text index.
        cBlock->cOwned = cBlock->cView;
        cBlock->cView = {};
        cBlock->cKeep.reset();
    }
    return *cBlock;
}

uint32_t StringTbl::add(std::string_view text)
{
    KY_ASSERT(!text.empty() && text.find('\0') == std::string_view::npos);
    const uint64_t offset = length();
    // Offsets are 32-bit in the file.
    KY_ASSERT(offset + text.size() + 1 <= 0xFFFFFFFFu);
    Block &block = own();
    block.cOwned.append(text);
    block.cOwned.push_back('\0');
    if (block.cCount != Block::UNCOUNTED)
        ++block.cCount;
    if (block.cHasIndex)
        block.enter(uint32_t(offset));
    return uint32_t(offset);
}

bool StringTbl::findText(std::string_view text, uint32_t &offset) const
{
    if (!cBlock || text.empty() || text.find('\0') != std::string_view::npos)
        return false;
    const Block &block = *cBlock;
    if (!block.cHasIndex)
        block.buildIndex();
    const std::string_view all = block.body();
    for (size_t slot = block.slotOf(text); block.cSlots[slot] != 0; slot = (slot + 1) & (block.cSlots.size() - 1)) {
        if (textAt(all, block.cSlots[slot] - 4) == text) {
            offset = block.cSlots[slot];
            return true;
        }
    }
    return false;
}

namespace {

// Where a file's table body ends: at its first empty string (a zero byte
// at the start or right after another zero byte) or at the body's end,
// where a last string may lack its zero byte. Eight bytes at a time.
size_t bodyEnd(const char *body, size_t size)
{
    constexpr uint64_t low7 = 0x7F7F7F7F7F7F7F7Full;
    size_t at = 0;
    uint64_t zeroBefore = 1;  // the byte before the body counts as a zero byte
    for (; size - at >= 8; at += 8) {
        uint64_t word;
        std::memcpy(&word, body + at, 8);
        if constexpr (std::endian::native == std::endian::big)
            word = __builtin_bswap64(word);
        // The top bit of each byte that is zero, and nothing else.
        const uint64_t zero = ~(((word & low7) + low7) | word | low7);
        // The top bit of each zero byte whose byte before is zero too.
        const uint64_t empty = zero & ((zero << 8) | (zeroBefore << 7));
        if (empty)
            return at + unsigned(std::countr_zero(empty)) / 8;
        zeroBefore = zero >> 63;
    }
    for (; at < size; ++at) {
        const bool zero = body[at] == '\0';
        if (zero && zeroBefore)
            return at;
        zeroBefore = zero;
    }
    return size;
}

} // namespace

void StringTbl::assignBody(const char *body, size_t size, std::shared_ptr<const void> keep)
{
    cBlock.reset();
    // The strings are counted only if someone asks how many there are.
    const size_t at = bodyEnd(body, size);
    if (at == 0)
        return;
    auto block = std::make_shared<Block>();
    if (keep && body[at - 1] == '\0') {
        block->cView = std::string_view(body, at);
        block->cKeep = std::move(keep);
    } else {
        block->cOwned.assign(body, at);
        if (block->cOwned.back() != '\0')
            block->cOwned.push_back('\0');
    }
    cBlock = std::move(block);
}

bool operator==(const StringTbl &left, const StringTbl &right)
{
    return left.cBlock == right.cBlock || left.body() == right.body();
}
