#include "ImageFixture.h"

#include "ByteCodec.h"

namespace {

// The COD file read back block by block; fields checked as bytes.
class CodFileTest : public ImageFixture
{
protected:
    void write()
    {
        openCodFile(st(), cDir.file("prog.COD"));
        ASSERT_TRUE(writeCodFile(st()));
        std::string bytes = kytest::readFile(cDir.file("prog.COD"));
        ASSERT_EQ(bytes.size() % 512, 0u);
        cBlocks.clear();
        for (size_t at = 0; at < bytes.size(); at += 512)
            cBlocks.push_back(bytes.substr(at, 512));
    }

    uint16_t field(size_t block, size_t offset) const
    {
        return getLe16(reinterpret_cast<const unsigned char *>(cBlocks.at(block).data() + offset));
    }

    std::string counted(size_t block, size_t offset) const
    {
        const std::string &b = cBlocks.at(block);
        return b.substr(offset + 1, static_cast<unsigned char>(b[offset]));
    }

    std::vector<std::string> cBlocks;
};

TEST_F(CodFileTest, OnePageProgram)
{
    words(0, {0x3055, 0x00A0});
    setCodSourceName(st(), "prog.cod");
    write();
    ASSERT_EQ(cBlocks.size(), 4u); // directory, code, memory map, source names
    EXPECT_EQ(field(0, 0), 1);       // the first code block is block 1
    EXPECT_EQ(cBlocks[1].substr(0, 4), std::string("\x55\x30\xA0\x00", 4));
    EXPECT_EQ(counted(0, 256), "prog.cod");
    EXPECT_EQ(counted(0, 320), "17Dec26");
    EXPECT_EQ(field(0, 328), 905);
    EXPECT_EQ(counted(0, 330), " 4.00 Released     ");
    EXPECT_EQ(counted(0, 350), "KYASM");
    EXPECT_EQ(counted(0, 362), "");
    EXPECT_EQ(cBlocks[0][438], 4);   // AddrSize
    EXPECT_EQ(field(0, 439), 0);     // HighAddr
    EXPECT_EQ(field(0, 441), 0);     // NextDir
    EXPECT_EQ(field(0, 443), 2);     // MemMapOfs
    EXPECT_EQ(field(0, 445), 2);
    EXPECT_EQ(field(0, 451), 0);     // CodType
    EXPECT_EQ(counted(0, 453), "P14");
    EXPECT_EQ(cBlocks[0][470], 0);   // IsExtended
    EXPECT_EQ(field(2, 0), 0);
    EXPECT_EQ(field(2, 2), 3);
    EXPECT_EQ(field(0, 430), 3);     // NamTab
    EXPECT_EQ(counted(3, 0), st().cMainSourceName);
    for (size_t table : {426, 434, 462, 466}) // no symbols, lines or messages yet
        EXPECT_EQ(field(0, table), 0) << table;
}

TEST_F(CodFileTest, PagesChainInAscendingOrder)
{
    part().cCoreType = 7;
    st().cAddrUnit = AddrUnit::Byte;
    st().cLastProgramAddress = 0x3FFFF;
    st().cExtendedOn = true;
    st().cLocation = 0x20400;
    storeImageWord(st(), 0x1234);
    st().cLocation = 0;
    storeImageByte(st(), 0); // the page's first run is the single byte 0
    st().cLocation = 0x20400;
    storeImageWord(st(), 0x5678); // overwritten: one report per byte
    EXPECT_EQ(st().cErrors, 2);
    write();
    EXPECT_EQ(cBlocks[0][470], 1);
    uint16_t second = field(0, 441);
    ASSERT_NE(second, 0);
    EXPECT_EQ(field(second, 439), 2);
    EXPECT_EQ(field(second, 441), 0);
    EXPECT_EQ(counted(second, 350), "KYASM"); // every directory carries the texts
    EXPECT_EQ(field(second, 430), 0);          // but no tables
    uint16_t code = field(second, 2 * 2);     // stretch 2 holds 0x0400
    ASSERT_NE(code, 0);
    EXPECT_EQ(cBlocks[code].substr(0, 2), "\x78\x56");
    EXPECT_EQ(field(0, 0), 1);
    uint16_t map = field(0, 443);
    EXPECT_EQ(field(map, 0), 0);
    EXPECT_EQ(field(map, 2), 0);
    uint16_t map2 = field(second, 443);
    EXPECT_EQ(field(map2, 0), 0x400);
    EXPECT_EQ(field(map2, 2), 0x401);
}

TEST_F(CodFileTest, LineRecordsOnlyWithAListFile)
{
    part();
    st().cLineRecords.push_back({1, kLineFirstHeader, 70000, 6});
    for (uint32_t i = 0; i < 85; ++i)
        st().cLineRecords.push_back({0, kLineFirst, i, 0x12345});
    write();
    uint16_t first = field(0, 434);
    EXPECT_EQ(field(0, 436), first + 1);
    EXPECT_EQ(cBlocks[first].substr(0, 6), std::string("\x01\xFF\x70\x11\x06\x00", 6)); // line cut to 16 bits
    EXPECT_EQ(cBlocks[first].substr(6, 6), std::string("\x00\x80\x00\x00\x45\x23", 6));
    EXPECT_EQ(cBlocks[first].substr(510), std::string(2, '\0'));
    EXPECT_EQ(cBlocks[first + 1].substr(0, 6), std::string("\x00\x80\x54\x00\x45\x23", 6));

    st().cListSwitch = false;
    write();
    EXPECT_EQ(field(0, 434), 0);
    EXPECT_EQ(field(0, 436), 0);
}

TEST_F(CodFileTest, SourceNames)
{
    part();
    std::string longName = cDir.file("sub/" + std::string(45, 'n') + ".inc");
    ASSERT_GT(longName.size(), 62u);
    for (uint16_t n = 1; n <= 8; ++n)
        addSourceFile(st(), n, n == 8 ? longName : "/i/" + std::to_string(n) + ".inc");
    addSourceFile(st(), 9, "/" + std::string(70, 'x') + "/far.inc");
    write();
    uint16_t first = field(0, 430);
    EXPECT_EQ(field(0, 432), first + 1);
    EXPECT_EQ(counted(first, 0), st().cMainSourceName);
    EXPECT_EQ(counted(first, 7 * 64), "/i/7.inc");
    // Beyond 62 characters the name is kept relative to the COD file's folder.
    EXPECT_EQ(counted(first + 1, 0), "sub/" + std::string(45, 'n') + ".inc");
    EXPECT_EQ(counted(first + 1, 64).size(), 63u);
    EXPECT_EQ(st().cErrors, 1); // the name still too long
}

TEST_F(CodFileTest, DebugMessages)
{
    part().cLocation = 0x2468;
    addDebugMessage(st(), 'a', "hello");
    addDebugMessage(st(), 'b', std::string(200, 'x'));
    // 11 + 133 bytes used; a record of 6 + 361 would end at 511: next block.
    addDebugMessage(st(), 'c', std::string(100, 'y'));
    st().cCodDebugPos = 511 - 6 - 10; // this one ends exactly at 510
    addDebugMessage(st(), 'd', std::string(10, 'z'));
    addDebugMessage(st(), 'e', "");
    write();
    uint16_t first = field(0, 466);
    ASSERT_EQ(field(0, 468), first + 1);
    EXPECT_EQ(cBlocks[first].substr(0, 11), std::string("\x00\x00\x12\x34" "a\x05" "hello", 11));
    EXPECT_EQ(static_cast<unsigned char>(cBlocks[first][16]), 127);
    EXPECT_EQ(cBlocks[first].substr(511 - 16, 6), std::string("\x00\x00\x12\x34" "d\x0a", 6));
    EXPECT_EQ(cBlocks[first + 1].substr(0, 6), std::string("\x00\x00\x12\x34" "e\x00", 6));
    EXPECT_EQ(st().cWarnings, 1);
}

TEST_F(CodFileTest, TooLargeAFileIsNotWritten)
{
    part();
    st().cCodSymbolBlocks.resize(32768);
    openCodFile(st(), cDir.file("big.COD"));
    EXPECT_FALSE(writeCodFile(st()));
    EXPECT_FALSE(kytest::fileExists(cDir.file("big.COD")));
    openErrorFile(st(), cDir.file("e.ERR"));
    std::vector<CodBlock> blocks;
    EXPECT_FALSE(buildCodBlocks(st(), blocks));
    closeErrorFile(st());
    EXPECT_NE(kytest::readFile(cDir.file("e.ERR")).find(": Out of memory (COD file)"), std::string::npos);
}

TEST_F(CodFileTest, SixtyFourPagesAtMost)
{
    part().cCoreType = 7;
    st().cAddrUnit = AddrUnit::Byte;
    st().cLastProgramAddress = 0x7FFFFF;
    for (uint32_t p = 1; p <= 64; ++p) {
        st().cLocation = p << 16;
        storeImageWord(st(), p);
    }
    EXPECT_EQ(st().cImage.size(), 64u);
    EXPECT_EQ(st().cErrors, 1);
    std::vector<CodBlock> blocks;
    EXPECT_TRUE(buildCodBlocks(st(), blocks));
}

TEST_F(CodFileTest, StoreChecks)
{
    openFiles();
    part().cHexFormat = kHexInhx8m;
    words(0x8000, {1}); // byte address 0x10000: not in INHX8M
    EXPECT_EQ(st().cLocation, 0x10000u);
    words(0x400, {1}); // above the last program address
    st().cConfigWord = true;
    words(0x2007, {0x3FF1});
    st().cConfigWord = false;
    st().cLastEepromAddress = 0x21FF;
    st().cEepromStart = 0x2100;
    words(0x2100, {0x12});
    st().cHexFormat = kHexInhx32;
    words(0x10000, {0x34}); // byte address 0x20000 wraps to 0
    EXPECT_EQ(st().cLocation, 2u);
    std::string path = st().cMainSourceName;
    EXPECT_EQ(errText(), "Warning[220] " + path + " 0 : Address exceeds maximum range for this processor.\r\n"
                         "Error[133]   " + path + " 0 : Hex file format INHX32 required\r\n"
                         "Warning[220] " + path + " 0 : Address exceeds maximum range for this processor.\r\n"
                         "Warning[220] " + path + " 0 : Address exceeds maximum range for this processor.\r\n"
                         "Error[117]   " + path + " 0 : Address wrapped around 0\r\n");
    EXPECT_EQ(st().cImage.at(0).cBytes[0], 0x34);
    // The line produced code.
    EXPECT_EQ(st().cLineFlags & kLineNoCodeBit, 0);
}

TEST_F(CodFileTest, PassOneStoresNothing)
{
    part().cPass1 = true;
    words(0, {0x1234, 0x5678});
    EXPECT_EQ(st().cLocation, 4u);
    EXPECT_FALSE(st().cImage.at(0).cStretches[0]);
    storeImageByte(st(), 1);
    EXPECT_EQ(st().cLocation, 4u);
}

TEST_F(CodFileTest, CodSourceName)
{
    setCodSourceName(st(), "/short/prog.cod");
    EXPECT_EQ(st().cCodSource, "/short/prog.cod");
    setCodSourceName(st(), "/" + std::string(70, 'd') + "/prog.x.cod");
    EXPECT_EQ(st().cCodSource, "prog.cod");
}

} // namespace
