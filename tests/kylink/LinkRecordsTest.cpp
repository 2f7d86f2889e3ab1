/*
 * Pins down how the two link records compare and print. A section description is ordered by its
 * name and a stack description by its size, so records that differ only in their memories count as
 * equal.
 */
#include "SecDesc.h"
#include "StkDesc.h"

#include <gtest/gtest.h>

#include <sstream>

TEST(SectionDescTest, ComparesByNameAlone)
{
    EXPECT_EQ(SectionDesc(".text", "page0", ""), SectionDesc(".text", "", "gpr"));
    EXPECT_FALSE(SectionDesc(".text", "p", "") == SectionDesc(".Text", "p", ""));
    // The explicit length 3 keeps the zero byte in the name; a comparison that stopped at the zero
    // would call the two names equal.
    EXPECT_FALSE(SectionDesc("ab", "", "") == SectionDesc(std::string("ab\0", 3), "", ""));
    // Byte order with unsigned bytes; a prefix comes first.
    EXPECT_LT(SectionDesc("ab", "", ""), SectionDesc("abc", "", ""));
    EXPECT_LT(SectionDesc("B", "", ""), SectionDesc("a", "", ""));
    // As an unsigned byte 0xe9 is 233 and follows 'z' at 122; as a signed char it would be -23 and
    // come first.
    EXPECT_LT(SectionDesc("z", "", ""), SectionDesc("\xe9", "", ""));
    EXPECT_FALSE(SectionDesc("x", "1", "") < SectionDesc("x", "2", ""));

    const SectionDesc empty;
    EXPECT_EQ(empty.getName() + empty.getLoadMemory() + empty.getRunMemory(), "");
    const SectionDesc copy = SectionDesc("s", "rom", "ram");
    EXPECT_EQ(copy.getName() + "|" + copy.getLoadMemory() + "|" + copy.getRunMemory(), "s|rom|ram");
}

TEST(SectionDescTest, Prints)
{
    std::ostringstream out;
    SectionDesc(".idata", "page", "gpr0").print(out);
    SectionDesc("x", "", "").print(out);
    EXPECT_EQ(out.str(), "SectionDesc:  cName=.idata, cLoadMemory=page, cRunMemory=gpr0\n"
                         "SectionDesc:  cName=x, cLoadMemory=, cRunMemory=\n");
}

TEST(StackDescTest, ComparesBySizeAndPrints)
{
    EXPECT_EQ(StackDesc(256, "a"), StackDesc(256, "b"));
    // The memory names are in the opposite order, so only the size can give this result.
    EXPECT_LT(StackDesc(1, "z"), StackDesc(2, "a"));
    EXPECT_FALSE(StackDesc(2, "a") < StackDesc(2, "b"));
    EXPECT_EQ(StackDesc(0xFFFFFFFFu, "m").getSize(), 0xFFFFFFFFu);

    std::ostringstream out;
    StackDesc(256, "").print(out);
    StackDesc(0x40, "gpr1").print(out);
    EXPECT_EQ(out.str(), "StackDesc:  cSize=0x00000100, cRunMemory=\n"
                         "StackDesc:  cSize=0x00000040, cRunMemory=gpr1\n");
}
