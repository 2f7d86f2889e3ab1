/*
 * Tests the listing's map of used memory, and the address checks and usage queries that work on
 * the same image. The map tests fill the image of the fixture's shared state first and then call
 * mapLines, which prints the map on a fresh listing page and hands back the text, so expected
 * positions count from the top of that page. The later tests call the checks and queries directly
 * and judge them by the warning text or the returned value.
 */
#include "ImageFixture.h"

#include "Mapper.h"

namespace {

class MapperTest : public ImageFixture
{
protected:
    // Whatever shapes the map, such as image words, core type or last program address, has to be
    // set before this call, because the listing is written here. Ten lines precede the first row,
    // which is therefore at index 10.
    std::vector<std::string> mapLines()
    {
        openFiles();
        newListPage(st(), 0);
        listMemoryMap(st());
        return kytest::crlfLines(lstText());
    }
};

TEST_F(MapperTest, WordDeviceMap)
{
    // A row spans 64 words in groups of 16, so 20 words fill one group and four places of the
    // next. The free count is 1024 - 20 = 1004.
    std::vector<uint32_t> program(20, 0x3FFF);
    words(0, program);
    std::vector<std::string> text = mapLines();
    ASSERT_EQ(text.size(), 6u + 4u + 1u + 3u + 2u + 1u);
    EXPECT_EQ(text[8], "MEMORY USAGE MAP ('X' = Used,  '-' = Unused)");
    EXPECT_EQ(text[10], "0000 : XXXXXXXXXXXXXXXX XXXX------------ ---------------- ----------------");
    EXPECT_EQ(text[12], "All other memory blocks unused.");
    EXPECT_EQ(text[14], "Program Memory Words Used:    20");
    EXPECT_EQ(text[15], "Program Memory Words Free:  1004");
    EXPECT_EQ(text[16], "");
    // Two lines more are counted than were written.
    EXPECT_EQ(st().list.cLinesOnPage, 6 + 11 + 2);
    for (size_t i = 1; i < st().list.cLineRecords.size(); ++i)
        EXPECT_EQ(st().list.cLineRecords[i].cFlags, kLineOther);
}

TEST_F(MapperTest, WordsBeyondProgramMemoryAreNotCounted)
{
    // Words 0x3FE and 0x3FF are places 62 and 63 of the row at 0x3C0.
    words(0x3FE, {1, 2});
    words(0x2007, {0x3FF1}); // a configuration word
    part().proc.cCoreType = 3;    // no "Free" line on cores 3 and 4
    std::vector<std::string> text = mapLines();
    ASSERT_EQ(text.size(), 6u + 4u + 2u + 3u + 1u + 1u);
    EXPECT_EQ(text[10], "03C0 : ---------------- ---------------- ---------------- --------------XX");
    EXPECT_EQ(text[11], "2000 : -------X-------- ---------------- ---------------- ----------------");
    EXPECT_EQ(text[15], "Program Memory Words Used:     2");
    EXPECT_EQ(text[16], "");
}

TEST_F(MapperTest, ByteDevicePagesAndTheMapFlag)
{
    part().proc.cCoreType = 7;
    st().proc.cAddrUnit = AddrUnit::Byte;
    st().proc.cLastProgramAddress = 0x1FFFF;
    // The row label keeps four hex digits, so 0x10040 is listed as 0040. Free bytes are 0x20000 -
    // 1 = 131071.
    st().image.cLocation = 0x10040;
    storeImageByte(st(), 1);
    std::vector<std::string> text = mapLines();
    EXPECT_EQ(text[10], "0040 : X--------------- ---------------- ---------------- ----------------");
    EXPECT_EQ(text[14], "Program Memory Bytes Used:     1");
    EXPECT_EQ(text[15], "Program Memory Bytes Free: 131071");

    // A new state starts without line records, so an empty list shows that nothing was printed.
    AsmState s(cBoxes, cStatus, cAbort, cEnv);
    s.cPass1 = false;
    s.list.cMemoryMapOn = false;
    listMemoryMap(s);
    EXPECT_TRUE(s.list.cLineRecords.empty());
}

TEST_F(MapperTest, RowsNeverStartInTheLastLinesOfAPage)
{
    // A word of value zero still counts as used, so each of these gives a row.
    for (uint32_t row = 0; row < 60; ++row)
        words(row * 64, {0});
    part().proc.cLastProgramAddress = 0xFFFF;
    std::vector<std::string> text = mapLines();
    // Page 1 holds 10 lines before the rows; a row needs 8 of its 59 free,
    // so rows stop after line 52.
    size_t firstFeed = 0;
    // Zero also means "not found yet", so a form feed on the very first line does not end the
    // search.
    for (size_t i = 0; i < text.size() && !firstFeed; ++i)
        if (!text[i].empty() && text[i][0] == '\f')
            firstFeed = i;
    EXPECT_EQ(firstFeed, 6u + 4u + 42u);
    EXPECT_EQ(text[firstFeed + 3], "MEMORY USAGE MAP ('X' = Used,  '-' = Unused)");
}

TEST_F(MapperTest, RamAndRomChecks)
{
    openFiles();
    checkRamAddress(st(), 0x75); // no maximum RAM address: nothing
    st().image.cMaxRam = 0x1FF;
    resetRamMap(st());
    for (int32_t r = 0x70; r <= 0x7F; ++r)
        markRamInvalid(st(), r);
    // Marks outside the map are ignored and add no warning.
    markRamInvalid(st(), -1);
    markRamInvalid(st(), 5000);
    checkRamAddress(st(), 0x75);
    checkRamAddress(st(), 0x200);
    checkRamAddress(st(), 0x20);
    checkRamAddress(st(), 0x10020); // taken as 16 bits
    EXPECT_EQ(st().diag.cWarnings, 2);

    // The ranges overlap at 0x18 to 0x1F, and 0x19 lies in both.
    addBadRomRange(st(), 0x10, 0x1F);
    addBadRomRange(st(), 0x18, 0x30);
    checkRomAddress(st(), 0x19); // reported once
    checkRomAddress(st(), 0x40);
    st().image.cMaxRom = 0x3F;
    checkRomAddress(st(), 0x40);
    resetRomMap(st());
    // The reset dropped the bad ranges, so 0x19 passes now.
    checkRomAddress(st(), 0x19);
    std::string path = st().opt.cMainSourceName;
    EXPECT_EQ(errText(), "Warning[219] " + path + " 0 : Invalid RAM location specified.\r\n"
                         "Warning[219] " + path + " 0 : Invalid RAM location specified.\r\n"
                         "Warning[228] " + path + " 0 : Invalid ROM location specified.\r\n"
                         "Warning[228] " + path + " 0 : Invalid ROM location specified.\r\n");
}

TEST_F(MapperTest, UsageBits)
{
    // The queries take byte offsets: one word occupies bytes 0 and 1.
    words(0, {0x1234});
    EXPECT_TRUE(isRomUsed(st(), 1));
    EXPECT_FALSE(isRomUsed(st(), 2));
    EXPECT_TRUE(isRangeUsed(st(), 0, 8));
    EXPECT_FALSE(isRangeUsed(st(), 8, 8));
    EXPECT_TRUE(isOctetUnused(st(), 8));
    EXPECT_FALSE(isOctetUsed(st(), 0));
    // Bytes 2 to 7 complete the first octet. Offset 3 stands for the whole octet 0 to 7, and every
    // byte in it must be used.
    words(1, {1, 2, 3});
    EXPECT_TRUE(isOctetUsed(st(), 3));
    clearRomMap(st());
    EXPECT_FALSE(isRomUsed(st(), 0));
}

} // namespace
