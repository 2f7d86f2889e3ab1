/*
 * Feeds HTML snippets to htmlToText and compares the results byte for byte, line breaks included.
 * The table covers tags, entities, blanks and wrapping, one short input a row, and the last test
 * covers bytes that none of those rules touch. No file or pane takes part, so a failure here
 * points at the conversion itself.
 */
#include "HtmlText.h"
#include "support/TextLines.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using kytest::repeat;

struct Conversion
{
    const char *cWhat;
    std::string cHtml;
    std::string cText;
};

TEST(HtmlText, ConvertsAsTheTableSays)
{
    // Ten characters with its blank, so blanks fall on columns 10, 20 and so on. The one at column
    // 70 is too early to break a line; the one at 80 is past 74 and does, staying in front of the
    // break. Hence 20 words give lines of 8, 8 and 4.
    const std::string word = "abcdefghi ";
    const std::string line8 = repeat(word, 8) + "\r\n";
    const Conversion cases[] = {
        {"entity dropped, </P> adds nothing, <BR> one break", "<P>Hello&nbsp;world</P><BR>Next", "Helloworld\r\nNext"},
        {"lines of 8, 8 and 4 words", repeat(word, 20), line8 + line8 + repeat(word, 4)},
        {"& without ; drops the rest", "AT&T rocks", "AT"},
        {"entity swallows a tag", "&<P>;x", "x"},
        {"entities not decoded", "&amp;&lt;x&#62;y", "xy"},
        {"closing title and headings break twice, opening ones not", "<title>T</title>body<H1>Head</h1>Text", "T\r\n\r\nbodyHead\r\n\r\nText"},
        {"list items and cells", "<LI>one</LI><li>two</li><td>c</TD>", "one\r\n\r\ntwo\r\n\r\nc\r\n\r\n"},
        {"breaks only away from line start", "<BR><p>x<BR><BR>y", "x\r\ny"},
        {"tags with attributes add nothing", "<p class=x>a</p><br/>b<BR >c", "abc"},
        {"line feeds dropped, carriage return a blank", "a\r\nb\nc", "a bc"},
        {"blanks and returns dropped at line start", " \r\n  a <BR>  b", "a \r\nb"},
        {"unterminated tag dropped", "a<b", "a"},
        {"a lone > is text", "a > b", "a > b"},
        {"blank at column 74 does not break", repeat("a", 73) + " b", repeat("a", 73) + " b"},
        {"blank at column 75 breaks", repeat("a", 74) + " b", repeat("a", 74) + " \r\nb"},
        {"a long word runs on to the next blank", repeat("a", 80) + " b", repeat("a", 80) + " \r\nb"},
        {"breaking tag resets the column", repeat("a", 70) + "<BR>" + repeat("b", 10) + " c", repeat("a", 70) + "\r\n" + repeat("b", 10) + " c"},
        {"empty input", "", ""},
    };
    for (const Conversion &c : cases)
        EXPECT_EQ(htmlToText(c.cHtml), c.cText) << c.cWhat;
}

TEST(HtmlText, KeepsEveryOtherByte)
{
    // The zero byte is added as a string of its own, since a string made from a plain literal
    // would end at it. It must come through with the "z" behind it: cutting at a zero byte is not
    // the conversion's work.
    const std::string bytes = std::string("\x01\x7F\xC3\xA9\t", 5) + std::string(1, '\0') + "z";
    EXPECT_EQ(htmlToText(bytes), bytes);
}

} // namespace
