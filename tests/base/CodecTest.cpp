// The byte codecs, the date text and the ASCII case helpers.
#include "AsciiCase.h"
#include "ByteCodec.h"
#include "DateText.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

TEST(AsciiCase, FoldsAsciiLettersOnly)
{
    EXPECT_TRUE(equalsNoCase("Coff.O", "cOFF.o"));
    EXPECT_FALSE(equalsNoCase("a", "ab"));
    // These two bytes differ by 0x20, just as A and a do, so folding without a check for the
    // letter range would make them equal.
    EXPECT_FALSE(equalsNoCase("\xc4", "\xe4")) << "only ASCII letters fold";
    EXPECT_EQ(asciiUpper("ab1_z"), "AB1_Z");
    EXPECT_EQ(asciiLower("AB1_Z"), "ab1_z");
}

TEST(ByteCodec, LittleEndianRoundTrip)
{
    unsigned char bytes[6] = {};
    putLe16(bytes, 0x1234);
    // The second value starts at offset 2, so the codec must cope with an address that need not be
    // aligned for 32 bits.
    putLe32(bytes + 2, 0xA1B2C3D4u);
    const unsigned char expected[6] = {0x34, 0x12, 0xD4, 0xC3, 0xB2, 0xA1};
    EXPECT_EQ(0, memcmp(bytes, expected, 6));
    EXPECT_EQ(getLe16(bytes), 0x1234);
    EXPECT_EQ(getLe32(bytes + 2), 0xA1B2C3D4u);
}

TEST(DateText, FixedEnglishForm)
{
    // Tests run with TZ=UTC.
    EXPECT_EQ(dateText(0), "Thu Jan 01 00:00:00 1970");
    EXPECT_EQ(dateText(951782400), "Tue Feb 29 00:00:00 2000");
    // The seconds are unsigned: read as signed, this value would be -1, one second before the
    // epoch.
    EXPECT_EQ(dateText(0xFFFFFFFFu), "Sun Feb 07 06:28:15 2106");
}

} // namespace
