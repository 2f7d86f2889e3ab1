// The complete map of an output object: the runs of program memory, the
// utilisation, which symbols appear with which file, the names of
// activation records, and the file left when the map cannot be written.
#include "LinkerFixtures.h"

#include "MapFile.h"
#include "UtError.h"
#include "UtMisc.h"

#include <cstring>

namespace {

using kytest::CoffBuilder;

// The rows of the map between a title and the next empty line.
std::vector<std::string> rowsAfter(const std::string &text, const std::string &title, size_t heads = 2)
{
    // The EXPECT reports a missing title without leaving the function, as an ASSERT cannot be used
    // in a function that returns a value.
    size_t at = text.find(title);
    EXPECT_NE(at, std::string::npos) << title;
    at = text.find('\n', at) + 1;
    std::vector<std::string> rows;
    while (at < text.size()) {
        const size_t end = text.find('\n', at);
        const std::string row = text.substr(at, end - at);
        if (row.empty())
            break;
        rows.push_back(row);
        at = end + 1;
    }
    // The first rows of a table are its headings, not data. The min keeps the erase within bounds
    // when there are fewer rows than that.
    rows.erase(rows.begin(), rows.begin() + std::min(heads, rows.size()));
    return rows;
}

// The expected row of a run, with both ends inclusive. Rows are compared as whole strings, so the
// trailing blanks count too.
std::string run(uint32_t start, uint32_t end)
{
    return std::string(26, ' ') + "  " + hexPrint(start, 3) + "    " + hexPrint(end, 3) + "      ";
}

TEST(MapFile, RunsOfProgramMemory)
{
    CoffBuilder b;
    b.procType(kytest::MIDRO_A);
    b.section("a", STYP_TEXT, std::vector<uint8_t>(4, 0), 0);      // 0..1
    b.section("b", STYP_ROMDATA, std::vector<uint8_t>(2, 0), 2);   // joins: 0..2
    b.section("empty", STYP_TEXT, {}, 3);                          // neither opens nor closes
    b.section("c", STYP_TEXT, std::vector<uint8_t>(3, 0), 5);      // a gap; 3 bytes are 2 locations
    b.section("d", STYP_TEXT, std::vector<uint8_t>(2, 0), 5);      // same address: a new row
    b.bssSection("ram", 8, 0x20);                                   // data: not counted
    ASSERT_TRUE(b.coff().preWrite());
    const std::string text = MapFile::format(b.coff(), 64, 0);
    // The used count is 2 + 1 + 2 + 1 = 6: d lies on the first location of c and is counted again,
    // and the empty section adds nothing. The percentage is cut, not rounded, 600 / 64 = 9.375
    // giving 9. The first run ends at 2 because b starts right behind a, and c opens a new one
    // after the gap at 3 and 4.
    EXPECT_EQ(rowsAfter(text, "Program Memory Usage"),
              (std::vector<std::string>{run(0, 2), run(5, 6), run(5, 5),
                                        "            6 out of 64 program addresses used, program memory utilization "
                                        "is 9%"}));
    // The table lists data after program sections, each by address.
    const std::vector<std::string> sections = rowsAfter(text, "Section Info");
    ASSERT_EQ(sections.size(), 6u);
    EXPECT_EQ(sections.back(), "                      ram      udata   0x000020       data   0x000008");
    EXPECT_EQ(sections[2], "                    empty       code   0x000003    program   0x000000");
}

TEST(MapFile, Utilisation)
{
    // A program location takes two bytes here, so 10 bytes are 5 locations. The percentage drops
    // its fraction, stops at 100 when more is used than there is, and is 100 for a size of 0,
    // where no division is possible.
    const struct
    {
        uint32_t usedBytes;
        uint64_t size;
        const char *line;
    } cases[] = {
        {0, 16, "0 out of 16 program addresses used, program memory utilization is 0%"},
        {2, 3, "1 out of 3 program addresses used, program memory utilization is 33%"},
        {6, 3, "3 out of 3 program addresses used, program memory utilization is 100%"},
        {10, 3, "5 out of 3 program addresses used, program memory utilization is 100%"},
        {2, 0, "1 out of 0 program addresses used, program memory utilization is 100%"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.line);
        CoffBuilder b;
        b.procType(kytest::MIDRO_A);
        if (c.usedBytes)
            b.section("a", STYP_TEXT, std::vector<uint8_t>(c.usedBytes, 0), 0);
        ASSERT_TRUE(b.coff().preWrite());
        const std::string text = MapFile::format(b.coff(), c.size, 0);
        // The line break and the blanks in front belong to the search text, so a count such as 11
        // could not pass for 1.
        EXPECT_NE(text.find("\n            " + std::string(c.line) + "\n"), std::string::npos) << text;
        // No program section: no run row.
        if (!c.usedBytes) {
            EXPECT_EQ(rowsAfter(text, "Program Memory Usage").size(), 1u);
        }
    }
}

TEST(MapFile, SymbolsWithTheirFiles)
{
    CoffBuilder b;
    b.procType(kytest::ENHAR_A);
    b.section(".code", STYP_TEXT, std::vector<uint8_t>(4, 0), 0x10);
    b.section("vars", STYP_DATA, {1, 2}, 0x80);
    b.symbol(".eof", 0, -2, 0, 107);  // no file open: ignored
    b.symbol("outside", 0x10, 1, 0, C_EXT);
    // Files nest: inner.inc opens inside outer.asm, and the next .eof brings back outer.asm, to
    // which again then belongs. A symbol before any file, such as outside, is listed with an empty
    // file name.
    b.fileSymbol("outer.asm");
    b.symbol("first", 0x11, 1, DT_FCN << 4, C_LABEL);
    b.fileSymbol("inner.inc");
    b.symbol("nested", 0x81, 2, 0, C_STAT);
    b.symbol(".eof", 0, -2, 0, 107);
    b.symbol("again", 0x1234567, 1, 0, C_EXT);
    b.symbol("again", 0x80, 2, 0, C_STAT);
    b.symbol("absolute", 5, -1, 0, C_EXT);
    b.symbol("undefined", 0, 0, 0, C_EXT);
    b.symbol("block", 0x12, 1, 0, C_BLOCK);
    b.symbol("nosection", 0x13, 9, 0, C_EXT);
    b.symbol(".eof", 0, -2, 0, 107);
    ASSERT_TRUE(b.coff().preWrite());
    const std::string text = MapFile::format(b.coff(), 0, 0);
    // Names are set against the right edge of 25 columns and locations of 11, while the file name
    // is padded on its right to 25. The max keeps that padding from going negative for a longer
    // file name.
    const auto row = [](const char *name, uint32_t address, const char *location, const char *storage,
                        const char *file) {
        std::string r = std::string(25 - std::strlen(name), ' ') + name + "   " + hexPrint(address, 3) +
                        std::string(11 - std::strlen(location), ' ') + location + "     " + storage + " " + file;
        return r + std::string(std::max<int>(0, 25 - int(std::strlen(file))), ' ');
    };
    // Program symbols come before data symbols in both tables, and the name or address orders them
    // inside each group, which is why the two symbols named again are apart. Addresses show three
    // bytes, so 0x1234567 appears as 0x234567, and a C_LABEL symbol is shown as static.
    EXPECT_EQ(rowsAfter(text, "Symbols - Sorted by Name"),
              (std::vector<std::string>{row("again", 0x234567, "program", "extern", "outer.asm"),
                                        row("first", 0x11, "program", "static", "outer.asm"),
                                        row("nosection", 0x13, "program", "extern", "outer.asm"),
                                        row("outside", 0x10, "program", "extern", ""),
                                        row("again", 0x80, "data", "static", "outer.asm"),
                                        row("nested", 0x81, "data", "static", "inner.inc")}));
    EXPECT_EQ(rowsAfter(text, "Symbols - Sorted by Address"),
              (std::vector<std::string>{row("outside", 0x10, "program", "extern", ""),
                                        row("first", 0x11, "program", "static", "outer.asm"),
                                        row("nosection", 0x13, "program", "extern", "outer.asm"),
                                        row("again", 0x234567, "program", "extern", "outer.asm"),
                                        row("again", 0x80, "data", "static", "outer.asm"),
                                        row("nested", 0x81, "data", "static", "inner.inc")}));
    // A byte-addressed device counts one location per byte.
    EXPECT_NE(text.find(" 4 out of 0 program addresses used"), std::string::npos);
}

TEST(MapFile, ActivationRecordsShowTheirLastNamePart)
{
    CoffBuilder b;
    b.procType(kytest::MIDRO_A);
    // A backslash takes precedence over a slash: the name is cut behind the backslash, which
    // leaves x/rec1, while a name without one is cut behind its last slash, so a/b/rec2 becomes
    // rec2. The code section c/code keeps its whole name.
    b.section("dir\\x/rec1", STYP_ACTREC, {0}, 0x20);
    b.section("a/b/rec2", STYP_ACTREC, {0}, 0x21);
    b.section("rec3", STYP_ACTREC, {0}, 0x22);
    b.section("c/code", STYP_TEXT, {0, 0}, 0);
    ASSERT_TRUE(b.coff().preWrite());
    const std::vector<std::string> rows = rowsAfter(MapFile::format(b.coff(), 0, 0), "Section Info");
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0].substr(0, 25), std::string(19, ' ') + "c/code");
    EXPECT_EQ(rows[1].substr(0, 25), std::string(19, ' ') + "x/rec1");
    EXPECT_EQ(rows[2].substr(0, 25), std::string(21, ' ') + "rec2");
    EXPECT_EQ(rows[3].substr(0, 36), std::string(21, ' ') + "rec3     actrec");
}

TEST(MapFile, EnumerationTexts)
{
    // Values outside these enumerations give an empty text, while strLocation stops the program on
    // one. EXPECT_DEATH runs that call in a child process, so the test itself goes on.
    EXPECT_EQ(MapFile::strType(Coff::ScnType(6)), "");
    EXPECT_EQ(MapFile::strStorageClass(SymbolInfo::StorageClass(2)), "");
    EXPECT_EQ(MapFile::strKind(SymbolInfo::function), "function");
    EXPECT_EQ(MapFile::strKind(SymbolInfo::Kind(2)), "");
    EXPECT_DEATH(MapFile::strLocation(SectionInfo::Location(2)), "Assertion failed: location == SectionInfo::program");
}

class MapFileWrite : public kytest::LinkerFolderTest
{
};

TEST_F(MapFileWrite, AnUnwritableMapIsReportedAndTheOldFileStays)
{
    CoffBuilder b;
    b.procType(kytest::MIDRO_A);
    ASSERT_TRUE(b.coff().preWrite());
    put("app.map", "partial");
    // A directory cannot be opened as a file for writing, so its name makes the open fail whatever
    // the user's permissions are.
    std::filesystem::create_directory("folder");
    testing::internal::CaptureStdout();
    EXPECT_FALSE(MapFile::write("folder", b.coff(), 0));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Error - Could not open map file 'folder' for writing.\n");
    EXPECT_TRUE(MapFile::write("app.map", b.coff(), 0));
    // rfind with position 0 matches at the start of the text or not at all, so the new map must
    // have replaced the old content.
    EXPECT_EQ(kytest::readFile("app.map").rfind("KYLINK 3.92, Linker\r\nLinker Map File - Created ", 0), 0u);
}

TEST_F(MapFileWrite, ALargeMapIsWrittenWholeWithCrLfLineEnds)
{
    // Far more text than one piece of the writer: every row arrives once,
    // in order, each ending in CR LF.
    CoffBuilder b;
    b.procType(kytest::MIDRO_A);
    b.section(".code", STYP_TEXT, std::vector<uint8_t>(2, 0));
    // The symbols are listed twice, by name and by address. With about 90 characters to a row,
    // 6000 rows come to some 538,000, just above the 512 KiB asked for below.
    for (int i = 0; i < 3000; ++i)
        b.symbol("a_symbol_with_a_long_name_" + std::to_string(i), uint32_t(i), 1, 0, C_EXT);
    ASSERT_TRUE(b.coff().preWrite());
    const std::string text = MapFile::format(b.coff(), 64, 0);
    ASSERT_GT(text.size(), 512u * 1024);
    ASSERT_TRUE(MapFile::write("big.map", b.coff(), 64));
    std::string expected;
    for (char c : text)
        expected += c == '\n' ? std::string("\r\n") : std::string(1, c);
    const std::string written = kytest::readFile("big.map");
    // The creation dates differ: compared from the blank line after them.
    ASSERT_NE(written.find("\r\n\r\n"), std::string::npos);
    // EXPECT_EQ would print both texts of half a megabyte on a mismatch, which the plain
    // comparison inside EXPECT_TRUE does not.
    EXPECT_TRUE(written.substr(written.find("\r\n\r\n")) == expected.substr(expected.find("\r\n\r\n")));
}

} // namespace
