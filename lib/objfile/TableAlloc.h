#ifndef KY_TABLEALLOC_H
#define KY_TABLEALLOC_H

// Memory for the tables a reader decodes from one object file: the symbol
// table, its aux kinds, and every section's relocations and line numbers.
// The reader knows their sizes from the file's counts before it decodes a
// record, so it takes one block for all of them (TableArena) and hands out
// consecutive pieces of it; the tables then cost one allocation, and a
// large block gets huge pages, instead of thousands of fresh 4 KiB pages
// each faulting at first touch.
//
// A table with TableAlloc is a std::vector that takes its memory from an
// arena while it has room and from the heap otherwise; a copy of a table
// (and a table made by anyone but the reader) lives on the heap.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <new>
#include <type_traits>
#include <vector>

#include "FreshMemory.h"

class TableArena
{
public:
    // A block of at least `bytes` bytes; its pieces are handed out in order.
    explicit TableArena(size_t bytes) : cBlock(bytes) {}

    // `bytes` bytes aligned to `align`, or null when the block has no room.
    void *take(size_t bytes, size_t align)
    {
        const size_t at = (cUsed + align - 1) / align * align;
        if (at > cBlock.size() || bytes > cBlock.size() - at)
            return nullptr;
        cUsed = at + bytes;
        return cBlock.data() + at;
    }

    // True when `p` points into the block.
    bool holds(const void *p) const
    {
        const auto *byte = static_cast<const unsigned char *>(p);
        return std::less_equal<const unsigned char *>()(cBlock.data(), byte) &&
               std::less<const unsigned char *>()(byte, cBlock.data() + cBlock.size());
    }

    size_t size() const { return cBlock.size(); }
    bool mapped() const { return cBlock.mapped(); }

private:
    FreshBlock cBlock;
    size_t cUsed = 0;
};

template <class T>
class TableAlloc
{
public:
    using value_type = T;
    // A table moved or swapped takes its memory's arena along; a copy
    // starts on the heap, so copies never keep a reader's block alive.
    using propagate_on_container_copy_assignment = std::false_type;
    using propagate_on_container_move_assignment = std::true_type;
    using propagate_on_container_swap = std::true_type;
    using is_always_equal = std::false_type;

    TableAlloc() = default;
    explicit TableAlloc(std::shared_ptr<TableArena> arena) : cArena(std::move(arena)) {}
    template <class U>
    TableAlloc(const TableAlloc<U> &other) : cArena(other.arena())
    {
    }

    T *allocate(size_t n)
    {
        if (cArena && n <= SIZE_MAX / sizeof(T))
            if (void *p = cArena->take(n * sizeof(T), alignof(T)))
                return static_cast<T *>(p);
        return std::allocator<T>().allocate(n);
    }

    // Pieces of the arena are given back with the whole block.
    void deallocate(T *p, size_t n)
    {
        if (!cArena || !cArena->holds(p))
            std::allocator<T>().deallocate(p, n);
    }

    TableAlloc select_on_container_copy_construction() const { return TableAlloc(); }

    const std::shared_ptr<TableArena> &arena() const { return cArena; }

    template <class U>
    bool operator==(const TableAlloc<U> &other) const
    {
        return cArena == other.arena();
    }

private:
    std::shared_ptr<TableArena> cArena;
};

// A decoded table: a vector whose memory may lie in a reader's arena.
template <class T>
using Table = std::vector<T, TableAlloc<T>>;

#endif
