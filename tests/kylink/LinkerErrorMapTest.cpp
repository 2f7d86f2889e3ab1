// The partial map: its text, line ends, and what happens when it cannot be
// written.
#include "LinkerFixtures.h"
#include "UtError.h"

#include <regex>

namespace {

using kytest::LinkerFolderTest;

// The base class makes a private folder current, so the map names here are relative to it and each
// test starts with no files.
class LinkerErrorMapTest : public LinkerFolderTest
{
protected:
    // The map with its creation time replaced by a fixed text.
    std::string mapText(const std::string &name)
    {
        // The pattern wants the exact date layout, with two digits for the day. A date in another
        // form stays in the text and makes the comparison fail.
        const std::string text = kytest::readFile(name);
        return std::regex_replace(text, std::regex("Created [A-Z][a-z]{2} [A-Z][a-z]{2} \\d\\d \\d\\d:\\d\\d:\\d\\d \\d{4}"),
                                  "Created <date>");
    }
};

TEST_F(LinkerErrorMapTest, ListsEveryMemoryWithWhatWasPlaced)
{
    Linker linker;
    std::string error;
    ASSERT_TRUE(linker.AddMapFile("app.map", error));
    ASSERT_TRUE(linker.AddCodePage(Memory("page0", 0, 0x7FF, rom, false, false, ""), error));
    ASSERT_TRUE(linker.AddCodePage(Memory("page1", 0x800, 0xFFF, rom, false, false, ""), error));
    ASSERT_TRUE(linker.AddDataBank(Memory("gpr0", 0x20, 0x6F, ram, false, false, ""), error));
    // The widths are set on the linker's own lists, because these are the memories the map is
    // written from.
    for (Memory &m : linker.cCodePage)
        ASSERT_TRUE(m.setRangeWidths(14, error));
    for (Memory &m : linker.cDataBanks)
        ASSERT_TRUE(m.setRangeWidths(8, error));
    // The 2 bytes of .reset fill one 14-bit address, so .code is expected at address 1 although
    // the map gives its size in bytes.
    linker.cCodePage.front().allocateAbsSection(".reset", 0, 2, false);
    linker.cCodePage.front().allocateSection(".code", 6, false, 1);

    linker.writeErrorMapFile();
    // A group without memories prints only its title, while one with memories also gets column
    // headings. A memory without sections is padded by 43 spaces, the width of the three empty
    // columns: 21 + 11 + 11.
    EXPECT_EQ(mapText("app.map"),
              "KYLINK 3.92, Linker\r\n"
              "Linker Error Map File - Created <date>\r\n"
              "\r\n"
              "*Warning* - This is only a partial map file due to a link time error.\r\n"
              "   Only sections which were allocated prior to the error are shown below.\r\n"
              "\r\n"
              "CODEPAGES:\r\n"
              "    Memory      Start        End              Section    Address Size(Bytes)\r\n"
              " ---------  ---------  ---------            ---------  ---------  ---------\r\n"
              "     page0   0x000000   0x0007ff               .reset   0x000000   0x000002\r\n"
              "                                                .code   0x000001   0x000006\r\n"
              "\r\n"
              "     page1   0x000800   0x000fff" + std::string(43, ' ') + "\r\n"
              "\r\n"
              "\r\n"
              "SHAREBANKS:\r\n"
              "\r\n"
              "DATABANKS:\r\n"
              "    Memory      Start        End              Section    Address Size(Bytes)\r\n"
              " ---------  ---------  ---------            ---------  ---------  ---------\r\n"
              "      gpr0   0x000020   0x00006f" + std::string(43, ' ') + "\r\n"
              "\r\n"
              "\r\n"
              "ACCESSBANKS:\r\n"
              "\r\n");
}

TEST_F(LinkerErrorMapTest, NothingWithoutAMapAndAnErrorWhenItCannotBeWritten)
{
    {
        Linker linker;
        linker.writeErrorMapFile();
        EXPECT_TRUE(std::filesystem::is_empty(cDir.path()));
    }
    Linker linker;
    std::string error;
    // Naming the map succeeds even though the folder does not exist; the failure appears only when
    // the file is opened for writing.
    ASSERT_TRUE(linker.AddMapFile("no/such/folder/app.map", error));
    // The error count is shared by the whole process and may already be above zero, so the test
    // checks the difference.
    const int errors = Error::errors();
    testing::internal::CaptureStdout();
    linker.writeErrorMapFile();
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Error - Could not open map file 'no/such/folder/app.map' for writing.\n");
    EXPECT_EQ(Error::errors(), errors + 1);
}

} // namespace
