/*
 * Checks how the viewer reads a listed file and puts it into a pane, using FakePane's text and log
 * to see both the result and the order of calls. Files are added directly, without a scan. The
 * last two tests follow the remembered selections, which decide the entry to show.
 */
#include "FakePane.h"
#include "Viewer.h"
#include "support/RunProgram.h"
#include "support/TextLines.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Log = std::vector<std::string>;

using kytest::repeat;

TEST(ViewerShow, TextChunksEndAtTheirFirstZeroByte)
{
    kytest::TempDir temp;
    const size_t chunk = Viewer::textReadSize;
    // Builds three chunks: ten A and a zero byte, filled up with x; five B and a zero byte, filled
    // up with y; and a short last one. A zero byte ends its own chunk only, so 10 + 5 + 7
    // characters are shown.
    std::string bytes = std::string(10, 'A') + '\0';
    bytes += std::string(chunk - bytes.size(), 'x');
    bytes += std::string(5, 'B') + '\0';
    bytes += std::string(2 * chunk - bytes.size(), 'y');
    bytes += "CCCCCCC";
    kytest::writeFile(temp.file("notes.txt"), bytes);

    Viewer viewer;
    viewer.AddTextFile(temp.file("notes.txt"), 0);
    FakePane pane;
    viewer.ShowTextFile(pane, 0);
    EXPECT_EQ(pane.cText, "AAAAAAAAAABBBBBCCCCCCC");
    EXPECT_EQ(pane.cLog, (Log{"face Courier New", "setText", "insert", "insert", "insert", "caretToStart"}));
    EXPECT_EQ(pane.cCaret, 0u);
}

TEST(ViewerShow, TextOfWholeChunksIsShownWhole)
{
    kytest::TempDir temp;
    // Exactly two chunks, 126000 bytes, so the end of the file falls on the end of a chunk and
    // nothing may be lost or added there.
    const std::string bytes = repeat("0123456789", Viewer::textReadSize / 10 * 2);
    kytest::writeFile(temp.file("long.txt"), bytes);
    Viewer viewer;
    viewer.AddTextFile(temp.file("long.txt"), 0);
    FakePane pane;
    // Text left from an earlier file, which must be gone afterwards.
    pane.setText("old");
    viewer.ShowTextFile(pane, 0);
    EXPECT_EQ(pane.cText.size(), bytes.size());
    // Compared inside EXPECT_TRUE so that a failure does not print both long strings.
    EXPECT_TRUE(pane.cText == bytes);
}

TEST(ViewerShow, EmptyTextTableShowsNothing)
{
    Viewer viewer;
    FakePane pane;
    viewer.ShowTextFile(pane, 0);
    // Not even the face is set: with no entry there is nothing to do, in contrast to the HTML
    // side.
    EXPECT_TRUE(pane.cLog.empty());
}

TEST(ViewerShow, HtmlTextGrowsPastTheBufferSize)
{
    kytest::TempDir temp;
    // Every "x<P>" becomes "x" and two line breaks: 4 bytes give 5.
    const std::string html = "<TITLE>T</TITLE>" + repeat("x<P>", 25000);
    kytest::writeFile(temp.file("grow.htm"), html);
    Viewer viewer;
    viewer.AddHtmlFile(temp.file("grow.htm"), 0);
    ASSERT_EQ(viewer.htmlFiles().size(), 1u);
    FakePane pane;
    viewer.ShowHtmlAsText(pane, 0);
    // Only the first 63000 bytes are read: the title and 15746 whole "x<P>".
    const std::string expected = "T\r\n\r\n" + repeat("x\r\n\r\n", (Viewer::textReadSize - 16) / 4);
    // The title gives 5 characters and the rest 15746 * 5 = 78730, so the result is longer than
    // the 63000 bytes it was made from.
    EXPECT_GT(expected.size(), 64000u);
    EXPECT_EQ(pane.cText.size(), expected.size());
    EXPECT_TRUE(pane.cText == expected);
    EXPECT_EQ(pane.cLog, (Log{"face MS Sans Serif", "setText", "insert", "caretToStart"}));
}

TEST(ViewerShow, HtmlEndsAtAZeroByte)
{
    kytest::TempDir temp;
    // The length 22 keeps the zero byte and the six-byte tail's remainder in the file; without it
    // the string would end behind the "a".
    kytest::writeFile(temp.file("zero.htm"), std::string("<TITLE>Z</TITLE>a\0<P>b", 22));
    Viewer viewer;
    viewer.AddHtmlFile(temp.file("zero.htm"), 0);
    FakePane pane;
    viewer.ShowHtmlAsText(pane, 0);
    EXPECT_EQ(pane.cText, "Z\r\n\r\na");
}

TEST(ViewerShow, FocusingTheEmptyHtmlListSaysSoAndTheButtonDoesNothing)
{
    Viewer viewer;
    FakePane pane;
    // With nothing selected and nothing remembered, -1 becomes entry 0, which an empty table does
    // not have.
    const SelectionChange change = viewer.htmlSelectionChanged(-1);
    EXPECT_EQ(change.cEntry, 0);
    EXPECT_TRUE(change.cBrowserEnabled);
    viewer.ShowHtmlAsText(pane, change.cEntry);
    EXPECT_EQ(pane.cText, "HTML not available.");
    // The message goes in through setText itself; no insert follows, and the caret is not moved.
    EXPECT_EQ(pane.cLog, (Log{"face MS Sans Serif", "setText"}));
    EXPECT_EQ(viewer.browserPath(-1), std::nullopt);
    EXPECT_EQ(viewer.browserPath(0), std::nullopt);
}

TEST(ViewerShow, SelectionsAreRememberedUntilAnEntryIsAdded)
{
    kytest::TempDir temp;
    kytest::writeFile(temp.file("a.txt"), "A");
    kytest::writeFile(temp.file("b.htm"), "<title>B</title>");
    Viewer viewer;
    // The number is remembered without being checked against the table, which is still empty.
    EXPECT_EQ(viewer.textSelectionChanged(3).cEntry, 3);
    EXPECT_EQ(viewer.htmlSelectionChanged(2).cEntry, 2);
    EXPECT_EQ(viewer.textSelection(), 3);
    EXPECT_EQ(viewer.htmlSelection(), 2);
    // Adding entry 0 sets the text selection to 0 and leaves the HTML selection at 2: the two are
    // kept apart.
    viewer.AddTextFile(temp.file("a.txt"), 0);
    EXPECT_EQ(viewer.textSelection(), 0);
    EXPECT_EQ(viewer.htmlSelection(), 2);
    viewer.AddHtmlFile(temp.file("b.htm"), 0);
    EXPECT_EQ(viewer.htmlSelection(), 0);
    EXPECT_EQ(viewer.textSelectionChanged(-1).cEntry, 0);
}

} // namespace
