// Ranges of a target memory: unit arithmetic, fit tests, the split of a hole
// into a section and its remainders, loads and the developer dump.

#include "MemTarg.h"

#include "support/Printed.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

// A start and a size in locations; the defaulted equality lets a whole list of ranges be compared
// with one EXPECT_EQ.
struct Extent {
    uint32_t start;
    uint64_t size;
    bool operator==(const Extent &) const = default;
};

// Lets a failed comparison print its extents in hex; the base goes back to decimal at the end
// because the stream keeps it for whatever is written next.
std::ostream &operator<<(std::ostream &out, const Extent &e)
{
    return out << "{0x" << std::hex << e.start << ", 0x" << e.size << std::dec << "}";
}

std::vector<Extent> extents(const std::vector<Range> &ranges)
{
    std::vector<Extent> result;
    for (const Range &r : ranges)
        result.push_back({r.getStart(), r.sizeInLocations()});
    return result;
}

using kytest::dump;

TEST(RangeTest, LocationsAndBytes)
{
    struct Case {
        uint16_t width;
        uint32_t length;
        uint32_t locs;
    };
    // Bytes round up to whole locations: 3 bytes at width 16 take 2. In the last case, adding 1
    // before halving in 32 bits would wrap 0xFFFFFFFF to 0, where 0x80000000 is expected.
    const Case cases[] = {
        {16, 0, 0}, {16, 3, 2}, {16, 4, 2}, {14, 5, 3}, {12, 1, 1}, {8, 0, 0}, {8, 7, 7}, {8, 0xFFFFFFFF, 0xFFFFFFFF},
        {16, 0xFFFFFFFF, 0x80000000},
    };
    for (const Case &c : cases) {
        Range r(0, 0x10, rom, c.width);
        SCOPED_TRACE("width " + std::to_string(c.width) + " length " + std::to_string(c.length));
        EXPECT_EQ(r.locs(c.length), c.locs);
        EXPECT_EQ(r.bytesPerLocation(), c.width == 8 ? 1 : 2);
        EXPECT_EQ(r.size(), 0x10u * r.bytesPerLocation());
    }
}

TEST(RangeTest, DefaultRangeIsAnEmptyByteWideDataRange)
{
    Range r;
    EXPECT_EQ(r.getStart(), 0u);
    EXPECT_EQ(r.sizeInLocations(), 0u);
    EXPECT_EQ(r.getWidth(), 8);
    EXPECT_FALSE(r.isAllocated());
    // canFit has two overloads told apart by the second argument: a uint16_t is an alignment, a
    // uint32_t is a length after a fixed start. The casts pick the first.
    EXPECT_FALSE(r.canFit(uint32_t(1), uint16_t(1)));
    EXPECT_EQ(dump(r), "Range:    actRecs= pc=0x00000000 type=ram isOverlay=0\n");
}

TEST(RangeTest, FitAtAnAlignment)
{
    struct Case {
        const char *what;
        uint32_t start;
        uint64_t size;
        uint16_t width;
        uint32_t length;
        uint16_t alignment;
        bool fits;
    };
    // The start is rounded up before the fit is judged: start 3 at alignment 2 becomes 4, which
    // leaves 4 of the 5 locations, so 4 bytes fit and 5 don't. Start 0xFFFFFFF1 at alignment 0x20
    // rounds to 0x100000000, which cut to 32 bits would be address 0.
    const Case cases[] = {
        {"odd start skips one location", 3, 5, 8, 4, 2, true},
        {"odd start, one location short", 3, 5, 8, 5, 2, false},
        {"aligned start fills the hole", 4, 4, 8, 4, 4, true},
        {"aligned start beyond the hole", 1, 2, 8, 1, 4, false},
        {"two bytes per location", 0, 4, 16, 8, 1, true},
        {"odd byte count takes a whole location", 0, 4, 16, 9, 1, false},
        {"zero length fits an empty range", 7, 0, 8, 0, 8, true},
        {"empty range takes nothing", 7, 0, 8, 1, 1, false},
        {"top of the address space", 0xFFFFFFF0, 0x10, 8, 0x10, 1, true},
        {"one past the top never wraps", 0xFFFFFFF0, 0x10, 8, 0x11, 1, false},
        {"alignment past the top never wraps", 0xFFFFFFF1, 0xF, 8, 1, 0x20, false},
        {"alignment 0 counts as 1", 5, 3, 8, 3, 0, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Range(c.start, c.size, ram, c.width).canFit(c.length, c.alignment), c.fits);
    }
}

TEST(RangeTest, FitAtAFixedStart)
{
    struct Case {
        const char *what;
        uint32_t start;
        uint32_t length;
        bool fits;
    };
    // A hole of 0x100 locations at 0xFFFFFF00 on a byte-wide memory.
    const Case cases[] = {
        {"below the hole", 0xFFFFFEFF, 1, false},
        {"at the start", 0xFFFFFF00, 0x100, true},
        {"one byte too long", 0xFFFFFF00, 0x101, false},
        {"last location", 0xFFFFFFFF, 1, true},
        {"past the last location, where 32 bits would wrap", 0xFFFFFFFF, 2, false},
        {"zero length outside the hole", 5, 0, true},
    };
    // The end of this hole, 0x100000000, has no 32-bit form. Two bytes at 0xFFFFFFFF end at
    // 0x100000001, which would wrap to 1 and seem to lie before the end.
    Range hole(0xFFFFFF00, 0x100, ram, 8);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(hole.canFit(c.start, c.length), c.fits);
    }
    EXPECT_FALSE(Range(4, 0, ram, 8).canFit(uint32_t(4), uint32_t(1)));
}

TEST(RangeTest, AllocationSplitsTheHole)
{
    struct Case {
        const char *what;
        uint32_t holeStart;
        uint64_t holeSize;
        uint16_t width;
        uint32_t start;
        uint32_t length;
        Extent section;
        std::vector<Extent> remainders;
    };
    // Three bytes at width 14 take locations 2 and 3, so the right remainder starts at 4 and has
    // 0xC of the 0x10 locations. A section that reaches an edge of the hole leaves no empty
    // remainder on that side, and one of zero length leaves the hole in one piece, even when its
    // start lies inside.
    const Case cases[] = {
        {"middle: left then right", 0x0, 0x10, 8, 0x4, 8, {0x4, 8}, {{0x0, 4}, {0xC, 4}}},
        {"whole hole", 0x20, 0x10, 8, 0x20, 0x10, {0x20, 0x10}, {}},
        {"at the start", 0x20, 0x10, 8, 0x20, 4, {0x20, 4}, {{0x24, 0xC}}},
        {"at the end", 0x20, 0x10, 8, 0x2C, 4, {0x2C, 4}, {{0x20, 0xC}}},
        {"odd bytes on a word memory", 0x0, 0x10, 14, 0x2, 3, {0x2, 2}, {{0x0, 2}, {0x4, 0xC}}},
        {"top of the address space", 0xFFFFFFF0, 0x10, 8, 0xFFFFFFF8, 8, {0xFFFFFFF8, 8}, {{0xFFFFFFF0, 8}}},
        {"zero length keeps the whole hole", 0x20, 0x10, 8, 0x24, 0, {0x24, 0}, {{0x20, 0x10}}},
        {"zero length outside the hole", 0x20, 0x10, 8, 0x300, 0, {0x300, 0}, {{0x20, 0x10}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Range r(c.holeStart, c.holeSize, rom, c.width);
        std::vector<Range> remainders{Range(0x999, 1, ram, 8)};
        // allocate turns r itself into the section; only what is left of the hole goes into the
        // list.
        r.allocate(".code", c.start, c.length, remainders, false);
        EXPECT_TRUE(r.isAllocated());
        EXPECT_EQ((Extent{r.getStart(), r.sizeInLocations()}), c.section);
        // Appended after what the list already held.
        remainders.erase(remainders.begin());
        EXPECT_EQ(extents(remainders), c.remainders);
        // What is left keeps the width and memory type of the hole and stays unallocated. The type
        // is read from the dump text here.
        for (const Range &rest : remainders) {
            EXPECT_FALSE(rest.isAllocated());
            EXPECT_EQ(rest.getWidth(), c.width);
            EXPECT_NE(dump(rest).find(" type=rom "), std::string::npos);
        }
    }
}

TEST(RangeTest, ActivationRecordBlock)
{
    ActRecSet records;
    records.insert({"b", 4});
    records.insert({"a", 0});
    records.insert({"c", 6});
    records.insert({"b", 6});  // equal offsets keep insertion order: this b comes last and wins
    Range block(0x20, 0x60, ram, 8);
    std::vector<Range> remainders;
    block.allocateActRecs(records, 0x20, 8, remainders);
    EXPECT_TRUE(block.isAllocated());
    EXPECT_EQ(block.getStart("a"), 0x20u);
    // A record's address is the block's start plus its offset: 0x20 + 6 for b. A name not in the
    // set gives the start itself.
    EXPECT_EQ(block.getStart("b"), 0x26u);
    EXPECT_EQ(block.getStart("unknown"), 0x20u);
    EXPECT_EQ(extents(remainders), (std::vector<Extent>{{0x28, 0x58}}));
    block.load("f.o", 2);
    EXPECT_EQ(block.getStart("f.o", "c"), 0x26u);
    // The load of 2 bytes moves pc to 0x22, while end stays at the block's last location, 0x27. b
    // is listed once though it was inserted twice.
    EXPECT_EQ(dump(block), "Range:    actRecs=a, b, c end=0x00000027 pc=0x00000022 type=ram isOverlay=0\n"
                           "                    Loaded Section: file=f.o start=0x00000020 size=0x00000002 "
                           "end=0x00000021\n");
}

TEST(RangeTest, RelativeLoadsFollowEachOther)
{
    Range r(0x100, 4, rom, 16);
    std::vector<Range> remainders;
    r.allocate(".code", 0x100, 8, remainders, false);
    r.load("a.o", 3);  // two locations, three bytes recorded
    // An empty load doesn't move the load point, so b.o and c.o both start at 0x102.
    r.load("b.o", 0);
    r.load("c.o", 4);
    EXPECT_EQ(r.getStart("a.o", ".code"), 0x100u);
    EXPECT_EQ(r.size("a.o"), 3u);
    EXPECT_EQ(r.getStart("b.o", ".code"), 0x102u);
    EXPECT_EQ(r.getStart("c.o", ".code"), 0x102u);
    // 2 + 0 + 2 locations fill the section's 4, although only 7 of its 8 bytes are recorded.
    EXPECT_TRUE(r.loadComplete());
    r.load("d.o", 0);  // an empty contribution is still taken once full
    EXPECT_EQ(r.getStart("d.o", ".code"), 0x104u);
    // Sizes are in bytes and ends are last locations, so 8 bytes from 0x100 end at 0x103. An empty
    // load has no last location and prints no end.
    EXPECT_EQ(dump(r), "Range:   allocName=.code start=0x00000100 size=0x00000008 end=0x00000103 pc=0x00000104 "
                       "type=rom isOverlay=0\n"
                       "                    Loaded Section: file=a.o start=0x00000100 size=0x00000003 end=0x00000101\n"
                       "                    Loaded Section: file=b.o start=0x00000102 size=0x00000000\n"
                       "                    Loaded Section: file=c.o start=0x00000102 size=0x00000004 end=0x00000103\n"
                       "                    Loaded Section: file=d.o start=0x00000104 size=0x00000000\n");
}

TEST(RangeTest, LoadPointReachesThePastTheTopLocation)
{
    // The section covers the last two addresses, so a full load leaves the load point at
    // 0xFFFFFFFE + 2 = 0x100000000, a value that needs more than 32 bits.
    Range r(0xFFFFFFFE, 2, ram, 8);
    std::vector<Range> remainders;
    r.allocate(".udata", 0xFFFFFFFE, 2, remainders, false);
    r.load("a.o", 2);
    EXPECT_TRUE(r.loadComplete());
    r.load("b.o", 0);
    EXPECT_EQ(r.getStart("b.o", ".udata"), 0x100000000u);
    EXPECT_NE(dump(r).find(" pc=0x100000000 "), std::string::npos);
}

TEST(RangeTest, OverlayLoadsAllStartAtTheRangeStart)
{
    Range r(0x40, 8, ram, 8);
    std::vector<Range> remainders;
    r.allocate(".ovr", 0x40, 8, remainders, true);
    r.load("a.o", 8);
    r.load("b.o", 5);
    r.load("c.o", 0);
    for (const char *file : {"a.o", "b.o", "c.o"})
        EXPECT_EQ(r.getStart(file, ".ovr"), 0x40u) << file;
    // Overlay loads share the same locations and don't add up, so even a.o, which fills all 8,
    // doesn't complete the range.
    EXPECT_FALSE(r.loadComplete());
    EXPECT_NE(dump(r).find("isOverlay=1"), std::string::npos);
}

TEST(RangeTest, AbsoluteLoads)
{
    Range word(0x10, 8, rom, 16);
    std::vector<Range> remainders;
    // Three bytes at width 16 take two locations, hence size 4 in the dump; the load of 3 bytes
    // below covers both and completes the section.
    word.allocate(".abs", 0x10, 3, remainders, false);
    word.load("a.o", 0x10, 3);
    EXPECT_EQ(word.size("a.o"), 3u);  // the odd length is what is recorded
    EXPECT_TRUE(word.loadComplete());
    EXPECT_EQ(dump(word), "Range:   allocName=.abs start=0x00000010 size=0x00000004 end=0x00000011 pc=0x00000012 "
                          "type=rom isOverlay=0\n"
                          "                    Loaded Section: file=a.o start=0x00000010 size=0x00000003 "
                          "end=0x00000011\n");

    Range overlay(0x10, 8, ram, 8);
    overlay.allocate(".ovr", 0x10, 4, remainders, true);
    overlay.load("a.o", 0x10, 4);
    overlay.load("b.o", 0x10, 2);
    EXPECT_EQ(overlay.getStart("b.o", ".ovr"), 0x10u);
    EXPECT_FALSE(overlay.loadComplete());

    Range empty(0x10, 8, ram, 8);
    // A section of zero length still has a start, and a load of zero bytes there completes it; the
    // dump shows no end.
    empty.allocate(".none", 0x13, 0, remainders, false);
    empty.load("a.o", 0x13, 0);
    EXPECT_TRUE(empty.loadComplete());
    EXPECT_EQ(dump(empty), "Range:   allocName=.none start=0x00000013 size=0x00000000 pc=0x00000013 type=ram "
                           "isOverlay=0\n"
                           "                    Loaded Section: file=a.o start=0x00000013 size=0x00000000\n");
}

TEST(RangeTest, CopiesAreIndependent)
{
    ActRecSet records{{"a", 0}};
    Range block(0, 8, ram, 8);
    std::vector<Range> remainders;
    block.allocateActRecs(records, 0, 4, remainders);
    Range copy = block;
    // The load goes into the copy's own list; the record names came along with the copy.
    copy.load("a.o", 4);
    EXPECT_TRUE(copy.isLoaded("a.o"));
    EXPECT_FALSE(block.isLoaded("a.o"));
    EXPECT_EQ(copy.actRecNames(), block.actRecNames());
}

}  // namespace
