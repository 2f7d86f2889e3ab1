#include "ImageFixture.h"

#include "ByteCodec.h"
#include "Mapper.h"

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
    EXPECT_EQ(counted(3, 0), st().opt.cMainSourceName);
    for (size_t table : {426, 434, 462, 466}) // no symbols, lines or messages yet
        EXPECT_EQ(field(0, table), 0) << table;
}

TEST_F(CodFileTest, PagesChainInAscendingOrder)
{
    part().proc.cCoreType = 7;
    st().proc.cAddrUnit = AddrUnit::Byte;
    st().proc.cLastProgramAddress = 0x3FFFF;
    st().proc.cExtendedOn = true;
    st().image.cLocation = 0x20400;
    storeImageWord(st(), 0x1234);
    st().image.cLocation = 0;
    storeImageByte(st(), 0); // the page's first run is the single byte 0
    st().image.cLocation = 0x20400;
    storeImageWord(st(), 0x5678); // overwritten: one report per byte
    EXPECT_EQ(st().diag.cErrors, 2);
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
    st().list.cLineRecords.push_back({1, kLineFirstHeader, 70000, 6});
    for (uint32_t i = 0; i < 85; ++i)
        st().list.cLineRecords.push_back({0, kLineFirst, i, 0x12345});
    write();
    uint16_t first = field(0, 434);
    EXPECT_EQ(field(0, 436), first + 1);
    EXPECT_EQ(cBlocks[first].substr(0, 6), std::string("\x01\xFF\x70\x11\x06\x00", 6)); // line cut to 16 bits
    EXPECT_EQ(cBlocks[first].substr(6, 6), std::string("\x00\x80\x00\x00\x45\x23", 6));
    EXPECT_EQ(cBlocks[first].substr(510), std::string(2, '\0'));
    EXPECT_EQ(cBlocks[first + 1].substr(0, 6), std::string("\x00\x80\x54\x00\x45\x23", 6));

    st().opt.cListSwitch = false;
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
    EXPECT_EQ(counted(first, 0), st().opt.cMainSourceName);
    EXPECT_EQ(counted(first, 7 * 64), "/i/7.inc");
    // Beyond 62 characters the name is kept relative to the COD file's folder.
    EXPECT_EQ(counted(first + 1, 0), "sub/" + std::string(45, 'n') + ".inc");
    EXPECT_EQ(counted(first + 1, 64).size(), 63u);
    EXPECT_EQ(st().diag.cErrors, 1); // the name still too long
}

TEST_F(CodFileTest, DebugMessages)
{
    part().image.cLocation = 0x2468;
    addDebugMessage(st(), 'a', "hello");
    addDebugMessage(st(), 'b', std::string(200, 'x'));
    // 11 + 133 bytes used; a record of 6 + 361 would end at 511: next block.
    addDebugMessage(st(), 'c', std::string(100, 'y'));
    st().cod.cCodDebugPos = 511 - 6 - 10; // this one ends exactly at 510
    addDebugMessage(st(), 'd', std::string(10, 'z'));
    addDebugMessage(st(), 'e', "");
    write();
    uint16_t first = field(0, 466);
    ASSERT_EQ(field(0, 468), first + 1);
    EXPECT_EQ(cBlocks[first].substr(0, 11), std::string("\x00\x00\x12\x34" "a\x05" "hello", 11));
    EXPECT_EQ(static_cast<unsigned char>(cBlocks[first][16]), 127);
    EXPECT_EQ(cBlocks[first].substr(511 - 16, 6), std::string("\x00\x00\x12\x34" "d\x0a", 6));
    EXPECT_EQ(cBlocks[first + 1].substr(0, 6), std::string("\x00\x00\x12\x34" "e\x00", 6));
    EXPECT_EQ(st().diag.cWarnings, 1);
}

TEST_F(CodFileTest, TooLargeAFileIsNotWritten)
{
    part();
    st().cod.cCodSymbolBlocks.resize(32768);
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
    part().proc.cCoreType = 7;
    st().proc.cAddrUnit = AddrUnit::Byte;
    st().proc.cLastProgramAddress = 0x7FFFFF;
    for (uint32_t p = 1; p <= 64; ++p) {
        st().image.cLocation = p << 16;
        storeImageWord(st(), p);
    }
    EXPECT_EQ(st().image.cImage.size(), 64u);
    EXPECT_EQ(st().diag.cErrors, 1);
    std::vector<CodBlock> blocks;
    EXPECT_TRUE(buildCodBlocks(st(), blocks));
}

TEST_F(CodFileTest, StoreChecks)
{
    openFiles();
    part().image.cHexFormat = kHexInhx8m;
    words(0x8000, {1}); // byte address 0x10000: not in INHX8M
    EXPECT_EQ(st().image.cLocation, 0x10000u);
    words(0x400, {1}); // above the last program address
    st().config.cConfigWord = true;
    words(0x2007, {0x3FF1});
    st().config.cConfigWord = false;
    st().proc.cLastEepromAddress = 0x21FF;
    st().proc.cEepromStart = 0x2100;
    words(0x2100, {0x12});
    st().image.cHexFormat = kHexInhx32;
    words(0x10000, {0x34}); // byte address 0x20000 wraps to 0
    EXPECT_EQ(st().image.cLocation, 2u);
    std::string path = st().opt.cMainSourceName;
    EXPECT_EQ(errText(), "Warning[220] " + path + " 0 : Address exceeds maximum range for this processor.\r\n"
                         "Error[133]   " + path + " 0 : Hex file format INHX32 required\r\n"
                         "Warning[220] " + path + " 0 : Address exceeds maximum range for this processor.\r\n"
                         "Warning[220] " + path + " 0 : Address exceeds maximum range for this processor.\r\n"
                         "Error[117]   " + path + " 0 : Address wrapped around 0\r\n");
    EXPECT_EQ(st().image.cImage.at(0).cBytes[0], 0x34);
    // The line produced code.
    EXPECT_EQ(st().list.cLineFlags & kLineNoCodeBit, 0);
}

// Where a word lands decides which reports it gets: the last program
// address and the one past it, bad ROM ranges, the ROM limit, the hex
// format's 64K and 128K limits, on a word-addressed and a byte-addressed
// core.
TEST_F(CodFileTest, StoreReportsAtTheEdges)
{
    struct Case
    {
        uint8_t cCore;
        uint8_t cFormat;
        uint32_t cLocation; // byte address
        int32_t cMaxRom;
        bool cBadRange;     // 0x20..0x21 (program addresses) is bad
        int32_t cErrors;
        int32_t cWarnings;
        uint32_t cNext;     // the location afterwards
    } cases[] = {
        {2, kHexInhx32, 0x7FE, -1, false, 0, 0, 0x800},     // the last word
        {2, kHexInhx32, 0x800, -1, false, 0, 1, 0x802},     // one past it: Warning[220]
        {2, kHexInhx32, 0x40, -1, true, 0, 1, 0x42},        // a bad word: Warning[228]
        {2, kHexInhx32, 0x44, -1, true, 0, 0, 0x46},        // just after the bad range
        {2, kHexInhx32, 0x40, 0x1F, false, 0, 1, 0x42},     // above the ROM limit
        {2, kHexInhx32, 0x3E, 0x1F, false, 0, 0, 0x40},     // at the ROM limit
        {7, kHexInhx32, 0x21, -1, true, 0, 1, 0x23},        // the second byte is bad
        {7, kHexInhx32, 0x1F, -1, true, 0, 1, 0x21},        // so is this one's
        {7, kHexInhx8m, 0xFFFE, -1, false, 0, 0, 0x10000},  // INHX8M's last word
        {7, kHexInhx8m, 0x10000, -1, false, 1, 0, 0x10000}, // Error[133], nothing stored
        {7, kHexInhx16, 0x1FFFE, -1, false, 0, 0, 0x20000}, // INHX16's last word
        {7, kHexInhx16, 0x20000, -1, false, 1, 0, 0x20000},
        {7, kHexInhx32, 0x20000, -1, false, 0, 0, 0x20002}, // INHX32 has no limit
        {7, kHexInhx32, 0x40000, -1, false, 0, 1, 0x40002}, // but program memory has
    };
    for (const Case &c : cases) {
        cState.reset();
        AsmState &s = part();
        if (c.cCore == 7) {
            s.proc.cCoreType = 7;
            s.proc.cAddrUnit = AddrUnit::Byte;
            s.proc.cLastProgramAddress = 0x3FFFF;
        }
        s.image.cHexFormat = c.cFormat;
        s.image.cMaxRom = c.cMaxRom;
        if (c.cBadRange)
            addBadRomRange(s, 0x20, 0x21);
        s.image.cLocation = c.cLocation;
        storeImageWord(s, 0xA55A);
        std::string what = std::to_string(c.cCore) + " at " + std::to_string(c.cLocation);
        EXPECT_EQ(s.diag.cErrors, c.cErrors) << what;
        EXPECT_EQ(s.diag.cWarnings, c.cWarnings) << what;
        EXPECT_EQ(s.image.cLocation, c.cNext) << what;
        bool stored = c.cErrors == 0;
        auto page = s.image.cImage.find(c.cLocation >> 16);
        EXPECT_EQ(page != s.image.cImage.end() && page->second.cBytes[c.cLocation & 0xFFFF] == 0x5A, stored) << what;
    }
}

// A word over a byte already stored reports only that byte; a word that
// straddles two pages lands in both, and the store keeps to the right page
// when it moves back and forth.
TEST_F(CodFileTest, OverwritingAndPageMoves)
{
    openFiles();
    AsmState &s = part();
    s.proc.cCoreType = 7;
    s.proc.cAddrUnit = AddrUnit::Byte;
    s.proc.cLastProgramAddress = 0x3FFFF;
    s.image.cLocation = 0x101;
    storeImageByte(s, 0x11);
    s.image.cLocation = 0x100;
    storeImageWord(s, 0x2233);
    s.image.cLocation = 0xFFFF;
    storeImageWord(s, 0x4455);
    EXPECT_EQ(s.image.cLocation, 0x10001u);
    storeImageWord(s, 0x6677);
    s.image.cLocation = 0x200;
    storeImageWord(s, 0x8899);
    s.image.cLocation = 0x10003;
    storeImageWord(s, 0xAABB);
    EXPECT_EQ(errText(), "Error[118]   " + s.opt.cMainSourceName + " 0 : Overwriting previous address contents (0101)\r\n");
    const ImagePage &low = s.image.cImage.at(0);
    const ImagePage &high = s.image.cImage.at(1);
    EXPECT_EQ(low.cBytes[0x100], 0x33);
    EXPECT_EQ(low.cBytes[0x101], 0x22);
    EXPECT_EQ(low.cBytes[0xFFFF], 0x55);
    EXPECT_EQ(high.cBytes[0], 0x44);
    EXPECT_EQ(high.cBytes[1], 0x77);
    EXPECT_EQ(high.cBytes[2], 0x66);
    EXPECT_EQ(low.cBytes[0x200], 0x99);
    EXPECT_EQ(high.cBytes[3], 0xBB);
    EXPECT_EQ(high.cBytes[4], 0xAA);
    EXPECT_EQ(low.cUsed[0x1FFF], 0x80);
    EXPECT_EQ(high.cUsed[0], 0x1F);
    EXPECT_TRUE(low.cStretches[0x7F]);
}

TEST_F(CodFileTest, PassOneStoresNothing)
{
    part().cPass1 = true;
    words(0, {0x1234, 0x5678});
    EXPECT_EQ(st().image.cLocation, 4u);
    EXPECT_FALSE(st().image.cImage.at(0).cStretches[0]);
    storeImageByte(st(), 1);
    EXPECT_EQ(st().image.cLocation, 4u);
}

TEST_F(CodFileTest, CodSourceName)
{
    setCodSourceName(st(), "/short/prog.cod");
    EXPECT_EQ(st().cod.cCodSource, "/short/prog.cod");
    setCodSourceName(st(), "/" + std::string(70, 'd') + "/prog.x.cod");
    EXPECT_EQ(st().cod.cCodSource, "prog.cod");
}

} // namespace
