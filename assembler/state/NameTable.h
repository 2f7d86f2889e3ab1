#ifndef KY_NAMETABLE_H
#define KY_NAMETABLE_H

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <memory>
#include <optional>
#include <stdexcept>
#include <type_traits>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The hash of the symbol, #define and macro tables: names are short, so a
// few 8-byte steps, the last one and any name under 8 bytes read as
// overlapping loads from within the name. No table's output order follows
// it: every listing of names is sorted.
struct NameHash
{
    using is_transparent = void;
    size_t operator()(std::string_view name) const
    {
        const char *p = name.data();
        size_t n = name.size();
        uint64_t h = 0x9E3779B97F4A7C15ull ^ n;
        uint64_t w = 0;
        if (n >= 8) {
            for (; n > 8; p += 8, n -= 8) {
                std::memcpy(&w, p, 8);
                h = (h ^ w) * 0xBF58476D1CE4E5B9ull;
                h ^= h >> 31;
            }
            std::memcpy(&w, p + n - 8, 8);
        } else if (n >= 4) {
            uint32_t head;
            uint32_t tail;
            std::memcpy(&head, p, 4);
            std::memcpy(&tail, p + n - 4, 4);
            w = head | uint64_t(tail) << 32;
        } else if (n > 0) {
            const unsigned char *u = reinterpret_cast<const unsigned char *>(p);
            w = u[0] | uint64_t(u[n / 2]) << 8 | uint64_t(u[n - 1]) << 16;
        }
        // Every bit of the result depends on every bit of the name: the
        // tables pick slots by the low bits.
        h ^= w;
        h = (h ^ (h >> 30)) * 0xBF58476D1CE4E5B9ull;
        h = (h ^ (h >> 27)) * 0x94D049BB133111EBull;
        return static_cast<size_t>(h ^ (h >> 31));
    }
};

// Entries by name, with the map operations the assembler uses. A lookup
// reads one 8-byte slot of a compact index (open addressing, linear probes)
// and then the one entry whose hash tag matches: a large table costs about
// two cache misses a search, where a node-based map chases a chain of
// nodes spread over the heap. The entries live in chunks that never move,
// so a reference to one stays good until that entry is erased; erased
// places are filled again by later entries. Iteration follows the places,
// not the names.
template <class T>
class NameTable
{
public:
    using value_type = std::pair<const std::string, T>;

private:
    // One place, aligned so that the name and the first fields of a small
    // entry share a cache line.
    struct alignas(64) Cell
    {
        std::optional<value_type> cEntry;
    };
    static constexpr uint32_t kChunkBits = 6;
    static constexpr uint32_t kChunkSize = uint32_t(1) << kChunkBits;
    static constexpr uint32_t kNone = UINT32_MAX;

    // A slot holds 0 (empty), kErased, or the hash's lower half over the
    // place number plus one. The lower half also picks the slot, so the
    // index is rebuilt from the slots alone, reading no entry.
    static constexpr uint64_t kErased = uint64_t(1) << 32;

    static uint32_t tagOf(size_t hash) { return static_cast<uint32_t>(hash); }

public:
    template <bool Const>
    class Iterator
    {
    public:
        using Table = std::conditional_t<Const, const NameTable, NameTable>;
        using iterator_category = std::forward_iterator_tag;
        using difference_type = std::ptrdiff_t;
        using value_type = NameTable::value_type;
        using reference = std::conditional_t<Const, const value_type &, value_type &>;
        using pointer = std::conditional_t<Const, const value_type *, value_type *>;

        Iterator() = default;
        Iterator(Table *table, uint32_t place) : cTable(table), cPlace(place) { skipFree(); }
        template <bool C = Const, typename = std::enable_if_t<C>>
        Iterator(const Iterator<false> &other) : cTable(other.cTable), cPlace(other.cPlace) {}

        reference operator*() const { return *cTable->cell(cPlace).cEntry; }
        pointer operator->() const { return &*cTable->cell(cPlace).cEntry; }
        Iterator &operator++()
        {
            ++cPlace;
            skipFree();
            return *this;
        }
        bool operator==(const Iterator &other) const { return cPlace == other.cPlace; }
        bool operator!=(const Iterator &other) const { return cPlace != other.cPlace; }

    private:
        friend class NameTable;
        friend class Iterator<!Const>;
        struct AtEntry
        {
        };
        // At a place known to hold an entry: nothing to skip.
        Iterator(Table *table, uint32_t place, AtEntry) : cTable(table), cPlace(place) {}
        void skipFree()
        {
            while (cPlace < cTable->cPlaces && !cTable->cell(cPlace).cEntry)
                ++cPlace;
        }
        Table *cTable = nullptr;
        uint32_t cPlace = 0;
    };
    using iterator = Iterator<false>;
    using const_iterator = Iterator<true>;

    NameTable() = default;
    NameTable(const NameTable &) = delete;
    NameTable &operator=(const NameTable &) = delete;
    NameTable(NameTable &&) = default;
    NameTable &operator=(NameTable &&) = default;

    size_t size() const { return cLive; }
    bool empty() const { return cLive == 0; }

    iterator begin() { return iterator(this, 0); }
    iterator end() { return iterator(this, cPlaces); }
    const_iterator begin() const { return const_iterator(this, 0); }
    const_iterator end() const { return const_iterator(this, cPlaces); }

    iterator find(std::string_view name)
    {
        uint32_t place = placeOf(name, NameHash()(name));
        return place == kNone ? end() : iterator(this, place, typename iterator::AtEntry());
    }
    const_iterator find(std::string_view name) const
    {
        uint32_t place = placeOf(name, NameHash()(name));
        return place == kNone ? end() : const_iterator(this, place, typename const_iterator::AtEntry());
    }
    size_t count(std::string_view name) const { return placeOf(name, NameHash()(name)) == kNone ? 0 : 1; }

    T &at(std::string_view name)
    {
        uint32_t place = placeOf(name, NameHash()(name));
        if (place == kNone)
            throw std::out_of_range("NameTable::at");
        return cell(place).cEntry->second;
    }
    const T &at(std::string_view name) const { return const_cast<NameTable *>(this)->at(name); }

    // Adds the entry unless the name is there: the entry of that name, and
    // whether it was added.
    std::pair<iterator, bool> emplace(std::string_view name, T value)
    {
        size_t hash = NameHash()(name);
        uint32_t found = placeOf(name, hash);
        if (found != kNone)
            return {iterator(this, found, typename iterator::AtEntry()), false};
        if ((cUsedSlots + 1) * 2 > cSlots.size())
            rebuild(cLive + 1);
        uint32_t place = takePlace();
        cell(place).cEntry.emplace(std::string(name), std::move(value));
        size_t mask = cSlots.size() - 1;
        size_t i = hash & mask;
        while (static_cast<uint32_t>(cSlots[i]) != 0)
            i = (i + 1) & mask;
        if (cSlots[i] == 0)
            ++cUsedSlots;
        cSlots[i] = uint64_t(tagOf(hash)) << 32 | (uint64_t(place) + 1);
        ++cLive;
        return {iterator(this, place, typename iterator::AtEntry()), true};
    }

    size_t erase(std::string_view name)
    {
        uint32_t place = placeOf(name, NameHash()(name));
        if (place == kNone)
            return 0;
        erasePlace(place);
        return 1;
    }

    // Erases the entry and gives the next one in iteration order.
    iterator erase(iterator it)
    {
        uint32_t place = it.cPlace;
        erasePlace(place);
        return iterator(this, place + 1);
    }

    void clear()
    {
        cChunks.clear();
        cFree.clear();
        cSlots.clear();
        cPlaces = 0;
        cLive = 0;
        cUsedSlots = 0;
    }

private:
    Cell &cell(uint32_t place) { return cChunks[place >> kChunkBits][place & (kChunkSize - 1)]; }
    const Cell &cell(uint32_t place) const { return cChunks[place >> kChunkBits][place & (kChunkSize - 1)]; }

    uint32_t placeOf(std::string_view name, size_t hash) const
    {
        if (cSlots.empty())
            return kNone;
        size_t mask = cSlots.size() - 1;
        uint32_t tag = tagOf(hash);
        for (size_t i = hash & mask;; i = (i + 1) & mask) {
            uint64_t slot = cSlots[i];
            if (slot == 0)
                return kNone;
            uint32_t placePlusOne = static_cast<uint32_t>(slot);
            if (placePlusOne != 0 && static_cast<uint32_t>(slot >> 32) == tag
                && cell(placePlusOne - 1).cEntry->first == name)
                return placePlusOne - 1;
        }
    }

    // The slot of a place that holds an entry.
    size_t slotOf(uint32_t place) const
    {
        size_t hash = NameHash()(cell(place).cEntry->first);
        size_t mask = cSlots.size() - 1;
        size_t i = hash & mask;
        while (static_cast<uint32_t>(cSlots[i]) != place + 1)
            i = (i + 1) & mask;
        return i;
    }

    void erasePlace(uint32_t place)
    {
        cSlots[slotOf(place)] = kErased;
        cell(place).cEntry.reset();
        cFree.push_back(place);
        --cLive;
    }

    uint32_t takePlace()
    {
        if (!cFree.empty()) {
            uint32_t place = cFree.back();
            cFree.pop_back();
            return place;
        }
        if ((cPlaces & (kChunkSize - 1)) == 0)
            cChunks.push_back(std::make_unique<Cell[]>(kChunkSize));
        return cPlaces++;
    }

    // A fresh index at most half full once `entries` are in it; erased
    // slots go.
    void rebuild(size_t entries)
    {
        size_t size = 16;
        while (size < entries * 2)
            size *= 2;
        std::vector<uint64_t> slots(size, 0);
        size_t mask = size - 1;
        for (uint64_t slot : cSlots) {
            if (static_cast<uint32_t>(slot) == 0)
                continue;
            size_t i = (slot >> 32) & mask;
            while (slots[i] != 0)
                i = (i + 1) & mask;
            slots[i] = slot;
        }
        cSlots = std::move(slots);
        cUsedSlots = cLive;
    }

    std::vector<std::unique_ptr<Cell[]>> cChunks;
    std::vector<uint32_t> cFree;
    std::vector<uint64_t> cSlots;
    uint32_t cPlaces = 0; // places handed out, erased ones included
    size_t cLive = 0;
    size_t cUsedSlots = 0; // slots not empty: entries and erased marks
};

#endif
