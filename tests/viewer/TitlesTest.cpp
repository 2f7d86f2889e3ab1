/*
 * Checks how list titles are taken from the first bytes of a file. For text files a title always
 * results, though it may be empty; for HTML files a missing title is nullopt and differs from an
 * empty one.
 */
#include "Titles.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

TEST(Titles, TextTitleIsTheFirstLineBehindTheFirstPrefixFound)
{
    // The longer prefix needs its closing blank: where the text ends right behind "Kyrandel(R)",
    // only "Release Notes for " goes. Control bytes and bytes above ASCII end the line, and an
    // empty first line is not skipped.
    const struct
    {
        std::string cStart;
        std::string cTitle;
    } cases[] = {
        {"Release Notes for Kyrandel(R) IDE 8.0\r\nmore", "IDE 8.0"},
        {"README\r\n", "README"},
        {"README - RELEASE NOTES FOR X", "X"},
        {"release notes for kyrandel Suite 2\n", "Suite 2"},
        {"Notes: Release Notes for Kyrandel(R)", "Kyrandel(R)"},
        {"Release Notes for Kyrandel(R) ", ""},
        {"Backup", "Backup"},
        {"", ""},
        {"Tab\there", "Tab"},
        {"caf\xC3\xA9 au lait", "caf"},
        {std::string("a\0b", 3), "a"},
        {"\r\nSecond line", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(textTitle(c.cStart), c.cTitle) << c.cStart;
}

TEST(Titles, HtmlTitleLiesBetweenTheTitleTags)
{
    // The length 18 in the last row counts the zero byte and what follows it. The closing tag lies
    // behind that byte and so is not found.
    const struct
    {
        std::string cStart;
        std::optional<std::string> cTitle;
    } cases[] = {
        {"<html><head><title>Help Page</title></head>", "Help Page"},
        {"<TITLE>Odd</TITLE>", "Odd"},
        {"<Title> Mixed Case </tItLe>", " Mixed Case "},
        {"<TITLE></TITLE>", ""},
        {"</TITLE>x<TITLE>runs to the end", "runs to the end"},
        {"<TITLE>a<TITLE>b</TITLE>", "a<TITLE>b"},
        {"no title at all", std::nullopt},
        {"<TITLE>never closed", std::nullopt},
        {"closed only</TITLE>", std::nullopt},
        {"<TITLE >spaced</TITLE>", std::nullopt},
        {std::string("<TITLE>a\0b</TITLE>", 18), std::nullopt},
    };
    for (const auto &c : cases)
        EXPECT_EQ(htmlTitle(c.cStart), c.cTitle) << c.cStart;
}

} // namespace
