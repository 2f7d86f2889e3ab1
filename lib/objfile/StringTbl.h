#ifndef KY_STRINGTBL_H
#define KY_STRINGTBL_H

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

// The string table of one object file (Coff::StringTbl): string-table
// offset to string, held as the table's body exactly as the file stores it,
// every string followed by its zero byte, the first at offset 4.
//
// Offsets are positions in that body, so they always follow the writer's
// packing: each next string lies at the previous offset plus the previous
// string's length plus 1, and add() is the one place that hands them out. A
// string starts at an offset exactly when the byte before it is the zero
// byte of the previous string (no string is empty), which makes a lookup by
// offset O(1) without a tree.
//
// Copies share one body and copy it only when one of them changes, so
// copying a model or handing one table to many objects costs O(1).
class StringTbl
{
    struct Block;

public:
    using value_type = std::pair<uint32_t, std::string_view>;

    // Walks the strings in ascending offset order, yielding (offset, text).
    class const_iterator
    {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = StringTbl::value_type;
        using difference_type = std::ptrdiff_t;
        using pointer = const value_type *;
        using reference = const value_type &;

        const_iterator() = default;
        reference operator*() const { return cValue; }
        pointer operator->() const { return &cValue; }
        const_iterator &operator++();
        const_iterator operator++(int)
        {
            const_iterator before = *this;
            ++*this;
            return before;
        }
        bool operator==(const const_iterator &other) const { return cValue.first == other.cValue.first; }

    private:
        friend class StringTbl;
        const_iterator(const char *body, uint32_t end, uint32_t offset);

        const char *cBody = nullptr;  // the body; offset 4 is its first byte
        uint32_t cEnd = 4;            // the offset just past the body
        value_type cValue{4, {}};
    };

    StringTbl() = default;
    // (offset, text) pairs in ascending order; each offset must be the one the
    // packing gives, and no text may be empty or hold a zero byte.
    StringTbl(std::initializer_list<std::pair<uint32_t, std::string_view>> strings);

    bool empty() const { return !cBlock; }
    size_t size() const { return count(); }
    // The value of the table's length field: 4 and every string with its
    // zero byte.
    uint32_t length() const;
    // The body as the file holds it, length() - 4 bytes.
    std::string_view body() const;

    const_iterator begin() const;
    const_iterator end() const;
    // The string that starts at `offset`; end() when none does.
    const_iterator find(uint32_t offset) const;
    size_t count(uint32_t offset) const { return contains(offset) ? 1 : 0; }
    bool contains(uint32_t offset) const;
    // The text at `offset`, which must be a string's offset.
    std::string_view at(uint32_t offset) const;

    // Adds the text at the next offset and returns that offset. The text must
    // not be empty nor hold a zero byte, which would break the packing.
    uint32_t add(std::string_view text);
    // The offset the next string gets.
    uint32_t nextOffset() const { return length(); }
    // The lowest offset of a string equal to the text; false when none is.
    // O(1) on average: an index of the texts is built on first use and kept
    // up to date by add().
    bool findText(std::string_view text, uint32_t &offset) const;

    // Replaces the table by the strings of a file's table body: each string
    // runs up to its zero byte, an empty string ends the table, and a last
    // string without its zero byte ends at the body's end. With `keep`, which
    // keeps the bytes alive, the table views them until it changes.
    void assignBody(const char *body, size_t size, std::shared_ptr<const void> keep = {});
    void clear() { cBlock.reset(); }

    friend bool operator==(const StringTbl &left, const StringTbl &right);

private:
    size_t count() const;
    Block &own();

    std::shared_ptr<Block> cBlock;  // null for an empty table
};

#endif
