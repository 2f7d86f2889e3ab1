#ifndef KY_MEMTARG_H
#define KY_MEMTARG_H

#include "NameMap.h"

#include <algorithm>
#include <deque>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

// Program memory (code pages) or data memory (the three kinds of bank).
enum MemType : uint8_t { rom = 0, ram = 1 };

// Orders pairs by their second member alone. A multiset ordered by it keeps
// pairs of equal second members in the order they were inserted, which the
// placement of activation records relies on.
struct pair_less {
    template <class A, class B>
    bool operator()(const std::pair<A, B> &x, const std::pair<A, B> &y) const
    {
        return x.second < y.second;
    }
};

// Orders (memory, largest-hole size) pairs by ascending size.
struct memsize_less {
    template <class M, class S>
    bool operator()(const std::pair<M, S> &x, const std::pair<M, S> &y) const
    {
        return x.second < y.second;
    }
};

// Activation records of one block: (record name, offset in locations).
using ActRecSet = std::multiset<std::pair<std::string, uint32_t>, pair_less>;

// One contiguous run of locations of a target memory: a free hole, the
// locations given to one section, or a block of activation records.
// Addresses and extents count locations; lengths count bytes. Everything is
// computed in 64 bits so that no fit test or load point wraps at the top of
// the 32-bit address space.
//
// canFit (length, alignment) and canFit (start, length) differ only in the
// width of their second argument: pass the alignment as uint16_t.
class Range
{
public:
    Range();
    // A free hole; size in locations (up to 2^32 for a whole address space).
    Range(uint32_t start, uint64_t size, MemType type, uint16_t widthBits);

    uint32_t getStart() const { return cStart; }
    // Last location; requires a non-empty range.
    uint64_t getEnd() const;
    // Start of an activation record of this block (the block's start when
    // the name is not one of its records).
    uint64_t getStart(const std::string &recName) const;
    // Where a loaded file's contribution starts, plus the record's offset.
    uint64_t getStart(const std::string &file, const std::string &recName) const;

    uint16_t getWidth() const;
    void setWidth(uint16_t widthBits) { cWidthBits = widthBits; }
    uint16_t bytesPerLocation() const;
    // Size in bytes, counted in whole locations.
    uint32_t size() const;
    // Length in bytes of a loaded file's contribution.
    uint32_t size(const std::string &file) const;
    // Locations needed for a length in bytes.
    uint32_t locs(uint32_t length) const;
    // Size in locations.
    uint64_t sizeInLocations() const { return cSize; }

    bool isAllocated() const;
    bool isLoaded(const std::string &file) const;
    bool loadComplete() const { return cLoadComplete; }

    bool canFit(uint32_t length, uint16_t alignment) const;
    bool canFit(uint32_t start, uint32_t length) const;
    // First location from the range's start that is a multiple of the
    // alignment; may lie beyond the range.
    uint64_t alignedStart(uint16_t alignment) const;

    void allocate(const std::string &secName, uint32_t start, uint32_t length, std::vector<Range> &remainders,
                  bool isOverlay);
    void allocateActRecs(ActRecSet records, uint32_t start, uint32_t length, std::vector<Range> &remainders);

    // Relative load: the contribution goes to the load point.
    void load(const std::string &file, uint32_t length);
    // Absolute load: the contribution starts at the range's start.
    void load(const std::string &file, uint32_t start, uint32_t length);

    // Names of the activation records held, in name order.
    std::vector<std::string> actRecNames() const;

    void print(std::ostream &out) const;

private:
    void split(uint32_t start, uint32_t length, std::vector<Range> &remainders);
    uint32_t recordOffset(const std::string &recName) const;

    std::string cAllocName;
    // Set once when a block is allocated and never changed, so the copies of
    // a block that every record's entry holds share one map.
    std::shared_ptr<const std::map<std::string, uint32_t>> cActRecs;
    uint32_t cStart;
    uint64_t cSize;
    uint64_t cPc;
    MemType cMemType;
    uint16_t cWidthBits;
    bool cIsOverlay;
    bool cLoadComplete;
    // The contributions loaded, in load order. Most sections have one; a
    // section that many inputs share is looked up through an index by
    // file, made once the contributions are more than a short walk.
    struct Load
    {
        std::string cFile;
        uint64_t cStart;
        uint32_t cLength;
    };
    const Load *findLoad(const std::string &file) const;
    void addLoad(const std::string &file, uint64_t start, uint32_t length);
    std::vector<Load> cLoads;
    std::unordered_map<std::string, uint32_t> cLoadIndex;  // empty while cLoads is short
};

// The free holes of one memory, in the order the allocator sees them.
//
// Every allocation sorts the holes stably by size, takes the first that fits
// and appends what is left of it at the end; fill sections and dumps walk
// that list as it stands. Each hole here carries a sequence number given when
// it was made, later holes higher: the stable order by size is then simply
// the order by (size, sequence), held in a tree, and the list as it stands is
// that order for the holes made before the last sort followed by the holes
// made since. Every hole has the same width, so sizes in locations order
// them exactly as sizes in bytes would.
class HoleList
{
public:
    // One hole covering a whole window, width not yet known.
    HoleList(uint32_t start, uint64_t size, MemType type);

    // The first hole in sorted order that takes the length at the alignment.
    std::optional<Range> firstFit(uint32_t length, uint16_t alignment) const;
    // The first hole in sorted order that takes the length at a fixed start.
    std::optional<Range> firstFitAt(uint32_t start, uint32_t length) const;
    // The largest hole: the last in sorted order.
    std::optional<Range> largest() const;

    // Makes the list as it stands the sorted order.
    void sortAll() { cTailFrom = cNextSeq; }
    // Removes the hole that starts at the location and hands it over.
    Range take(uint32_t start);
    // Adds a free range at the end of the list; it has the list's width.
    void append(const Range &hole);
    void setWidths(uint16_t widthBits) { cWidthBits = widthBits; }

    // Every hole in list order.
    template <class F>
    void forEach(F &&visit) const;

private:
    // The tree nodes stay small: type and width are the list's.
    struct Hole {
        uint64_t size;
        uint64_t seq;
    };
    using Key = std::pair<uint64_t, uint64_t>;  // (size in locations, sequence)

    // For one alignment above 1: the holes by their start's remainder
    // modulo the alignment, each group in (size, sequence) order. A hole
    // takes a section when its size, less the locations skipped to reach an
    // aligned start, is enough; within one group that skip is the same, so
    // each group answers with one lookup.
    using AlignIndex = std::map<uint32_t, std::set<Key>>;

    Range rangeAt(uint32_t start) const { return Range(start, cByStart.at(start).size, cMemType, cWidthBits); }
    const AlignIndex &alignIndex(uint16_t alignment) const;
    void index(uint32_t start, const Key &key, bool add);

    MemType cMemType;
    uint16_t cWidthBits = 0;
    std::map<uint32_t, Hole> cByStart;
    std::map<Key, uint32_t> cBySize;
    // Built for an alignment when it is first asked for, kept up to date.
    mutable std::map<uint16_t, AlignIndex> cByAlignment;
    uint64_t cNextSeq = 0;
    // Holes with a sequence number from here on were appended since the last
    // sort and follow the sorted ones, in sequence order.
    uint64_t cTailFrom = 0;
};

template <class F>
void HoleList::forEach(F &&visit) const
{
    std::vector<std::pair<uint64_t, uint32_t>> tail;
    for (const auto &[key, start] : cBySize) {
        if (key.second >= cTailFrom)
            tail.emplace_back(key.second, start);
        else
            visit(rangeAt(start));
    }
    std::sort(tail.begin(), tail.end());
    for (const auto &entry : tail)
        visit(rangeAt(entry.second));
}

// Called by Memory::fillHoles once per free hole: user pointer, memory name,
// first and last location of the hole, fill text.
using FillCallback = void (*)(void *user, const std::string &memName, uint32_t first, uint32_t last,
                              const std::string &fill);

// One memory window of the linker script and the section allocator that
// places sections and activation records into it.
class Memory
{
public:
    Memory();
    // The caller guarantees start <= end. The word width is set later by
    // setRangeWidths, once the target device is known.
    Memory(const std::string &name, uint32_t start, uint32_t end, MemType type, bool isProtected, bool hasFill,
           const std::string &fill);

    const std::string &getName() const { return cName; }
    uint32_t getPhysicalStart() const { return cPhysicalStart; }
    uint32_t getPhysicalEnd() const { return cPhysicalEnd; }
    // Size in locations.
    uint64_t size() const { return uint64_t(cPhysicalEnd) - cPhysicalStart + 1; }
    MemType type() const { return cMemType; }
    bool isProtected() const { return cProtected; }
    bool hasFill() const { return cHasFill; }
    const std::string &getFill() const { return cFill; }
    bool overlap(const Memory &other) const;

    // One allocation of this memory, as the allocators hand it out: a
    // caller that keeps it asks about the section without naming it again.
    using Slot = uint32_t;

    bool isAllocated(const std::string &secName) const;
    bool isLoaded(const std::string &file, const std::string &secName) const;
    bool canFit(uint32_t length, uint16_t alignment) const;
    bool canFit(uint32_t start, uint32_t length) const;
    // Size in bytes of the largest free hole; 0 when none is left.
    uint32_t largestHole() const;
    bool loadComplete() const;
    uint64_t getAllocatedStart(const std::string &secName) const;
    uint32_t getAllocatedSize(const std::string &secName) const;
    uint64_t getLoadedStart(const std::string &file, const std::string &secName) const;
    uint32_t getLoadedSize(const std::string &file, const std::string &secName) const;
    // The same answers by allocation.
    uint64_t getAllocatedStart(Slot slot) const;
    uint32_t getAllocatedSize(Slot slot) const;
    uint64_t getLoadedStart(const std::string &file, Slot slot) const;
    uint32_t getLoadedSize(const std::string &file, Slot slot) const;

    // Sets the word width of every free hole. False, with the reason in err
    // and nothing changed, when the window would hold 2^32 bytes or more.
    [[nodiscard]] bool setRangeWidths(uint16_t widthBits, std::string &err);
    void sortHoles() { cHoles.sortAll(); }
    // These stop on a section already allocated here, and a record of an
    // activation-record block replaces an earlier one of its name.
    Slot allocateSection(const std::string &secName, uint32_t length, bool isOverlay, uint16_t alignment);
    Slot allocateAbsSection(const std::string &secName, uint32_t start, uint32_t length, bool isOverlay);
    // The slots of the records, in the order of the set.
    std::vector<Slot> allocateActRecs(const ActRecSet &records, uint32_t length);
    // The same for a caller whose own records guarantee that no name is
    // allocated twice, here or anywhere: nothing is looked up by name.
    Slot addSection(const std::string &secName, uint32_t length, bool isOverlay, uint16_t alignment);
    Slot addAbsSection(const std::string &secName, uint32_t start, uint32_t length, bool isOverlay);
    std::vector<Slot> addActRecs(const ActRecSet &records, uint32_t length);
    void loadSection(const std::string &file, const std::string &secName, uint32_t length);
    void loadAbsSection(const std::string &file, const std::string &secName, uint32_t start, uint32_t length);
    void loadSection(const std::string &file, Slot slot, uint32_t length);
    void loadAbsSection(const std::string &file, Slot slot, uint32_t start, uint32_t length);

    void fillHoles(FillCallback callback, void *user) const;
    void print(std::ostream &out) const;
    // This memory's rows of the partial map.
    void display(std::ostream &out, bool header) const;

private:
    // A zero-length allocation when no hole is left: nothing to split.
    Range emptyRange(uint32_t start) const;
    void enterRemainders(std::vector<Range> &remainders);

    std::string cName;
    MemType cMemType;
    bool cProtected;
    bool cHasFill;
    std::string cFill;
    uint32_t cPhysicalStart;
    uint32_t cPhysicalEnd;
    HoleList cHoles;
    // The allocations by slot; their names never move, so the index can
    // view them.
    struct Allocation
    {
        std::string cName;
        Range cRange;
    };
    std::deque<Allocation> cAllocated;
    // Slots by name, for the callers that name sections: made up to date
    // when one asks, so the allocators' own callers never pay for it. A
    // copy of the memory makes its own.
    struct NameIndex
    {
        NameIndex() = default;
        NameIndex(const NameIndex &) {}
        NameIndex &operator=(const NameIndex &)
        {
            cSlots.clear();
            cIndexed = 0;
            return *this;
        }
        std::unordered_map<std::string_view, Slot, NameHash, std::equal_to<>> cSlots;
        size_t cIndexed = 0;
    };
    mutable NameIndex cIndex;
    // The slot of a name, or null.
    const Slot *slotOf(const std::string &secName) const;
    const Range &rangeOf(Slot slot) const;
    Range &rangeOf(Slot slot);
    Slot add(const std::string &secName, Range range);
    std::vector<Slot> placeActRecs(const ActRecSet &records, uint32_t length, bool byName);
    // A name allocated again replaces its earlier allocation.
    Slot replaceOrAdd(const std::string &secName, Range range);
    // Slots in name order, for the dumps.
    std::vector<Slot> slotsByName() const;
    // The width last given to the holes, for ranges made without one.
    uint16_t cWidthBits;
};

#endif
