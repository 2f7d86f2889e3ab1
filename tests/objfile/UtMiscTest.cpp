/*
 * Runs the text, number and address helpers on literal input and compares exact results. No case
 * shares state with another; within the token case, successive reads continue on one stream, so
 * their order matters there.
 */
#include "UtMisc.h"
#include "scnaddr.h"

#include <gtest/gtest.h>

#include <sstream>
#include <vector>

namespace {

TEST(Str2ul, Table)
{
    // Without an x in second place the digits are decimal, so "010" gives 10 and not octal 8, and
    // reading stops at the first character that is no digit. Values too large for 32 bits clamp to
    // 0xFFFFFFFF, while a minus sign wraps: "-2" gives 0xFFFFFFFE.
    const struct {
        const char *text;
        uint32_t value;
    } cases[] = {
        {"0x1F", 31}, {"0X1f", 31}, {"010", 10}, {"0x", 0}, {"1x10", 16}, // the first character is never looked at
        {"12abc", 12}, {"abc", 0}, {"", 0}, {"  42", 42}, {"+7", 7},
        {"-1", 0xFFFFFFFFu}, {"-2", 0xFFFFFFFEu}, {"4294967295", 0xFFFFFFFFu}, {"4294967296", 0xFFFFFFFFu},
        {"99999999999999999999", 0xFFFFFFFFu}, {"0xFFFFFFFF", 0xFFFFFFFFu}, {"0x100000000", 0xFFFFFFFFu},
        {"0x0x1f", 31}, {"0xg", 0}, {"0x-1", 0xFFFFFFFFu}, {"0x 1a", 26},
    };
    for (const auto &c : cases)
        EXPECT_EQ(str2ul(c.text), c.value) << '"' << c.text << '"';
}

TEST(TextHelpers, QuoteUnquote)
{
    EXPECT_EQ(quote("a b"), "\"a b\"");
    EXPECT_EQ(quote(""), "\"\"");
    // Every quote goes, inner ones included, not just the outer pair.
    EXPECT_EQ(unquote("\"a\"b\"\""), "ab");
    EXPECT_EQ(unquote(quote("x")), "x");
}

TEST(TextHelpers, Split)
{
    using L = std::list<std::string>;
    EXPECT_EQ(split("a,,b", ','), (L{"a", "", "b"}));
    EXPECT_EQ(split(",a", ','), (L{"", "a"}));
    // A trailing separator adds no empty last item, though a leading or doubled one does add an
    // empty item.
    EXPECT_EQ(split("a,b,", ','), (L{"a", "b"}));
    EXPECT_EQ(split(",", ','), (L{""}));
    EXPECT_EQ(split("", ','), L{});
    EXPECT_EQ(split("abc", ','), (L{"abc"}));
}

TEST(TextHelpers, ExtractToken)
{
    std::string token;
    std::istringstream empty("");
    EXPECT_FALSE(extractToken(empty, token));
    EXPECT_EQ(token, "");

    std::istringstream two("  abc  def");
    EXPECT_TRUE(extractToken(two, token));
    EXPECT_EQ(token, "abc");
    // Two blanks and "abc" fill offsets 0 to 4; the blank at 5 is consumed too, which leaves 6.
    EXPECT_EQ(two.tellg(), 6) << "stops just after the first blank behind the token";
    EXPECT_TRUE(extractToken(two, token));
    EXPECT_EQ(token, "def");
    EXPECT_FALSE(extractToken(two, token));

    std::istringstream quoted("ab\"c d\"e next");
    EXPECT_TRUE(extractToken(quoted, token));
    EXPECT_EQ(token, "abc de");

    std::istringstream open("\"abc def");
    // An unclosed quote fails but still leaves the gathered text in token, so only the return
    // value tells success.
    EXPECT_FALSE(extractToken(open, token));
    EXPECT_EQ(token, "abc def");

    std::istringstream nothing("\"\" x");
    // An empty quoted token also yields false although " x" is still unread, so false does not
    // prove the end of the stream.
    EXPECT_FALSE(extractToken(nothing, token));

    std::istringstream crlf("\r\n\tword\r\n");
    EXPECT_TRUE(extractToken(crlf, token));
    EXPECT_EQ(token, "word");
}

TEST(TextHelpers, HexPrintAndSwap)
{
    EXPECT_EQ(hexPrint(0x1A, 2), "0x001a");
    // The width counts bytes, and higher digits are cut: 0x345 in one byte prints as 45. Widths
    // outside 1 to 4 give "<NaN>".
    EXPECT_EQ(hexPrint(0x345, 1), "0x45");
    EXPECT_EQ(hexPrint(5, 3), "0x000005");
    EXPECT_EQ(hexPrint(0xFFFFFFFFu, 4), "0xffffffff");
    EXPECT_EQ(hexPrint(0x12345678u, 3), "0x345678");
    EXPECT_EQ(hexPrint(1, 0), "<NaN>");
    EXPECT_EQ(hexPrint(1, 5), "<NaN>");
    EXPECT_EQ(hexPrint(1, -1), "<NaN>");
    EXPECT_EQ(swapBytes(0x12345678u), 0x78563412u);
    EXPECT_EQ(swapBytes(0xFF000001u), 0x010000FFu);
}

TEST(ScnAddr, Orderings)
{
    // Equal addresses order neither way, whatever the names. The third address would be negative
    // as a signed number, so the comparison has to be unsigned.
    ScnAddr a("a", 0x10), b("b", 0x10), c("c", 0xFFFFFFF0u);
    EXPECT_FALSE(scnaddr_less(a, b));
    EXPECT_FALSE(scnaddr_greater(a, b));
    EXPECT_TRUE(scnaddr_less(a, c));
    EXPECT_TRUE(scnaddr_greater(c, a));
    ScnAddr none;
    EXPECT_EQ(none.cName, "");
    EXPECT_EQ(none.cAddress, 0u);
}

} // namespace
