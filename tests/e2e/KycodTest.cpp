// kycod on COD files made by the COD library: the whole dump of a file
// with several directories, and the endings of a wrong command line and of
// files that cannot be read.

#include "Cod.h"
#include "Version.h"
#include "cod/CodFixture.h"
#include "support/RunProgram.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Runs kycod on files built for the purpose and compares its whole standard output with text put
// together here. twoPageFile() builds a COD file with two directories through the COD library, and
// banner(), spare() and blockDump() produce the repetitive parts of the dump expected from it. The
// error tests use the same banner, because it is printed before the usage text and the error
// message too.
std::string banner()
{
    return std::string(Version::coddump()) + "\n" + Version::notice() + "\n\n";
}

// No working folder is given, so the tests pass full paths for their files.
kytest::RunResult kycod(const std::vector<std::string> &args)
{
    return kytest::runProgram(kytest::binPath("kycod"), args);
}

// Each of the 42 values is followed by a space, so one also stands before the line end.
std::string spare()
{
    std::string text = "   Spare=";
    for (int i = 0; i < 42; ++i)
        text += "0 ";
    return text + "\n";
}

// A row shows 32 bytes as eight groups of eight digits, and 1 + 14 + 1 rows make the 512 bytes.
// Only the first byte differs from zero: 0x8A gives the digits 8 and a.
std::string blockDump(unsigned char first)
{
    static const char digits[] = "0123456789abcdef";
    const std::string row = "00000000 00000000 00000000 00000000 00000000 00000000 00000000 00000000 \n";
    // The braces make a string of two characters; with parentheses the first would be taken as a
    // repeat count.
    std::string text = "Block: --sizeof(Block)=512\n" + std::string{digits[first >> 4], digits[first & 15]} + row.substr(2);
    for (int i = 0; i < 14; ++i)
        text += row;
    // The last row lacks the space after its final group: 71 of the 72 characters before the line
    // end are kept.
    return text + row.substr(0, 71) + "\n\n";
}

// Two pages of code, each with its own line and memory-map table.
std::string twoPageFile(const std::string &path)
{
    Cod cod = kytest::codModel(2);
    // Only the first directory gets texts. The second is expected with empty ones and with lengths
    // of 0.
    Directory &first = cod.cDirectories[0];
    Directory::setText(first.Source, first.SourceLen, Directory::SOURCE_SIZE, "several.cod");
    Directory::setText(first.Version, first.VersionLen, Directory::VERSION_SIZE, Version::coff2cod_short());
    Directory::setText(first.Processor, first.ProcessorLen, Directory::PROCESSOR_SIZE, "KX1234");
    Block code;
    // One block serves both pages, with its first byte changed in between, so the dump also shows
    // that each page kept its own content: 8a in the first, ff in the second.
    code.bytes()[0] = 0x8A;
    cod.cRawData[0][0] = code;
    code.bytes()[0] = 0xFF;
    // The second index is the place in the page's code map, and the dump shows it as "Code
    // Index=1".
    cod.cRawData[1][1] = code;
    cod.cSymbols.push_back(Symbol("start", COD_ADDRESS, 0));
    cod.cSourceNames.push_back(SourceName("main.asm"));
    cod.cLineInfos[0].push_back(LineInfo(0, 0x80, 3, 0));
    cod.cLineInfos[1].push_back(LineInfo(0, 0x80, 9, 0x100));
    cod.cMemoryMaps[0].push_back(MemoryMap(0, 3));
    cod.cMemoryMaps[1].push_back(MemoryMap(0x200, 0x201));
    LongSymbol symbol;
    // The length is set by hand and must match the name, here the 5 characters of "start".
    symbol.NameLen = 5;
    symbol.Name = "start";
    symbol.Type = COD_ADDRESS;
    cod.cLongSymbols.push_back(symbol);
    // Has to come before the date and time are set, since it writes the current ones over them.
    cod.preWrite();
    // The stamp is the clock's; a fixed one keeps the dump comparable.
    Directory::setText(first.Date, first.DateLen, Directory::DATE_SIZE, "17Dec26");
    first.Time = 905;
    // A failed write marks the test as failed but does not stop it; the path is returned either
    // way.
    EXPECT_TRUE(cod.write(path));
    return path;
}

TEST(Kycod, FileWithSeveralDirectories)
{
    kytest::TempDir dir;
    kytest::RunResult r = kycod({twoPageFile(dir.file("several.cod"))});
    EXPECT_EQ(r.status, 0);
    // The table numbers are blocks of the file: directories in 0 and 1, code in 2 and 3, symbols
    // in 4, source names in 5, line tables in 6 and 7, memory maps in 8 and 9, long symbols in 10.
    // Each directory names only its own tables, so the second has 7 and 9 and zeros for the shared
    // ones.
    const std::string expected = banner() +
        "Directory[0]=\n"
        "Directory: \n"
        "   Index[0]=2\n"
        "   SourceLen=11\n"
        "   Source=several.cod\n"
        "   DateLen=7\n"
        "   Date=17Dec26\n"
        "   Time=905\n"
        "   VersionLen=11\n"
        "   Version=KY2COD 3.92\n"
        "   CompilerLen=0\n"
        "   Compiler=\n"
        "   NoticeLen=0\n"
        "   Notice=\n"
        "   SymTab=4\n"
        "   SymEnd=4\n"
        "   NamTab=5\n"
        "   NamEnd=5\n"
        "   LineTab=6\n"
        "   LineEnd=6\n"
        "   AddrSize=0\n"
        "   HighAddr=0\n"
        "   NextDir=1\n"
        "   MemMapOfs=8\n"
        "   MemMapEnd=8\n"
        "   LocalVars=0\n"
        "   LocalEnd=0\n"
        "   CodType=1\n"
        "   ProcessorLen=6\n"
        "   Processor=KX1234\n"
        "   LSymTab=10\n"
        "   LSymEnd=10\n"
        "   MessTab=0\n"
        "   MessEnd=0\n"
        "   IsExtended=0\n" + spare() +
        "Directory[1]=\n"
        "Directory: \n"
        "   Index[1]=3\n"
        "   SourceLen=0\n"
        "   Source=\n"
        "   DateLen=0\n"
        "   Date=\n"
        "   Time=0\n"
        "   VersionLen=0\n"
        "   Version=\n"
        "   CompilerLen=0\n"
        "   Compiler=\n"
        "   NoticeLen=0\n"
        "   Notice=\n"
        "   SymTab=0\n"
        "   SymEnd=0\n"
        "   NamTab=0\n"
        "   NamEnd=0\n"
        "   LineTab=7\n"
        "   LineEnd=7\n"
        "   AddrSize=0\n"
        "   HighAddr=1\n"
        "   NextDir=0\n"
        "   MemMapOfs=9\n"
        "   MemMapEnd=9\n"
        "   LocalVars=0\n"
        "   LocalEnd=0\n"
        "   CodType=1\n"
        "   ProcessorLen=0\n"
        "   Processor=\n"
        "   LSymTab=0\n"
        "   LSymEnd=0\n"
        "   MessTab=0\n"
        "   MessEnd=0\n"
        "   IsExtended=0\n" + spare() +
        "Symbol:    NameLen=  5,  Name=        start,  SymbolType= 46,  SymbolValue=   0, <address>\n"
        "\n"
        "SourceName:    FileNameLen=  8,  FileName=main.asm\n"
        "LineInfoTable[0]=\n"
        "LineInfo:    FileNum=  0,  Flags=0x80,  Line=    3,  CodeAddress=0x0000\n"
        "LineInfoTable[1]=\n"
        "LineInfo:    FileNum=  0,  Flags=0x80,  Line=    9,  CodeAddress=0x0100\n"
        "MemoryMapList[0]=\n"
        "MemoryMap:    Start=0x0000,  Last=0x0003\n"
        "MemoryMapList[1]=\n"
        "MemoryMap:    Start=0x0200,  Last=0x0201\n"
        "LongSymbol:    NameLen=  5,  Type= 46,  Value=0x00000000,  Name= start, <address>\n"
        "\n"
        "RawDataMap[0]=\n"
        "Code Index=0\n" + blockDump(0x8A) +
        "RawDataMap[1]=\n"
        "Code Index=1\n" + blockDump(0xFF) +
        "Errors    : 0\n"
        "\n";
    EXPECT_EQ(r.out, expected);
}

TEST(Kycod, WrongArgumentCount)
{
    // One argument is the only accepted count, so one too few and one too many are tried. The file
    // names do not matter, as only the usage text is expected.
    for (const std::vector<std::string> &args : {std::vector<std::string>{}, std::vector<std::string>{"a", "b"}}) {
        kytest::RunResult r = kycod(args);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, banner() + "usage:  kycod <codfile> \n");
    }
}

TEST(Kycod, UnreadableFiles)
{
    kytest::TempDir dir;
    // 100 bytes are less than one 512-byte block, so not even the first directory is complete.
    kytest::writeFile(dir.file("short.cod"), std::string(100, '\0'));
    // Two zero-filled blocks, one for each directory. The second then names itself as its
    // successor, and a reader following the chain without a check would never reach its end.
    std::string loop(1024, '\0');
    loop[441] = 1;  // NextDir of both directories names the second
    loop[512 + 441] = 1;
    kytest::writeFile(dir.file("loop.cod"), loop);
    struct Case
    {
        std::string file;
        std::string message;
    };
    // Two of the paths cannot be opened as a file, one being missing and one a folder, and both
    // must give the same message.
    const Case cases[] = {
        {dir.file("none.cod"), "Could not open Cod file '" + dir.file("none.cod") + "' for reading."},
        {dir.path(), "Could not open Cod file '" + dir.path() + "' for reading."},
        {dir.file("short.cod"), "Cod file '" + dir.file("short.cod") + "' does not have a properly formed first directory."},
        {dir.file("loop.cod"), "Cod file '" + dir.file("loop.cod") + "' does not have a properly formed linked directory."},
    };
    for (const Case &c : cases) {
        kytest::RunResult r = kycod({c.file});
        EXPECT_EQ(r.status, 1) << c.file;
        // The error goes to standard output after the banner and is counted in the closing line.
        EXPECT_EQ(r.out, banner() + "Error - " + c.message + "\nErrors    : 1\n\n");
    }
}

} // namespace
