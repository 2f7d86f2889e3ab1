// The builder's text services that need no frame state: hex digits, port
// registers to bits, value formats, h:m:s times, decimals, indentation.

#include "PageFrame.h"
#include "TextLine.h"

#include <gtest/gtest.h>

#include <sstream>

using ky::stim::CPageFrame;

// The last n characters are kept, upper-cased and padded with zeros on the left, and a character
// that is no hex digit turns into 0: "1g" gives "10" and "-1" gives "01". An empty value stays
// empty, and a lone x of either case gives a single "X" without padding.
TEST(PageFrameText, FormatHexDigits)
{
    struct Case
    {
        const char *value;
        int n;
        const char *result;
    } cases[] = {
        {"1g", 2, "10"}, {"abc", 2, "BC"}, {"f", 4, "000F"}, {"x", 3, "X"}, {"X", 1, "X"},
        {"", 4, ""},     {"7ff", 3, "7FF"}, {"12345", 1, "5"}, {"-1", 2, "01"}, {"zz", 2, "00"},
    };
    for (const Case &c : cases) {
        std::string value = c.value;
        CPageFrame::FormatHexDigits(value, c.n);
        EXPECT_EQ(value, c.result) << c.value << ", " << c.n;
    }
}

// The name gains its bit field and the hex value becomes sixteen binary digits. Higher bits are
// dropped: "12345" keeps 2345, which is 0010 0011 0100 0101. Unreadable hex counts as zero, but an
// empty value leaves the name alone too.
TEST(PageFrameText, MapPortRegisterToBits)
{
    struct Case
    {
        const char *name, *value, *newName, *newValue;
    } cases[] = {
        {"PORTA", "1F", "PORTA.RA", "0000000000011111"},
        {"TRISB", "ff", "TRISB.TRISB", "0000000011111111"},
        {"LATC", "0x8001", "LATC.LATC", "1000000000000001"},
        {"GPIO", "3", "GPIO.GP", "0000000000000011"},
        {"TRIS", "zz", "TRIS.TRISIO", "0000000000000000"},
        {"TRISIO", "12345", "TRISIO.TRISIO", "0010001101000101"},
        {"PORTA", "", "PORTA", ""},            // no value: nothing renamed
        {"PORTAB", "1", "PORTAB", "1"},        // not a whole port register
        {"REGA", "1F", "REGA", "1F"},
        {"PORTB", "FFFFFFFFFFFF", "PORTB.RB", "1111111111111111"},
    };
    for (const Case &c : cases) {
        std::string name = c.name, value = c.value;
        CPageFrame::MapPortRegisterToBits(name, value);
        EXPECT_EQ(name, c.newName) << c.name;
        EXPECT_EQ(value, c.newValue) << c.name;
    }
    // Mapped, then written for an 8-bit field.
    std::string name = "PORTA", value = "1F";
    CPageFrame::MapPortRegisterToBits(name, value);
    // The mapping always writes sixteen digits, so the formatter has to cut them to the field's
    // width: 0000000000011111 becomes 00011111 for 8 bits.
    EXPECT_EQ(CPageFrame::FormatSignalValue(101, 8, value), "B\"00011111\"");
}

// The type picks the notation: 6 and 100 give one quoted digit, 101 a binary string and 1 a hex
// literal. Binary input shorter than the width is padded, so "11" in 4 bits is 0011, but padding
// has a ceiling: a width of 20 yields fewer than 20 digits.
TEST(PageFrameText, FormatSignalValue)
{
    EXPECT_EQ(CPageFrame::FormatSignalValue(6, 1, "0"), "'0'");
    EXPECT_EQ(CPageFrame::FormatSignalValue(100, 1, "1"), "'1'");
    EXPECT_EQ(CPageFrame::FormatSignalValue(6, 1, "7"), "'1'");
    EXPECT_EQ(CPageFrame::FormatSignalValue(101, 4, "11"), "B\"0011\"");
    EXPECT_EQ(CPageFrame::FormatSignalValue(101, 20, "1"), "B\"00000000000000001\"");
    EXPECT_EQ(CPageFrame::FormatSignalValue(1, 8, "1F"), "16#1F#");
}

// The first field may be any size, so "100:00" is 100 * 60 = 6000, while the fields after it must
// lie from 0 to 59. Refused text is left untouched, and empty text counts as 0. A number too large
// is refused here, whereas NormalizeDecimal clamps it.
TEST(PageFrameText, HoursMinutesSeconds)
{
    struct Case
    {
        const char *text;
        bool ok;
        const char *seconds;
    } cases[] = {
        {"0:59", true, "59"}, {"2:0:0", true, "7200"}, {"1:75", false, "1:75"}, {"90", true, "90"},
        {"", true, "0"},      {"1:2:60", false, "1:2:60"}, {"-5", false, "-5"}, {"100:00", true, "6000"},
        {"1:-1", false, "1:-1"}, {"99999999999", false, "99999999999"},
    };
    for (const Case &c : cases) {
        std::string text = c.text;
        EXPECT_EQ(CPageFrame::HmsToSeconds(text), c.ok) << c.text;
        EXPECT_EQ(text, c.seconds) << c.text;
    }
    struct Back
    {
        const char *seconds, *hms;
    } backs[] = {{"59", "59"}, {"60", "1:00"}, {"90", "1:30"}, {"3599", "59:59"}, {"3600", "1:00:00"}, {"7265", "2:01:05"}};
    // Hours and minutes appear only when needed, and the leading field is not padded: 7265 is 2 *
    // 3600 + 1 * 60 + 5, hence "2:01:05".
    for (const Back &b : backs) {
        std::string text = b.seconds;
        CPageFrame::SecondsToHms(text);
        EXPECT_EQ(text, b.hms);
    }
    std::string cell = "90";
    EXPECT_TRUE(CPageFrame::ConvertHmsCell(cell));
    EXPECT_EQ(cell, "1:30");
    cell = "";
    // Unlike HmsToSeconds, which takes empty text as 0, the cell conversion refuses it, so a blank
    // cell can be told from a zero one.
    EXPECT_FALSE(CPageFrame::ConvertHmsCell(cell));
    cell = "1:75";
    EXPECT_FALSE(CPageFrame::ConvertHmsCell(cell));
    EXPECT_EQ(cell, "1:75");
}

// True means that the text was already a plain number without a sign or leading zeros. False does
// not prove a change: "-5" comes back as it was. Text with no leading number becomes "0", and a
// value too large stops at 2147483647.
TEST(PageFrameText, NormalizeDecimalAndDigits)
{
    struct Case
    {
        const char *text;
        bool exact;
        const char *result;
    } cases[] = {{"12", true, "12"}, {"12a", false, "12"}, {"abc", false, "0"}, {"", false, "0"},
                 {"007", false, "7"}, {"-5", false, "-5"}, {"0", true, "0"}, {"99999999999", false, "2147483647"}};
    for (const Case &c : cases) {
        std::string text = c.text;
        EXPECT_EQ(CPageFrame::NormalizeDecimal(text), c.exact) << c.text;
        EXPECT_EQ(text, c.result) << c.text;
    }
    EXPECT_FALSE(CPageFrame::IsAllDigits(""));
    // Leading zeros pass this check, although NormalizeDecimal would rewrite such text.
    EXPECT_TRUE(CPageFrame::IsAllDigits("0123"));
    EXPECT_FALSE(CPageFrame::IsAllDigits("12 "));
}

TEST(PageFrameText, IndentAndUnits)
{
    EXPECT_EQ(CPageFrame::Indent(0), "");
    EXPECT_EQ(CPageFrame::Indent(2), "        ");
    EXPECT_EQ(CPageFrame::Indent(9).size(), 36u);
    std::string time = "1:30";
    // The call also rewrites its first argument: under h:m:s "1:30" becomes "90" to go with "sec".
    // The unit cyc is written as ic, and us passes through unchanged.
    EXPECT_EQ(CPageFrame::SclTimeUnit(time, "h:m:s"), "sec");
    EXPECT_EQ(time, "90");
    time = "10";
    EXPECT_EQ(CPageFrame::SclTimeUnit(time, "cyc"), "ic");
    EXPECT_EQ(CPageFrame::SclTimeUnit(time, "us"), "us");
}

// The input mixes both line ends. The carriage return is removed, and a blank line still returns
// true, so a caller must stop on the result and not on empty text.
TEST(TextLine, EitherLineEndAndNoLastLine)
{
    std::istringstream in("one\r\n\ntwo\nlast");
    std::string line;
    ASSERT_TRUE(ky::stim::ReadTextLine(in, line));
    EXPECT_EQ(line, "one");
    ASSERT_TRUE(ky::stim::ReadTextLine(in, line));
    EXPECT_EQ(line, "");
    ASSERT_TRUE(ky::stim::ReadTextLine(in, line));
    EXPECT_EQ(line, "two");
    // A last line without its line end counts as the end of the data.
    EXPECT_FALSE(ky::stim::ReadTextLine(in, line));
    EXPECT_FALSE(ky::stim::ReadTextLine(in, line));
}
