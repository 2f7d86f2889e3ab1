// The memory's hole list against a plain model of it: a list that every
// allocation sorts by size with a selection sort (the first strictly smallest
// hole first, so equal sizes keep their order), then loses the hole it used
// and gains that hole's remainders at its end. Random allocations, many of
// equal size, must choose the same holes and leave the same list.

#include "MemTarg.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Reference for Memory's hole handling, kept as a plain vector of Range whose order is part of the
// state. Callers ask canFit or canFitAt first, since the allocate functions treat a request that
// no hole takes as an empty section.
class ListModel
{
public:
    ListModel(uint32_t start, uint32_t end, uint16_t width) : cStart(start)
    {
        // The size is worked out in 64 bits because a memory from 0 to 0xFFFFFFFF has 0x100000000
        // addresses, which would wrap to 0 in 32 bits.
        cHoles.emplace_back(start, uint64_t(end) - start + 1, ram, width);
    }

    bool canFit(uint32_t length, uint16_t alignment) const
    {
        for (const Range &hole : cHoles)
            if (hole.canFit(length, alignment))
                return true;
        // An empty section needs no room, so it fits even when no hole is left.
        return length == 0;
    }
    bool canFitAt(uint32_t start, uint32_t length) const
    {
        for (const Range &hole : cHoles)
            if (hole.canFit(start, length))
                return true;
        return length == 0;
    }

    void sortHoles()
    {
        std::vector<Range> sorted;
        while (!cHoles.empty()) {
            size_t smallest = 0;
            // The strict comparison keeps the earliest of equal holes: sizes 8, 3, 3 come out as
            // the first 3, the second 3, then 8.
            for (size_t i = 1; i < cHoles.size(); ++i)
                if (cHoles[i].size() < cHoles[smallest].size())
                    smallest = i;
            sorted.push_back(cHoles[smallest]);
            cHoles.erase(cHoles.begin() + long(smallest));
        }
        cHoles = sorted;
    }

    // Returns the section's start.
    uint64_t allocate(const std::string &name, uint32_t length, uint16_t alignment)
    {
        // After this sort the first hole that fits is also the smallest that fits, so the loop can
        // stop there.
        sortHoles();
        for (size_t i = 0; i < cHoles.size(); ++i) {
            if (!cHoles[i].canFit(length, alignment))
                continue;
            // Rounding up can leave the 32-bit range, as 0xFFFFFFFD rounded to a multiple of 4
            // gives 0x100000000, so the result is held in 64 bits before it is checked.
            uint64_t start = cHoles[i].alignedStart(alignment);
            // An empty section in a hole at the very top keeps the hole's start.
            return take(i, name, start > UINT32_MAX ? cHoles[i].getStart() : uint32_t(start), length);
        }
        // Only an empty section reaches here, in a memory without holes.
        Range probe(cStart, 0, ram, 8);
        return cAllocated[name] = probe.alignedStart(alignment);
    }

    uint64_t allocateAt(const std::string &name, uint32_t start, uint32_t length)
    {
        // The sort matters even for a fixed address, because the new order stays in the list and
        // decides later ties between equal holes.
        sortHoles();
        for (size_t i = 0; i < cHoles.size(); ++i)
            if (cHoles[i].canFit(start, length))
                return take(i, name, start, length);
        // Reached only by an empty section at an address no hole accepts; its start is recorded
        // and the holes stay as they are.
        return cAllocated[name] = start;
    }

    const std::vector<Range> &holes() const { return cHoles; }
    const std::map<std::string, uint64_t> &allocated() const { return cAllocated; }

private:
    uint64_t take(size_t i, const std::string &name, uint32_t start, uint32_t length)
    {
        // The hole is copied and its remainders are gathered apart, so the entry can be erased by
        // index before the remainders go to the end of the list.
        Range section = cHoles[i];
        std::vector<Range> remainders;
        section.allocate(name, start, length, remainders, false);
        cHoles.erase(cHoles.begin() + long(i));
        cHoles.insert(cHoles.end(), remainders.begin(), remainders.end());
        return cAllocated[name] = start;
    }

    uint32_t cStart;
    std::vector<Range> cHoles;
    std::map<std::string, uint64_t> cAllocated;
};

// The untyped pointer must be the vector of pairs that listOf hands to fillHoles, as the cast
// cannot check it.
void collect(void *user, const std::string &, uint32_t first, uint32_t last, const std::string &)
{
    static_cast<std::vector<std::pair<uint32_t, uint32_t>> *>(user)->emplace_back(first, last);
}

std::vector<std::pair<uint32_t, uint32_t>> listOf(const Memory &m)
{
    std::vector<std::pair<uint32_t, uint32_t>> list;
    m.fillHoles(collect, &list);
    return list;
}

std::vector<std::pair<uint32_t, uint32_t>> listOf(const ListModel &model)
{
    std::vector<std::pair<uint32_t, uint32_t>> list;
    for (const Range &hole : model.holes())
        list.emplace_back(hole.getStart(), uint32_t(hole.getEnd()));
    return list;
}

TEST(HoleOrderTest, RandomAllocationsMatchTheSortedListModel)
{
    for (uint32_t seed = 1; seed <= 150; ++seed) {
        std::mt19937 random(seed);
        // mt19937 gives the same sequence on every platform and a plain modulo keeps it so, which
        // lets the seed and step in a failure message reproduce the case.
        auto pick = [&](uint32_t n) { return uint32_t(random() % n); };
        const uint16_t width = seed % 3 == 0 ? 16 : 8;
        // About one memory in four ends at 0xFFFFFFFF, where the address after the last one no
        // longer fits in 32 bits.
        const uint32_t start = pick(4) == 0 ? 0xFFFFFF00 : pick(64);
        const uint32_t end = start + 0xFF;
        Memory memory("m", start, end, ram, false, true, "0");
        std::string err;
        ASSERT_TRUE(memory.setRangeWidths(width, err));
        ListModel model(start, end, width);

        for (int step = 0; step < 120; ++step) {
            const std::string name = std::string("s").append(std::to_string(step));
            // One length in five is 0; the others run from 1 to 6, or from 1 to 24 in a third of
            // the draws. The small range makes holes of equal size common.
            const uint32_t length = pick(5) == 0 ? 0 : 1 + pick(pick(3) == 0 ? 24 : 6);
            SCOPED_TRACE("seed " + std::to_string(seed) + " step " + std::to_string(step));
            switch (pick(6)) {
            case 0: {
                const uint32_t at = start + pick(0x100);
                const bool fits = model.canFitAt(at, length);
                // The type of the second argument selects the overload: a 32-bit length asks about
                // a fixed address, while the 16-bit alignment further down asks for any aligned
                // place.
                ASSERT_EQ(memory.canFit(at, length), fits);
                if (fits) {
                    memory.allocateAbsSection(name, at, length, false);
                    model.allocateAt(name, at, length);
                }
                break;
            }
            case 1:
                memory.sortHoles();
                model.sortHoles();
                break;
            default: {
                // Gives an alignment of 1, 2, 4 or 8.
                const uint16_t alignment = uint16_t(1u << pick(4));
                const bool fits = model.canFit(length, alignment);
                ASSERT_EQ(memory.canFit(length, alignment), fits);
                if (fits) {
                    memory.allocateSection(name, length, false, alignment);
                    model.allocate(name, length, alignment);
                }
                break;
            }
            }
            // Compared after refused requests too, so a query that disturbed the list would show
            // at the step that caused it.
            ASSERT_EQ(listOf(memory), listOf(model));
            uint32_t largest = 0;
            for (const Range &hole : model.holes())
                largest = std::max(largest, hole.size());
            ASSERT_EQ(memory.largestHole(), largest);
        }
        for (const auto &[name, at] : model.allocated())
            EXPECT_EQ(memory.getAllocatedStart(name), at) << name;
    }
}

}  // namespace
