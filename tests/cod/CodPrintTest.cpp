// The dump text of every COD record, and of a whole model.

#include <gtest/gtest.h>

#include <string>

#include "Cod.h"
#include "CodFixture.h"

namespace {

using namespace kytest;

// Each expected string is the exact text, so a change in padding, sign or blank lines fails here.
TEST(CodPrint, Records)
{
    // The name is right-aligned in 13 columns: nine blanks and "main". The text in angle brackets
    // comes from the type number, here 46.
    EXPECT_EQ(dump(Symbol("main", COD_ADDRESS, 0x10)),
              "Symbol:    NameLen=  4,  Name=         main,  SymbolType= 46,  SymbolValue=  16, <address>\n\n");
    Symbol bad("x", COD_ADDRESS, -1);
    // No symbol type has the number 200, so the dump prints the plain number, unsigned, and marks
    // it as bad instead of failing.
    bad.SymbolType = 200;
    EXPECT_EQ(dump(bad), "Symbol:    NameLen=  1,  Name=            x,  SymbolType=200,  SymbolValue=  -1, <bad type>\n\n");
    EXPECT_EQ(dump(SourceName("a.asm")), "SourceName:    FileNameLen=  5,  FileName=a.asm\n");
    // The address is negative as an int16_t but must print as four hex digits, 0x8001, not
    // sign-extended to 0xffff8001.
    EXPECT_EQ(dump(LineInfo(2, 0x90, 17, int16_t(0x8001))),
              "LineInfo:    FileNum=  2,  Flags=0x90,  Line=   17,  CodeAddress=0x8001\n");
    EXPECT_EQ(dump(MemoryMap(0, 0x1FF)), "MemoryMap:    Start=0x0000,  Last=0x01ff\n");
    EXPECT_EQ(dump(longSymbol("a_long_name", 47, -2)),
              "LongSymbol:    NameLen= 11,  Type= 47,  Value=0xfffffffe,  Name= a_long_name, <constant>\n\n");
    // The type of a long symbol prints as a signed number, so 0xFFFF shows as -1, whereas its
    // value prints as eight hex digits.
    EXPECT_EQ(dump(longSymbol("t", int16_t(0xFFFF), 1)),
              "LongSymbol:    NameLen=  1,  Type= -1,  Value=0x00000001,  Name= t, <bad type>\n\n");
    // A group prints its symbols with the same text as a symbol on its own, including the blank
    // line after each.
    EXPECT_EQ(dump(LocalGroup(0x10, 0x20, {Symbol("v", SymbolTypes(137), 3)})),
              "LocalGroup----{\n"
              "   StartAddr=0x00000010,  EndAddr=0x00000020\n"
              "Symbol:    NameLen=  1,  Name=            v,  SymbolType=137,  SymbolValue=   3, <local>\n\n"
              "}----LocalGroup\n\n");
    EXPECT_EQ(dump(DebugMsg(0x1234, 'a', 2, "hi")),
              "DebugMsg:    Address=0x00001234,  Type=  a,  MsgLen=  2,  Msg= hi\n");

    Block block;
    block.bytes()[0] = 0xAB;
    block.bytes()[511] = 0x01;
    // One row is 32 bytes in eight groups of four, each followed by a blank. A block of 512 bytes
    // therefore takes 16 rows: the first, 14 zero rows and the last.
    std::string row = "00000000 00000000 00000000 00000000 00000000 00000000 00000000 00000000 \n";
    std::string first = "ab" + row.substr(2);
    // Seven groups of nine characters and six digits of the eighth make 69, which is where the two
    // digits of byte 511 start. The last row has no blank after its final byte.
    std::string last = row.substr(0, 69) + "01\n";
    std::string expected = "Block: --sizeof(Block)=512\n" + first;
    for (int i = 0; i < 14; ++i)
        expected += row;
    EXPECT_EQ(dump(block), expected + last + "\n");
}

TEST(CodPrint, DirectoryShowsUsedIndexEntriesAndEveryField)
{
    // Index entries of zero are left out of the dump, but a negative one is still printed. All
    // other fields appear even when they are zero or empty.
    Directory d;
    d.Index[3] = 7;
    d.Index[127] = -2;
    Directory::setText(d.Source, d.SourceLen, Directory::SOURCE_SIZE, "prog.cod");
    // The processor field holds eight characters, so setText cuts the text to "longer t" and
    // stores the length 8.
    Directory::setText(d.Processor, d.ProcessorLen, Directory::PROCESSOR_SIZE, "longer than eight");
    d.Version[0] = 'V';
    d.VersionLen = 5;  // a zero byte ends the text first
    // AddrSize is a signed byte, so 200 is held and printed as 200 - 256 = -56.
    d.AddrSize = int8_t(200);
    d.Time = 905;
    std::string expected = "Directory: \n"
                           "   Index[3]=7\n"
                           "   Index[127]=-2\n"
                           "   SourceLen=8\n"
                           "   Source=prog.cod\n"
                           "   DateLen=0\n"
                           "   Date=\n"
                           "   Time=905\n"
                           "   VersionLen=5\n"
                           "   Version=V\n"
                           "   CompilerLen=0\n"
                           "   Compiler=\n"
                           "   NoticeLen=0\n"
                           "   Notice=\n"
                           "   SymTab=0\n"
                           "   SymEnd=0\n"
                           "   NamTab=0\n"
                           "   NamEnd=0\n"
                           "   LineTab=0\n"
                           "   LineEnd=0\n"
                           "   AddrSize=-56\n"
                           "   HighAddr=0\n"
                           "   NextDir=0\n"
                           "   MemMapOfs=0\n"
                           "   MemMapEnd=0\n"
                           "   LocalVars=0\n"
                           "   LocalEnd=0\n"
                           "   CodType=1\n"
                           "   ProcessorLen=8\n"
                           "   Processor=longer t\n"
                           "   LSymTab=0\n"
                           "   LSymEnd=0\n"
                           "   MessTab=0\n"
                           "   MessEnd=0\n"
                           "   IsExtended=0\n"
                           "   Spare=";
    for (int i = 0; i < 42; ++i)
        expected += "0 ";
    EXPECT_EQ(dump(d), expected + "\n");
}

TEST(CodPrint, ModelInTableOrder)
{
    // The dump order is not the block order of a written file: local groups come after the long
    // symbols here, and the code blocks come last.
    Cod cod = codModel(2);
    cod.cSymbols.push_back(Symbol("s", COD_ADDRESS, 1));
    cod.cSourceNames.push_back(SourceName("f"));
    cod.cLineInfos[1].push_back(LineInfo(0, 0x80, 1, 2));
    cod.cMemoryMaps[0].push_back(MemoryMap(0, 1));
    cod.cLongSymbols.push_back(longSymbol("l", 46, 0));
    cod.cLocalGroups.push_back(LocalGroup());
    cod.cDebugMsgs.push_back(DebugMsg(0, 'd', 1, "m"));
    addCode(cod, 1, 9, 0);
    const std::string text = dump(cod);
    // Two headings directly after each other, such as LineInfoTable[0] and [1], show that the
    // first directory's list is empty and that its heading is printed all the same.
    std::vector<std::string> order = {"Directory[0]=\nDirectory: \n", "Directory[1]=\nDirectory: \n",
                                      "Symbol: ", "SourceName: ", "LineInfoTable[0]=\nLineInfoTable[1]=\nLineInfo: ",
                                      "MemoryMapList[0]=\nMemoryMap: ", "MemoryMapList[1]=\nLongSymbol: ",
                                      "LocalGroup----{", "DebugMsg: ", "RawDataMap[0]=\nRawDataMap[1]=\nCode Index=9\nBlock: "};
    size_t at = 0;
    for (const std::string &part : order) {
        // Each search starts where the previous match ended, so a part that appears too early is
        // not found. The assertion has to stop the loop, since adding to npos would wrap around to
        // a small position.
        size_t found = text.find(part, at);
        ASSERT_NE(found, std::string::npos) << part;
        at = found + part.size();
    }
}

} // namespace
