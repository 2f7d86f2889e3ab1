// The hole list of a memory: the order its allocator takes holes in, kept in
// trees instead of being sorted again on every allocation.

#include "MemTarg.h"

#include "UtAssert.h"

// Keeps the free ranges of one memory findable by start, by size and by alignment, beginning with
// a single hole that covers the whole memory. append() and take() make the changes, and both go
// through index(), so that the size tree and every alignment tree built so far stay in step. The
// queries return a hole by value and leave it in the list.
HoleList::HoleList(uint32_t start, uint64_t size, MemType type) : cMemType(type)
{
    append(Range(start, size, type, 0));
}

std::optional<Range> HoleList::firstFit(uint32_t length, uint16_t alignment) const
{
    if (cBySize.empty())
        return std::nullopt;
    if (length == 0)
        return rangeAt(cBySize.begin()->second);
    // Every hole has the memory's type, so the first one serves to turn the length into locations.
    const uint64_t n = rangeAt(cByStart.begin()->first).locs(length);
    if (alignment <= 1) {
        auto it = cBySize.lower_bound(Key(n, 0));
        if (it == cBySize.end())
            return std::nullopt;
        return rangeAt(it->second);
    }
    const Key *best = nullptr;
    uint32_t bestStart = 0;
    for (const auto &[rest, group] : alignIndex(alignment)) {
        // A hole must also hold the locations skipped to reach the alignment. With alignment 4 a
        // start of 6 leaves rest 2 and skip 2, so a need of 3 locations asks for a size of at
        // least 5. The smallest key over all rests wins.
        uint64_t skip = rest == 0 ? 0 : alignment - rest;
        auto it = group.lower_bound(Key(n + skip, 0));
        if (it != group.end() && (!best || *it < *best)) {
            best = &*it;
            bestStart = cBySize.at(*it);
        }
    }
    if (!best)
        return std::nullopt;
    Range hole = rangeAt(bestStart);
    KY_ASSERT(hole.canFit(length, alignment));
    return hole;
}

std::optional<Range> HoleList::firstFitAt(uint32_t start, uint32_t length) const
{
    if (cBySize.empty())
        return std::nullopt;
    if (length == 0)
        return rangeAt(cBySize.begin()->second);
    // Holes never overlap, so only the one beginning at or before the start
    // can hold it.
    auto it = cByStart.upper_bound(start);
    if (it == cByStart.begin())
        return std::nullopt;
    --it;
    Range hole = rangeAt(it->first);
    if (!hole.canFit(start, length))
        return std::nullopt;
    return hole;
}

std::optional<Range> HoleList::largest() const
{
    if (cBySize.empty())
        return std::nullopt;
    return rangeAt(cBySize.rbegin()->second);
}

const HoleList::AlignIndex &HoleList::alignIndex(uint16_t alignment) const
{
    auto [it, made] = cByAlignment.try_emplace(alignment);
    // Built from all holes on the first request for this alignment; from then on index() maintains
    // it.
    if (made)
        for (const auto &[key, start] : cBySize)
            it->second[start % alignment].insert(key);
    return it->second;
}

void HoleList::index(uint32_t start, const Key &key, bool add)
{
    if (add)
        cBySize.emplace(key, start);
    else
        cBySize.erase(key);
    for (auto &[alignment, groups] : cByAlignment) {
        uint32_t rest = start % alignment;
        if (add) {
            groups[rest].insert(key);
        } else {
            auto group = groups.find(rest);
            group->second.erase(key);
            // Dropping an empty group keeps firstFit() from visiting rests that no hole has.
            if (group->second.empty())
                groups.erase(group);
        }
    }
}

Range HoleList::take(uint32_t start)
{
    auto it = cByStart.find(start);
    KY_ASSERT(it != cByStart.end());
    Range hole = rangeAt(start);
    index(start, Key(it->second.size, it->second.seq), false);
    cByStart.erase(it);
    return hole;
}

void HoleList::append(const Range &hole)
{
    KY_ASSERT(hole.sizeInLocations() > 0 && !hole.isAllocated());
    // The number grows with each append, so holes of equal size stay distinct keys and the one
    // added earlier comes first.
    const uint64_t seq = cNextSeq++;
    bool inserted = cByStart.emplace(hole.getStart(), Hole{hole.sizeInLocations(), seq}).second;
    KY_ASSERT(inserted);
    index(hole.getStart(), Key(hole.sizeInLocations(), seq), true);
}
