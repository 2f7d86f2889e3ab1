// The hole list of a memory: the order its allocator takes holes in, kept in
// a tree instead of being sorted again on every allocation.

#include "MemTarg.h"

#include "UtAssert.h"

const Range *HoleList::firstFit(uint32_t length, uint16_t alignment) const
{
    if (cBySize.empty())
        return nullptr;
    const Range &any = cByStart.begin()->second.range;
    if (length == 0)
        return &cByStart.at(cBySize.begin()->second).range;
    // No hole smaller than the section can take it; a hole larger by the
    // alignment less one takes it at any start, so the walk ends there.
    for (auto it = cBySize.lower_bound(Key(any.locs(length), 0)); it != cBySize.end(); ++it) {
        const Range &hole = cByStart.at(it->second).range;
        if (hole.canFit(length, alignment))
            return &hole;
    }
    return nullptr;
}

const Range *HoleList::firstFitAt(uint32_t start, uint32_t length) const
{
    if (cBySize.empty())
        return nullptr;
    if (length == 0)
        return &cByStart.at(cBySize.begin()->second).range;
    // Holes never overlap, so only the one beginning at or before the start
    // can hold it.
    auto it = cByStart.upper_bound(start);
    if (it == cByStart.begin())
        return nullptr;
    --it;
    return it->second.range.canFit(start, length) ? &it->second.range : nullptr;
}

const Range *HoleList::largest() const
{
    if (cBySize.empty())
        return nullptr;
    return &cByStart.at(cBySize.rbegin()->second).range;
}

Range HoleList::take(uint32_t start)
{
    auto it = cByStart.find(start);
    KY_ASSERT(it != cByStart.end());
    Range hole = it->second.range;
    cBySize.erase(Key(hole.sizeInLocations(), it->second.seq));
    cByStart.erase(it);
    return hole;
}

void HoleList::append(const Range &hole)
{
    KY_ASSERT(hole.sizeInLocations() > 0 && !hole.isAllocated());
    uint64_t seq = cNextSeq++;
    bool inserted = cByStart.emplace(hole.getStart(), Hole{hole, seq}).second;
    KY_ASSERT(inserted);
    cBySize.emplace(Key(hole.sizeInLocations(), seq), hole.getStart());
}

void HoleList::setWidths(uint16_t widthBits)
{
    for (auto &entry : cByStart)
        entry.second.range.setWidth(widthBits);
}
