// Target memories: best fit, absolute placement, activation-record blocks,
// loads, the hole list's order, fill callbacks and the partial-map rows.

#include "MemTarg.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

// Both ends are inclusive, so a hole of one location has first equal to last.
struct Hole {
    uint32_t first;
    uint32_t last;
    bool operator==(const Hole &) const = default;
};

// GoogleTest uses this operator to print holes when a comparison fails. The stream is set back to
// decimal so that later numbers in the same message are not shown in hex.
std::ostream &operator<<(std::ostream &out, const Hole &h)
{
    return out << "{0x" << std::hex << h.first << "..0x" << h.last << std::dec << "}";
}

// The two strings are overwritten by every callback and keep the last values, while the holes pile
// up in call order.
struct Fills {
    std::string memory;
    std::string fill;
    std::vector<Hole> holes;
};

// The user pointer comes back untyped from fillHoles, so callers must pass the address of a Fills
// and nothing else.
void collect(void *user, const std::string &memName, uint32_t first, uint32_t last, const std::string &fill)
{
    auto *fills = static_cast<Fills *>(user);
    fills->memory = memName;
    fills->fill = fill;
    fills->holes.push_back({first, last});
}

// The hole list in its order, read through the fill callback.
std::vector<Hole> holes(const Memory &m)
{
    // A memory without a fill value makes no callback, so the result is then empty even if holes
    // exist. Tests that inspect holes need a memory built with a fill.
    Fills fills;
    m.fillHoles(collect, &fills);
    return fills.holes;
}

// Sets the width before handing the memory out, because sizing a hole stops the program while the
// width is still zero. The fill defaults to on so that holes() can see the list.
Memory memory(uint32_t start, uint32_t end, uint16_t width, MemType type = ram, bool fill = true)
{
    Memory m("mem", start, end, type, false, fill, fill ? "0x1234" : "");
    std::string err;
    EXPECT_TRUE(m.setRangeWidths(width, err)) << err;
    return m;
}

std::string dump(const Memory &m)
{
    std::ostringstream out;
    m.print(out);
    return out.str();
}

std::string rows(const Memory &m, bool header)
{
    std::ostringstream out;
    m.display(out, header);
    return out.str();
}

TEST(MemoryTest, Queries)
{
    Memory page("page0", 0x0, 0x1FF, rom, true, true, "0x3FFF");
    std::string err;
    ASSERT_TRUE(page.setRangeWidths(14, err));
    EXPECT_EQ(page.getName(), "page0");
    EXPECT_EQ(page.size(), 0x200u);
    // size() counts locations but largestHole() counts bytes: a 14-bit location takes two bytes,
    // so 0x200 locations give 0x400.
    EXPECT_EQ(page.largestHole(), 0x400u);
    EXPECT_EQ(page.type(), rom);
    EXPECT_TRUE(page.isProtected());
    EXPECT_TRUE(page.hasFill());
    EXPECT_EQ(page.getFill(), "0x3FFF");
    // With nothing allocated there is nothing left to load, so an empty memory counts as complete.
    EXPECT_TRUE(page.loadComplete());
    EXPECT_FALSE(page.isAllocated(".code"));
    EXPECT_FALSE(page.isAllocated(".code"));  // looking a name up adds nothing
    EXPECT_EQ(dump(page), "Memory: name=page0 start=0x00000000 end=0x000001ff type=rom protected=1 hasFill=1 "
                          "fill=0x3FFF\n"
                          "          ---Allocated Ranges--- \n"
                          "          ---Unallocated Ranges--- \n"
                          "          Range:    actRecs= end=0x000001ff pc=0x00000000 type=rom isOverlay=0\n");

    Memory none;
    EXPECT_EQ(none.getName(), "");
    EXPECT_EQ(none.type(), ram);
    EXPECT_EQ(none.size(), 1u);
    EXPECT_EQ(holes(none), std::vector<Hole>{});  // no fill value, no callback
}

TEST(MemoryTest, Overlap)
{
    struct Case {
        uint32_t start1, end1, start2, end2;
        bool overlap;
    };
    // End addresses belong to the memory, so sharing the single location 0x7F is an overlap, while
    // 0x7F next to 0x80 is not. The last row puts one location at the very top of the address
    // space, where computing an end plus one in 32 bits would wrap to zero.
    const Case cases[] = {
        {0x0, 0x7F, 0x7F, 0xFF, true},  {0x0, 0x7F, 0x80, 0xFF, false}, {0x80, 0xFF, 0x0, 0x7F, false},
        {0x10, 0x20, 0x0, 0xFF, true},  {0x0, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, true},
    };
    for (const Case &c : cases) {
        // No width is set here, so the answer has to come from the address bounds alone.
        Memory a("a", c.start1, c.end1, ram, false, false, "");
        Memory b("b", c.start2, c.end2, ram, false, false, "");
        EXPECT_EQ(a.overlap(b), c.overlap) << c.start1 << " " << c.start2;
        EXPECT_EQ(b.overlap(a), c.overlap);
    }
}

TEST(MemoryTest, TooLargeForThirtyTwoBitByteSizes)
{
    struct Case {
        uint32_t start, end;
        uint16_t width;
        bool accepted;
    };
    // The size in bytes must fit in 32 bits. 0x0..0xFFFFFFFF at 8 bits is 2^32 bytes, one too
    // many, and 0x0..0x7FFFFFFF at 16 bits reaches the same 2^32. Starting at 0x1 drops one
    // two-byte location, giving 2^32 - 2, which fits.
    const Case cases[] = {
        {0x0, 0xFFFFFFFE, 8, true},   {0x0, 0xFFFFFFFF, 8, false}, {0x0, 0x7FFFFFFF, 8, true},
        {0x0, 0x7FFFFFFF, 16, false}, {0x1, 0x7FFFFFFF, 14, true},
    };
    for (const Case &c : cases) {
        Memory m("big", c.start, c.end, rom, false, false, "");
        std::string err;
        EXPECT_EQ(m.setRangeWidths(c.width, err), c.accepted) << std::hex << c.end << " " << std::dec << c.width;
        if (c.accepted) {
            EXPECT_EQ(err, "");
            // The accepted rows use widths of 8 and 14 bits, which take one and two bytes per
            // location.
            EXPECT_EQ(m.largestHole(), uint32_t(m.size() * (c.width == 8 ? 1 : 2)));
        } else {
            EXPECT_NE(err.find("memory 'big' is too large"), std::string::npos) << err;
        }
    }
}

TEST(MemoryTest, BestFitTakesTheFirstSmallestHoleInListOrder)
{
    // Carve holes of 0x20, 0x10 and 0x10 bytes, in that list order.
    Memory m = memory(0x0, 0x5F, 8);
    m.allocateAbsSection("x", 0x20, 0x10, false);
    m.allocateAbsSection("y", 0x40, 0x10, false);
    ASSERT_EQ(holes(m), (std::vector<Hole>{{0x0, 0x1F}, {0x30, 0x3F}, {0x50, 0x5F}}));
    // Two holes of 0x10 bytes tie for the best fit, and the one at 0x30 comes first in the list.
    m.allocateSection("s", 0x10, false, 1);
    EXPECT_EQ(m.getAllocatedStart("s"), 0x30u);
    m.allocateSection("t", 0x20, false, 1);
    EXPECT_EQ(m.getAllocatedStart("t"), 0x0u);
    EXPECT_EQ(holes(m), (std::vector<Hole>{{0x50, 0x5F}}));
    // The casts choose the overload: a 16-bit second argument is an alignment, a 32-bit one makes
    // the pair a start address and a length. What remains is one hole of 0x10 bytes, so 0x11 is
    // refused.
    EXPECT_FALSE(m.canFit(uint32_t(0x11), uint16_t(1)));
    EXPECT_TRUE(m.canFit(uint32_t(0x10), uint16_t(1)));
}

TEST(MemoryTest, Placements)
{
    struct Case {
        const char *what;
        uint32_t start, end;
        uint16_t width;
        uint32_t length;
        uint16_t alignment;
        uint64_t at;
        // The allocated size in bytes, which is the requested length rounded up to whole
        // locations.
        uint32_t bytes;
        std::vector<Hole> after;
    };
    // Aligning 0x21 to 2 gives 0x22, which strands the single location 0x21 as a hole of its own.
    // Three bytes of a 16-bit memory need two locations, so four bytes are taken and the hole
    // resumes at 0x2. A zero length still gets an aligned address, 0x3 going to 0x4, but uses up
    // nothing.
    const Case cases[] = {
        {"fills from the start", 0x0, 0x1F, 8, 4, 1, 0x0, 4, {{0x4, 0x1F}}},
        {"odd start, alignment 2", 0x21, 0x2F, 8, 4, 2, 0x22, 4, {{0x21, 0x21}, {0x26, 0x2F}}},
        {"whole memory", 0x10, 0x1F, 8, 0x10, 4, 0x10, 0x10, {}},
        {"three bytes of a word memory", 0x0, 0xF, 16, 3, 1, 0x0, 4, {{0x2, 0xF}}},
        {"zero length keeps its hole", 0x3, 0xF, 8, 0, 4, 0x4, 0, {{0x3, 0xF}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Memory m = memory(c.start, c.end, c.width);
        ASSERT_TRUE(m.canFit(c.length, c.alignment));
        m.allocateSection(".s", c.length, false, c.alignment);
        EXPECT_TRUE(m.isAllocated(".s"));
        EXPECT_EQ(m.getAllocatedStart(".s"), c.at);
        EXPECT_EQ(m.getAllocatedSize(".s"), c.bytes);
        EXPECT_EQ(holes(m), c.after);
    }
}

TEST(MemoryTest, AbsoluteSectionSplitsItsHoleLeftThenRight)
{
    Memory m = memory(0x0, 0xFF, 16, rom);
    // At two bytes per location, 0x20 bytes cover 0x40..0x4F. From 0xF0 there are sixteen
    // locations left, again 0x20 bytes, so a length of 0x21 would need location 0x100.
    ASSERT_TRUE(m.canFit(uint32_t(0x40), uint32_t(0x20)));
    EXPECT_FALSE(m.canFit(uint32_t(0xF0), uint32_t(0x21)));
    m.allocateAbsSection(".abs", 0x40, 0x20, false);
    EXPECT_EQ(m.getAllocatedStart(".abs"), 0x40u);
    EXPECT_EQ(m.getAllocatedSize(".abs"), 0x20u);
    EXPECT_EQ(holes(m), (std::vector<Hole>{{0x0, 0x3F}, {0x50, 0xFF}}));
    EXPECT_FALSE(m.canFit(uint32_t(0x4F), uint32_t(1)));
    // An empty absolute section takes the smallest hole, which moves to the end.
    m.allocateAbsSection(".empty", 0x4F, 0, false);
    // An empty section keeps the address it asked for, even though 0x4F already belongs to ".abs".
    EXPECT_EQ(m.getAllocatedStart(".empty"), 0x4Fu);
    EXPECT_EQ(m.getAllocatedSize(".empty"), 0u);
    // The hole at 0x0..0x3F is 0x80 bytes and the one at 0x50..0xFF is 0x160, so the first is the
    // one that moves.
    EXPECT_EQ(holes(m), (std::vector<Hole>{{0x50, 0xFF}, {0x0, 0x3F}}));
}

TEST(MemoryTest, ZeroLengthSectionMovesTheSmallestHoleToTheEnd)
{
    Memory m = memory(0x0, 0x3F, 8);
    m.allocateAbsSection("a", 0x10, 0x8, false);  // holes 0x0-0xF, 0x18-0x3F
    m.allocateAbsSection("b", 0x20, 0x8, false);  // 0x0-0xF, 0x18-0x1F, 0x28-0x3F
    ASSERT_EQ(holes(m), (std::vector<Hole>{{0x0, 0xF}, {0x18, 0x1F}, {0x28, 0x3F}}));
    // The holes measure 16, 8 and 24 bytes, so the middle one is the smallest and is used for the
    // placement.
    m.allocateSection("z", 0, false, 0x10);
    EXPECT_EQ(m.getAllocatedStart("z"), 0x20u);  // aligned start of the 8-byte hole, outside it
    EXPECT_EQ(holes(m), (std::vector<Hole>{{0x0, 0xF}, {0x28, 0x3F}, {0x18, 0x1F}}));
}

TEST(MemoryTest, ZeroLengthAllocationInAFullMemory)
{
    Memory m = memory(0x21, 0x24, 8);
    m.allocateSection("all", 4, false, 1);
    // A full memory reports zero for its largest hole, yet the empty requests below must still be
    // accepted, even at 0x100, which lies outside the memory.
    ASSERT_EQ(m.largestHole(), 0u);
    EXPECT_TRUE(m.canFit(uint32_t(0), uint16_t(2)));
    EXPECT_TRUE(m.canFit(uint32_t(0x100), uint32_t(0)));
    m.allocateSection("rel", 0, false, 2);
    m.allocateAbsSection("abs", 0x100, 0, false);
    m.allocateActRecs(ActRecSet{{"r1", 0}, {"r2", 0}}, 0);
    // Without a hole to start from, the address comes from the memory's start: 0x21 aligned to 2
    // is 0x22, and the records sit at 0x21 with offset zero.
    EXPECT_EQ(m.getAllocatedStart("rel"), 0x22u);
    EXPECT_EQ(m.getAllocatedStart("abs"), 0x100u);
    EXPECT_EQ(m.getAllocatedStart("r2"), 0x21u);
    for (const char *name : {"rel", "abs", "r1"})
        EXPECT_EQ(m.getAllocatedSize(name), 0u) << name;
    EXPECT_EQ(holes(m), std::vector<Hole>{});
    m.loadSection("a.o", "rel", 0);
    EXPECT_EQ(m.getLoadedStart("a.o", "rel"), 0x22u);
    // The rows follow the address and not the name, which is why "rel" at 0x22 comes before "abs"
    // at 0x100.
    EXPECT_EQ(rows(m, false), "       mem   0x000021   0x000024                  all   0x000021   0x000004\n"
                              "                                                   r1   0x000021   0x000000\n"
                              "                                                   r2   0x000021   0x000000\n"
                              "                                                  rel   0x000022   0x000000\n"
                              "                                                  abs   0x000100   0x000000\n"
                              "\n");
}

TEST(MemoryTest, ActivationRecordBlocks)
{
    Memory m = memory(0x20, 0x7F, 8);
    m.allocateSection(".udata", 0x10, false, 1);  // 0x20-0x2F
    // The numbers are offsets into the block, not sizes. Two records may share an offset, as f_act
    // and h_act do at 4; the block length is passed separately.
    ActRecSet records{{"f_act", 4}, {"g_act", 0}, {"h_act", 4}};
    ASSERT_TRUE(m.canFit(uint32_t(8), uint16_t(1)));
    // The block takes 0x30..0x37, the first eight bytes after ".udata", so offset 4 becomes
    // address 0x34.
    m.allocateActRecs(records, 8);
    EXPECT_EQ(m.getAllocatedStart("g_act"), 0x30u);
    EXPECT_EQ(m.getAllocatedStart("f_act"), 0x34u);
    EXPECT_EQ(m.getAllocatedStart("h_act"), 0x34u);
    EXPECT_EQ(m.getAllocatedSize("f_act"), 8u);  // the whole block
    EXPECT_EQ(holes(m), (std::vector<Hole>{{0x38, 0x7F}}));

    // Each record's entry loads on its own, at the block start plus its offset.
    m.loadSection("f.o", "f_act", 2);
    m.loadSection("g.o", "g_act", 4);
    EXPECT_EQ(m.getLoadedStart("f.o", "f_act"), 0x34u);
    EXPECT_EQ(m.getLoadedStart("g.o", "g_act"), 0x30u);
    EXPECT_EQ(m.getLoadedSize("f.o", "f_act"), 2u);
    EXPECT_TRUE(m.isLoaded("f.o", "f_act"));
    EXPECT_FALSE(m.isLoaded("f.o", "g_act"));
    EXPECT_FALSE(m.loadComplete());

    // A record placed again is replaced, not refused.
    m.allocateActRecs(ActRecSet{{"h_act", 2}}, 4);
    // The new block starts at the remaining hole, 0x38, and the offset of 2 makes 0x3A.
    EXPECT_EQ(m.getAllocatedStart("h_act"), 0x3Au);
    // A row shows the start and length of the whole block, not of the record: f_act is listed at
    // 0x30 although getAllocatedStart gives 0x34.
    EXPECT_EQ(rows(m, true),
              "    Memory      Start        End              Section    Address Size(Bytes)\n"
              " ---------  ---------  ---------            ---------  ---------  ---------\n"
              "       mem   0x000020   0x00007f               .udata   0x000020   0x000010\n"
              "                                                f_act   0x000030   0x000008\n"
              "                                                g_act   0x000030   0x000008\n"
              "                                                h_act   0x000038   0x000004\n"
              "\n");
}

TEST(MemoryTest, Loads)
{
    Memory m = memory(0x0, 0xFF, 16, rom);
    // Ten bytes are five 16-bit locations. a.o's three bytes round up to two locations, so b.o
    // starts at 0x2, and its six bytes fill the remaining three.
    m.allocateSection(".code", 10, false, 1);
    m.allocateSection(".ovr", 4, true, 1);
    m.loadSection("a.o", ".code", 3);
    m.loadSection("b.o", ".code", 6);
    m.loadSection("a.o", ".ovr", 4);
    // Files in an overlay section start at the same address, so this load does not follow a.o's.
    m.loadSection("b.o", ".ovr", 2);
    EXPECT_EQ(m.getLoadedStart("a.o", ".code"), 0x0u);
    EXPECT_EQ(m.getLoadedStart("b.o", ".code"), 0x2u);
    EXPECT_EQ(m.getLoadedSize("a.o", ".code"), 3u);
    EXPECT_EQ(m.getLoadedStart("a.o", ".ovr"), m.getLoadedStart("b.o", ".ovr"));
    EXPECT_FALSE(m.loadComplete());  // an overlay never completes

    Memory abs = memory(0x0, 0xFF, 16, rom);
    abs.allocateAbsSection(".abs", 0x10, 5, false);
    // An absolute load has to cover its range. Lengths are compared in locations, so five bytes
    // match the three locations allocated for five bytes.
    abs.loadAbsSection("c.o", ".abs", 0x10, 5);
    EXPECT_EQ(abs.getLoadedStart("c.o", ".abs"), 0x10u);
    // The loaded size is the length the file brought, not rounded up to the six bytes its
    // locations hold.
    EXPECT_EQ(abs.getLoadedSize("c.o", ".abs"), 5u);
    EXPECT_TRUE(abs.loadComplete());
}

TEST(MemoryTest, DisplayRows)
{
    // The rows must print before any width is set, and a memory without sections still gets a row.
    Memory empty("page0", 0x0, 0x1FFFF, rom, false, false, "");
    EXPECT_EQ(rows(empty, false), "     page0   0x000000   0x01ffff                                           \n\n");

    // Names wider than their column are printed in full and push the rest of the row to the right.
    Memory named("a_very_long_memory_name", 0x0, 0xFF, ram, false, false, "");
    std::string err;
    ASSERT_TRUE(named.setRangeWidths(8, err));
    named.allocateAbsSection(".later", 0x80, 1, false);
    named.allocateAbsSection(".a_section_name_longer_than_twenty", 0x10, 2, false);
    EXPECT_EQ(rows(named, false), "a_very_long_memory_name   0x000000   0x0000ff .a_section_name_longer_than_twenty "
                                  "  0x000010   0x000002\n"
                                  "                                               .later   0x000080   0x000001\n"
                                  "\n");
}

TEST(MemoryTest, PrintShowsAllocatedRangesByNameAndHolesInListOrder)
{
    Memory m("page0", 0x0, 0x1FF, rom, false, true, "0x1234");
    std::string err;
    ASSERT_TRUE(m.setRangeWidths(16, err));
    // Two bytes take the single location 0x100 and leave holes of 0x200 bytes below and 0x1FE
    // above. Best fit therefore puts ".code" above, at 0x101.
    m.allocateAbsSection(".reset", 0x100, 2, false);
    m.allocateSection(".code", 6, false, 1);
    m.loadSection("a.o", ".code", 3);
    m.loadSection("b.o", ".code", 2);
    // ".code" was allocated second and comes first, since the allocated part is ordered by name.
    // Its pc of 0x104 is one past its end because both loads together fill it, while the pc of
    // ".reset" stays at its start because nothing was loaded there.
    EXPECT_EQ(dump(m), "Memory: name=page0 start=0x00000000 end=0x000001ff type=rom protected=0 hasFill=1 fill=0x1234\n"
                       "          ---Allocated Ranges--- \n"
                       "          Range:   allocName=.code start=0x00000101 size=0x00000006 end=0x00000103 "
                       "pc=0x00000104 type=rom isOverlay=0\n"
                       "                    Loaded Section: file=a.o start=0x00000101 size=0x00000003 "
                       "end=0x00000102\n"
                       "                    Loaded Section: file=b.o start=0x00000103 size=0x00000002 "
                       "end=0x00000103\n"
                       "          Range:   allocName=.reset start=0x00000100 size=0x00000002 end=0x00000100 "
                       "pc=0x00000100 type=rom isOverlay=0\n"
                       "          ---Unallocated Ranges--- \n"
                       "          Range:    actRecs= end=0x000000ff pc=0x00000000 type=rom isOverlay=0\n"
                       "          Range:    actRecs= end=0x000001ff pc=0x00000104 type=rom isOverlay=0\n");
}

TEST(MemoryTest, FillHolesCallsOncePerHoleOnlyWithAFillValue)
{
    // This memory has holes on both sides of ".abs"; without a fill value they are still not
    // reported.
    Memory plain = memory(0x0, 0xFF, 16, rom, false);
    plain.allocateAbsSection(".abs", 0x10, 2, false);
    EXPECT_EQ(holes(plain), std::vector<Hole>{});

    Memory filled = memory(0x0, 0xFF, 16, rom, true);
    filled.allocateAbsSection(".abs", 0x10, 2, false);
    Fills fills;
    filled.fillHoles(collect, &fills);
    EXPECT_EQ(fills.memory, "mem");
    EXPECT_EQ(fills.fill, "0x1234");
    EXPECT_EQ(fills.holes, (std::vector<Hole>{{0x0, 0xF}, {0x11, 0xFF}}));
}

TEST(MemoryTest, SortHolesMakesTheListSizeOrder)
{
    Memory m = memory(0x0, 0xFF, 8);
    m.allocateAbsSection("a", 0x10, 0x10, false);  // left 0x0-0xF (16), right 0x20-0xFF (224)
    m.allocateAbsSection("b", 0x80, 0x70, false);  // sorted: 0x0-0xF, 0x20-0xFF; then 0x20-0x7F, 0xF0-0xFF
    ASSERT_EQ(holes(m), (std::vector<Hole>{{0x0, 0xF}, {0x20, 0x7F}, {0xF0, 0xFF}}));
    m.sortHoles();
    // The sizes before sorting are 16, 96 and 16 bytes. The two equal holes keep their order in
    // the list, so 0x0 stays ahead of 0xF0.
    EXPECT_EQ(holes(m), (std::vector<Hole>{{0x0, 0xF}, {0xF0, 0xFF}, {0x20, 0x7F}}));
    EXPECT_EQ(m.largestHole(), 0x60u);
}

TEST(MemoryTest, CopiesAreIndependent)
{
    Memory m = memory(0x0, 0xFF, 8);
    m.allocateSection(".a", 4, false, 1);
    // The copy is taken while ".a" exists in both, so loading a file into the copy's ".a" shows
    // whether the ranges themselves were duplicated.
    Memory copy = m;
    copy.allocateSection(".b", 4, false, 1);
    copy.loadSection("x.o", ".a", 4);
    EXPECT_FALSE(m.isAllocated(".b"));
    EXPECT_FALSE(m.isLoaded("x.o", ".a"));
    EXPECT_EQ(holes(m), (std::vector<Hole>{{0x4, 0xFF}}));
}

TEST(MemoryTest, SlotsAnswerAsTheNamesDo)
{
    // The allocators' handles and the names reach the same allocation, in
    // the memory and in a copy of it, whichever way it was made.
    Memory m = memory(0x0, 0xFF, 8);
    const Memory::Slot code = m.addSection(".code", 6, false, 2);
    const Memory::Slot abs = m.addAbsSection(".abs", 0x40, 4, false);
    // The slots come back in the order of the set, which sorts by offset. g_act at 0 is therefore
    // recs[0] and f_act at 2 is recs[1], the reverse of how they are written here.
    const std::vector<Memory::Slot> recs = m.addActRecs(ActRecSet{{"f_act", 2}, {"g_act", 0}}, 4);
    ASSERT_EQ(recs.size(), 2u);
    const Memory::Slot named = m.allocateSection(".named", 3, false, 1);
    // Loads by slot and by name alternate on the same section, so b.o has to land at 0x2, right
    // behind a.o's two bytes.
    m.loadSection("a.o", code, 2);
    m.loadSection("b.o", ".code", 4);
    m.loadAbsSection("a.o", abs, 0x40, 4);
    m.loadSection("a.o", recs[0], 1);  // g_act, at offset 0
    m.loadSection("b.o", "f_act", 2);

    const Memory copy = m;
    // The slots were handed out by m, and using them on the copy requires that a slot does not tie
    // itself to one memory object.
    for (const Memory *mem : std::initializer_list<const Memory *>{&m, &copy}) {
        const struct
        {
            const char *name;
            Memory::Slot slot;
        } cases[] = {{".code", code}, {".abs", abs}, {"g_act", recs[0]}, {"f_act", recs[1]}, {".named", named}};
        for (const auto &c : cases) {
            SCOPED_TRACE(c.name);
            ASSERT_TRUE(mem->isAllocated(c.name));
            EXPECT_EQ(mem->getAllocatedStart(c.slot), mem->getAllocatedStart(c.name));
            EXPECT_EQ(mem->getAllocatedSize(c.slot), mem->getAllocatedSize(c.name));
        }
        EXPECT_EQ(mem->getLoadedStart("b.o", code), 2u);
        EXPECT_EQ(mem->getLoadedSize("b.o", code), 4u);
        EXPECT_EQ(mem->getLoadedStart("a.o", abs), 0x40u);
        EXPECT_EQ(mem->getAllocatedStart(recs[1]), mem->getAllocatedStart(recs[0]) + 2);
        // b.o was loaded into f_act by name and is looked up here by slot.
        EXPECT_EQ(mem->getLoadedStart("b.o", recs[1]), mem->getLoadedStart("b.o", "f_act"));
    }
    // The dumps list the allocations by name, however they were made.
    EXPECT_LT(dump(m).find("allocName=.abs"), dump(m).find("allocName=.code"));
    EXPECT_EQ(dump(m), dump(copy));
}

TEST(MemoryTest, ComparatorsOrderBySecondMemberOnly)
{
    // Records with equal second members are both kept, and they stay in insertion order: "z"
    // precedes "a". Code that walks the set depends on this for a repeatable layout.
    ActRecSet set;
    set.insert({"z", 2});
    set.insert({"a", 2});
    set.insert({"m", 1});
    std::vector<std::string> order;
    for (const auto &p : set)
        order.push_back(p.first);
    EXPECT_EQ(order, (std::vector<std::string>{"m", "z", "a"}));

    Memory small, large;
    memsize_less less;
    EXPECT_TRUE(less(std::make_pair(&large, 1u), std::make_pair(&small, 2u)));
    // With equal sizes the pointers must not break the tie, so neither pair may count as less.
    EXPECT_FALSE(less(std::make_pair(&small, 2u), std::make_pair(&large, 2u)));
}

}  // namespace
