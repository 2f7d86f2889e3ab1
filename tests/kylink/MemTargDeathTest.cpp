// Broken preconditions of ranges and memories are internal invariants: the
// program stops with the expression that failed, in every build type.

#include "MemTarg.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// The report the always-on check prints, as an extended regular expression.
std::string stop(const std::string &expression)
{
    // The death message is matched as a regular expression, so punctuation in the expression must
    // lose its special meaning: "isLoaded (file)" becomes "isLoaded \(file\)". The line number
    // stays a pattern, so moving a check within MemTarg.cpp does not break a test.
    std::string pattern = "Assertion failed: ";
    for (char c : expression) {
        if (std::string("\\^$.|?*+()[]{}").find(c) != std::string::npos)
            pattern += '\\';
        pattern += c;
    }
    return pattern + ", file MemTarg\\.cpp, line [0-9]+";
}

// Builds a range of four one-byte locations, 0x10..0x13, that ".s" takes whole. The cases below
// count on these bounds and on the range being taken already.
Range section(bool overlay = false)
{
    Range r(0x10, 4, ram, 8);
    std::vector<Range> rest;
    r.allocate(".s", 0x10, 4, rest, overlay);
    return r;
}

struct Case {
    const char *expression;
    std::function<void()> call;
};

TEST(MemTargDeathTest, RangePreconditions)
{
    // A row passes only if its check is the first one to fail, so the rows also pin the order in
    // which a method runs its checks.
    const std::vector<Case> cases = {
        {"cSize > 0", [] { Range(4, 0, ram, 8).getEnd(); }},
        {"cWidthBits", [] { Range(0, 4, rom, 0).getWidth(); }},
        {"cWidthBits", [] { Range(0, 4, rom, 0).bytesPerLocation(); }},
        {"cWidthBits", [] { Range(0, 4, rom, 0).canFit(uint32_t(1), uint16_t(1)); }},
        {"isLoaded (file)", [] { section().getStart("a.o", ".s"); }},
        {"isLoaded (file)", [] { section().size("a.o"); }},
        {"!isAllocated ()",
         [] {
             // The range already holds ".s", so a second name is refused even though one byte at
             // 0x10 lies within the bounds.
             std::vector<Range> rest;
             section().allocate(".t", 0x10, 1, rest, false);
         }},
        {"!isAllocated ()",
         [] {
             std::vector<Range> rest;
             section().allocateActRecs(ActRecSet{{"r", 0}}, 0x10, 1, rest);
         }},
        {"canFit (start, length)",
         [] {
             // Four bytes from 0x11 would end at 0x14, one past the last location, 0x13.
             std::vector<Range> rest;
             Range(0x10, 4, ram, 8).allocate(".t", 0x11, 4, rest, false);
         }},
        {"canFit (start, length)",
         [] {
             // 0xF lies one location below the start of the range.
             std::vector<Range> rest;
             Range(0x10, 4, ram, 8).allocateActRecs(ActRecSet{{"r", 0}}, 0xF, 1, rest);
         }},
        {"isAllocated ()", [] { Range(0x10, 4, ram, 8).load("a.o", 1); }},
        {"isAllocated ()", [] { Range(0x10, 4, ram, 8).load("a.o", 0x10, 1); }},
        {"!isLoaded (file)",
         [] {
             // One byte leaves three of the four free, so the second call trips over the repeated
             // file and not over a full range.
             Range r = section();
             r.load("a.o", 1);
             r.load("a.o", 1);
         }},
        {"!isLoaded (file)",
         [] {
             // An overlay range is expected to take the first load although one byte does not
             // cover its four locations; the last row has a plain range refuse a short absolute
             // load.
             Range r = section(true);
             r.load("a.o", 0x10, 1);
             r.load("a.o", 0x10, 1);
         }},
        {"!loadComplete ()",
         [] {
             Range r = section();
             r.load("a.o", 4);
             r.load("b.o", 1);
         }},
        {"!loadComplete ()",
         [] {
             // The first load fills the range. A length of zero would break the size check as
             // well, so this row fixes that completeness is tested before size.
             Range r = section();
             r.load("a.o", 0x10, 4);
             r.load("b.o", 0x10, 0);
         }},
        {"newPc <= (getEnd () + 1)",
         [] {
             // Loading starts at 0x10, so five bytes would move the pc to 0x15, while getEnd () +
             // 1 is 0x14.
             Range r = section();
             r.load("a.o", 5);
         }},
        {"newPc <= (getEnd () + 1)",
         [] {
             // Being an overlay does not lift the upper bound: a single file must still end inside
             // the range.
             Range r = section(true);
             r.load("a.o", 5);
         }},
        {"start == cStart", [] { section().load("a.o", 0x11, 4); }},
        {"locs (length) == cSize", [] { section().load("a.o", 0x10, 3); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.expression);
        // EXPECT_DEATH runs the call in a child process and matches its stderr, so a stop ends the
        // child and the loop goes on.
        EXPECT_DEATH(c.call(), stop(c.expression));
    }
}

// Sixteen bytes at 0x20..0x2F with ".s" on 0x20..0x23, which leaves one hole of twelve bytes at
// 0x24..0x2F. It is built anew for each call, so no case sees what another did.
Memory bank()
{
    Memory m("bank0", 0x20, 0x2F, ram, false, false, "");
    std::string err;
    EXPECT_TRUE(m.setRangeWidths(8, err));
    m.allocateSection(".s", 4, false, 1);
    return m;
}

TEST(MemTargDeathTest, MemoryPreconditions)
{
    // The lengths sit just past what the hole allows: 13 bytes exceed its twelve, and 12 bytes
    // aligned to 8 would start at 0x28, where eight remain. Address 0x22 falls inside ".s",
    // whereas 0x28 is free, so that row fails on the repeated name alone.
    const std::vector<Case> cases = {
        {"!isAllocated (secName)", [] { bank().allocateSection(".s", 1, false, 1); }},
        {"!isAllocated (secName)", [] { bank().allocateAbsSection(".s", 0x28, 1, false); }},
        {"canFit (length, alignment)", [] { bank().allocateSection(".t", 13, false, 1); }},
        {"canFit (length, alignment)", [] { bank().allocateSection(".t", 12, false, 8); }},
        {"canFit (start, length)", [] { bank().allocateAbsSection(".t", 0x22, 1, false); }},
        {"canFit (length, (unsigned short)1)", [] { bank().allocateActRecs(ActRecSet{{"r", 0}}, 13); }},
        {"isAllocated (secName)", [] { bank().loadSection("a.o", ".t", 1); }},
        {"isAllocated (secName)", [] { bank().loadAbsSection("a.o", ".t", 0x20, 1); }},
        {"isAllocated (secName)", [] { bank().getAllocatedStart(".t"); }},
        {"isAllocated (secName)", [] { bank().getAllocatedSize(".t"); }},
        {"!isLoaded (file, secName)",
         [] {
             Memory m = bank();
             m.loadSection("a.o", ".s", 1);
             m.loadSection("a.o", ".s", 1);
         }},
        {"!isLoaded (file, secName)",
         [] {
             // Start and length match the range exactly, which leaves the earlier load as the one
             // broken rule: a relative load also counts against a later absolute one.
             Memory m = bank();
             m.loadSection("a.o", ".s", 1);
             m.loadAbsSection("a.o", ".s", 0x20, 4);
         }},
        {"isLoaded (file, secName)", [] { bank().getLoadedStart("a.o", ".s"); }},
        {"isLoaded (file, secName)", [] { bank().getLoadedSize("a.o", ".s"); }},
        // A range's own checks stop a memory's operations as well.
        {"cWidthBits", [] { Memory("m", 0, 3, ram, false, false, "").largestHole(); }},
        {"locs (length) == cSize", [] { bank().loadAbsSection("a.o", ".s", 0x20, 3); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.expression);
        EXPECT_DEATH(c.call(), stop(c.expression));
    }
}

}  // namespace
