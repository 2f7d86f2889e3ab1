// ky2cod on linked objects built in the test, whose line numbers point into
// small source files beside them: the listing as text (date masked), the
// COD file read back, the command line and every failure.

#include "Cod.h"
#include "Coff.h"
#include "Version.h"
#include "support/CoffBuilder.h"
#include "support/RunProgram.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <regex>
#include <string>
#include <vector>

namespace {

constexpr uint32_t MIDRO_DEVICE = 0x5A1B;  // 3D1013A, 14-bit words
constexpr uint32_t ENHAR_DEVICE = 0xBA87;  // 9N1065, byte-addressed, 128 KB
// Storage class given to the ".eof" symbols that close a source file in the symbol table.
constexpr int8_t C_EOF = 107;

// The gaps are set so that each title stands over its column in row(): "Source" takes 6 characters
// and 75 spaces follow, which makes the 81 of an 80-wide source field and its separating space.
// RULE keeps the same column starts, so a change of width has to be made in HEADER, RULE and row()
// together.
const std::string HEADER = "Address  Value    Disassembly              Source" + std::string(75, ' ') + "File";
const std::string RULE = "-------  -------  " + std::string(23, '-') + "  " + std::string(79, '-') + "  -----";

// Text that already fills the width comes back whole, never cut, so an overlong source line pushes
// the file column to the right instead of losing characters.
std::string pad(const std::string &text, size_t width)
{
    return text.size() >= width ? text : text + std::string(width - text.size(), ' ');
}

// Builds one expected listing line, ended by CR LF. Address, value and disassembly are given empty
// for a source line without code, and the source is given empty for the further words of a line
// that made several.
std::string row(const std::string &address, const std::string &value, const std::string &disassembly,
                const std::string &source, const std::string &file)
{
    return pad(address, 6) + "   " + pad(value, 6) + "   " + pad(disassembly, 24) + " " + pad(source, 80) + " " +
        file + "\r\n";
}

// Pages after the first open with a form feed on a line of its own. The "<date>" here matches what
// listing() puts in place of the real time, so compare it with listing() and not with the raw
// file.
std::string banner(bool first)
{
    return std::string(first ? "" : "\f\r\n") + Version::coff2cod() + "\r\n" + Version::notice() +
        "\r\nListing File Generated: <date>\r\n\r\n\r\n" + HEADER + "\r\n" + RULE + "\r\n";
}

// The same two version texts as in the listing banner, but ended by a bare newline, as the program
// writes them to the console.
std::string consoleBanner()
{
    return std::string(Version::coff2cod()) + "\n" + Version::notice() + "\n";
}

const std::string USAGE = "Usage: ky2cod [-n, /n <listingPageLength>] [-d, /d] [-q, /q] <coffFile>\n";

// A linked object under construction beside its source files.
class Project
{
public:
    // Tests pass ENHAR_DEVICE for byte addresses. With the default, section and line addresses
    // count 16-bit words, so address 0x10 lies at byte 0x20.
    explicit Project(uint32_t procType = MIDRO_DEVICE) { b.procType(procType); }

    // Writes a source file; returns its path, the name the object records.
    std::string source(const std::string &name, const std::vector<std::string> &lines)
    {
        std::string text;
        for (const std::string &line : lines)
            text += line + "\n";
        kytest::writeFile(dir.file(name), text);
        return dir.file(name);
    }
    // Opens a source file in the symbol table and returns the index that b.line() takes to tie
    // code to it. `incline` is the line of the enclosing file at which this one is included, 0 for
    // a file that is not included. Symbols added from here to the matching eof() belong to the
    // file, so calls to file() and eof() must nest like brackets.
    uint32_t file(const std::string &path, uint32_t incline = 0, uint8_t flags = 0)
    {
        const uint32_t index = b.fileSymbol(path);
        // The auxiliary entry follows its file symbol directly. It is read, changed in two fields
        // and stored back, so that whatever else fileSymbol() put there is kept.
        aux_file aux = asAux<aux_file>(b.coff().cSymbolTbl[index + 1]);
        aux.x_incline = incline;
        aux.x_flags = flags;
        b.coff().cSymbolTbl[index + 1] = asSyment(aux);
        return index;
    }
    // Closes the file opened last and not yet closed.
    void eof() { b.symbol(".eof", 0, N_DEBUG, 0, C_EOF); }
    // The symbol's value is the source line at which listing is switched. ".list" and ".nolist"
    // share the class 108 and differ by name alone.
    void listSwitch(const char *name, uint32_t line) { b.symbol(name, line, N_DEBUG, 0, 108); }

    // Writes the object as the builder stands now, so add sections, symbols and lines first. The
    // outputs take their names from it: prog.o gives prog.lst and prog.cod in the same folder.
    std::string object(const std::string &name = "prog.o")
    {
        b.name(dir.file(name));
        return b.writeFile(dir.file(name));
    }
    // Runs inside the project's folder, so a relative name such as "none.o" is looked up there.
    kytest::RunResult run(const std::vector<std::string> &args)
    {
        return kytest::runProgram(kytest::binPath("ky2cod"), args, dir.path());
    }
    // Converts prog.o quietly and expects success.
    void convert(const std::vector<std::string> &options = {})
    {
        // The object goes last, so that an option which takes a value, such as "-n" "5", is
        // complete before it.
        std::vector<std::string> args = options;
        args.push_back(object());
        kytest::RunResult r = run(args);
        // A failed expectation does not stop the test: the comparisons that follow still run and
        // report as well.
        EXPECT_EQ(r.status, 0) << r.out;
    }
    std::string listing(const std::string &name = "prog.lst")
    {
        // The pattern demands the exact form of the date, with two-digit day and time fields, a
        // four-digit year and CR LF. A date in another form stays unmasked and makes the
        // comparison with banner() fail, so the format is tested too.
        return std::regex_replace(kytest::readFile(dir.file(name)),
                                  std::regex("Listing File Generated: [A-Z][a-z]{2} [A-Z][a-z]{2} \\d\\d "
                                             "\\d\\d:\\d\\d:\\d\\d \\d{4}\r\n"),
                                  "Listing File Generated: <date>\r\n");
    }
    std::unique_ptr<Cod> cod(const std::string &name = "prog.cod")
    {
        // Anything the reader prints while loading counts as a failure. The result may be null, so
        // callers assert it before use. GoogleTest allows one capture of standard output at a
        // time, so do not call this while another is active.
        testing::internal::CaptureStdout();
        std::unique_ptr<Cod> model(Cod::make(dir.file(name).c_str()));
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
        return model;
    }

    kytest::TempDir dir;
    kytest::CoffBuilder b;
};

std::vector<std::string> lineRecords(const Cod &cod, size_t directory)
{
    std::vector<std::string> out;
    for (const LineInfo &line : cod.cLineInfos.at(directory)) {
        char text[64];
        std::snprintf(text, sizeof text, "%d %02x %d %04x", line.FileNum, line.Flags, line.Line,
                      uint16_t(line.CodeAddress));
        out.push_back(text);
    }
    return out;
}

std::vector<std::string> bannerRecords(int banners)
{
    return std::vector<std::string>(size_t(8 * banners), "0 02 1 0000");
}

// The records of one banner, then the given ones.
std::vector<std::string> afterBanner(const std::vector<std::string> &records)
{
    std::vector<std::string> all = bannerRecords(1);
    all.insert(all.end(), records.begin(), records.end());
    return all;
}

TEST(Ky2cod, ListingOfOneFileAndItsLineRecords)
{
    Project p;
    const std::string main = p.source("main.asm", {"  list p=x", "  movlw 1", "  end"});
    p.b.section(".code", STYP_TEXT, {0x01, 0x30}, 0x10);
    const uint32_t file = p.file(main);
    p.b.line(".code", file, 2, 0x10);
    p.eof();
    kytest::RunResult r = p.run({p.object()});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, consoleBanner() + "Errors    : 0\n\n");

    const std::string listing = p.listing();
    EXPECT_EQ(listing, banner(true) + row("", "", "", "  list p=x", main) +
                           row("000010", "3001", "MOVLW     0x1", "  movlw 1", main) + row("", "", "", "  end", main));
    // Spells out the first columns by hand, so that a wrong width in row() or pad() cannot go
    // unnoticed by agreeing with itself.
    EXPECT_NE(listing.find("\r\n000010   3001     MOVLW     0x1            " + pad("  movlw 1", 80) + " " + main +
                           "\r\n"),
              std::string::npos);

    std::unique_ptr<Cod> cod = p.cod();
    ASSERT_TRUE(cod);
    // Flags 90 with address 0 mark a source line without code, flags 80 a line with code at the
    // given address.
    EXPECT_EQ(lineRecords(*cod, 0), afterBanner({"0 90 1 0000", "0 80 2 0010", "0 90 3 0000"}));
    ASSERT_EQ(cod->cSourceNames.size(), 1u);
    EXPECT_EQ(cod->cSourceNames.front().name(), main);

    // The dump tool reads the same file.
    r = kytest::runProgram(kytest::binPath("kycod"), {p.dir.file("prog.cod")});
    EXPECT_EQ(r.status, 0);
    std::string lines = "LineInfoTable[0]=\n";
    for (int i = 0; i < 8; ++i)
        lines += "LineInfo:    FileNum=  0,  Flags=0x02,  Line=    1,  CodeAddress=0x0000\n";
    // Line records keep the word address 0x0010, while the memory map counts bytes: the same word
    // appears there as 0x0020 to 0x0021.
    lines += "LineInfo:    FileNum=  0,  Flags=0x90,  Line=    1,  CodeAddress=0x0000\n"
             "LineInfo:    FileNum=  0,  Flags=0x80,  Line=    2,  CodeAddress=0x0010\n"
             "LineInfo:    FileNum=  0,  Flags=0x90,  Line=    3,  CodeAddress=0x0000\n"
             "MemoryMapList[0]=\n"
             "MemoryMap:    Start=0x0020,  Last=0x0021\n"
             "RawDataMap[0]=\n"
             "Code Index=0\n";
    EXPECT_NE(r.out.find(lines), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("   Processor=3D1013A\n"), std::string::npos);
}

TEST(Ky2cod, SeveralWordsIllegalOpcodesAndTwoWordInstructions)
{
    Project p;
    const std::string main = p.source("main.asm", {"  data 3fff, 3fff, 3fff", "  goto $"});
    // 0x0001 is no instruction of the family; 0x2803 is GOTO 0x3.
    p.b.section(".code", STYP_TEXT, {0xFF, 0x3F, 0x01, 0x00, 0x01, 0x30, 0x03, 0x28}, 0);
    const uint32_t file = p.file(main);
    for (uint32_t address = 0; address < 3; ++address)
        p.b.line(".code", file, 1, address);
    p.b.line(".code", file, 2, 3);
    p.eof();
    p.convert();
    EXPECT_EQ(p.listing(), banner(true) + row("000000", "3fff", "ADDLW     0xff", "  data 3fff, 3fff, 3fff", main) +
                               row("000001", "0001", "??? Illegal Opcode", "", "") +
                               row("000002", "3001", "MOVLW     0x1", "", "") +
                               row("000003", "2803", "GOTO      0x3", "  goto $", main));
    std::unique_ptr<Cod> cod = p.cod();
    ASSERT_TRUE(cod);
    // Words after the first of the same source line carry flags 00 instead of 80.
    EXPECT_EQ(lineRecords(*cod, 0), afterBanner({"0 80 1 0000", "0 00 1 0001",
                                                                                "0 00 1 0002", "0 80 2 0003"}));

    // The second word of a two-word instruction shows no disassembly.
    Project e(ENHAR_DEVICE);
    const std::string src = e.source("e.asm", {"  goto 0x10", "  nop"});
    // Byte-addressed, so the three words lie at 0x100, 0x102 and 0x104. The jump target is stored
    // in words: the low byte 08 of 0xEF08 means word 8, listed as byte address 0x10.
    e.b.section(".code", STYP_TEXT, {0x08, 0xEF, 0x00, 0xF0, 0x00, 0x00}, 0x100);
    const uint32_t efile = e.file(src);
    e.b.line(".code", efile, 1, 0x100);
    e.b.line(".code", efile, 1, 0x102);
    e.b.line(".code", efile, 2, 0x104);
    e.eof();
    e.convert();
    EXPECT_EQ(e.listing(), banner(true) + row("000100", "ef08", "GOTO      0x10", "  goto 0x10", src) +
                               row("000102", "f000", "", "", "") + row("000104", "0000", "NOP", "  nop", src));
}

TEST(Ky2cod, PagesNolistAndIncludes)
{
    Project p;
    std::vector<std::string> lines;
    for (int i = 1; i <= 10; ++i)
        lines.push_back("line " + std::to_string(i));
    const std::string main = p.source("main.asm", lines);
    // The code has no line record pointing at it, so the rows below show source text without
    // address or value.
    p.b.section(".code", STYP_TEXT, {0, 0}, 0);
    p.file(main);
    p.eof();
    // The upper-case switch must work like "-n".
    p.convert({"-N", "5"});
    std::string expected = banner(true);
    for (int i = 1; i <= 10; ++i) {
        expected += row("", "", "", lines[size_t(i - 1)], main);
        if (i % 5 == 0)
            expected += banner(false);
    }
    EXPECT_EQ(p.listing(), expected);
    std::unique_ptr<Cod> cod = p.cod();
    ASSERT_TRUE(cod);
    // Three banners of eight records each and ten source lines: 34 records.
    EXPECT_EQ(cod->cLineInfos[0].size(), 8u * 3 + 10);

    // .nolist at line 4 and .list at line 9; inc.asm included at line 7 of
    // main inherits listing off, turns it on at its line 2 and hands that
    // back, so main's line 8 is listed; a missing include at line 2 is
    // passed over with the file it includes itself.
    Project q;
    const std::string m = q.source("main.asm", lines);
    const std::string inc = q.source("inc.asm", {"inc 1", "inc 2"});
    q.b.section(".code", STYP_TEXT, {0, 0}, 0);
    // The symbols nest as main.asm { gone.asm { nested.asm } inc.asm }. The two eof() calls in a
    // row close nested.asm and then gone.asm, so the ".nolist" after them belongs to main.asm
    // again.
    q.file(m);
    q.file(q.dir.file("gone.asm"), 2);
    q.file(q.dir.file("nested.asm"), 1);  // inside the missing file: skipped with it
    q.eof();
    q.eof();
    q.listSwitch(".nolist", 4);
    q.file(inc, 7);
    q.listSwitch(".list", 2);
    q.eof();
    q.listSwitch(".list", 9);
    q.eof();
    q.convert();
    EXPECT_EQ(q.listing(), banner(true) + row("", "", "", "line 1", m) + row("", "", "", "line 2", m) +
                               row("", "", "", "line 3", m) + row("", "", "", "inc 2", inc) +
                               row("", "", "", "line 8", m) + row("", "", "", "line 9", m) + row("", "", "", "line 10", m));
}

TEST(Ky2cod, SourceLinesOfAnyLengthAndMissingSources)
{
    Project p;
    const std::string main = p.source("main.asm", {std::string(1500, 'x'), "  movlw 1"});
    p.b.section(".code", STYP_TEXT, {0x01, 0x30}, 0);
    const uint32_t file = p.file(main);
    p.b.line(".code", file, 2, 0);
    p.eof();
    // This source is recorded in the object but never written to disk. The conversion must still
    // succeed and list the other file.
    p.file(p.dir.file("moved.asm"));
    p.eof();
    p.convert();
    // The 1500 characters appear whole, beyond the 80 of the column, and the next line still finds
    // its code.
    EXPECT_EQ(p.listing(), banner(true) + row("", "", "", std::string(1500, 'x'), main) +
                               row("000000", "3001", "MOVLW     0x1", "  movlw 1", main));

    kytest::RunResult r = p.run({"-v", p.dir.file("prog.o")});
    EXPECT_EQ(r.status, 0);
    // A source that cannot be opened counts as a warning, not an error, so the exit status stays
    // 0.
    EXPECT_EQ(r.out, consoleBanner() + "Warning - Could not open source file '" + p.dir.file("moved.asm") +
                         "'.\nThis file will not be present in the list file.\nErrors    : 0\nWarnings  : 1\n\n");
}

TEST(Ky2cod, CodModelOfTheObject)
{
    // A byte-addressed section crossing from page 1 into page 2.
    Project e(ENHAR_DEVICE);
    // Bytes 1 to 32 placed at 0x1FFF0: the first 16 end page 1 at 0x1FFFF, and the rest begin page
    // 2 at 0x20000 with the value 17.
    std::vector<uint8_t> bytes(0x20);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = uint8_t(i + 1);
    e.b.section(".code", STYP_TEXT, bytes, 0x1FFF0);
    e.b.section(".rom", STYP_ROMDATA, {0xAA}, 0x40);
    e.b.bssSection(".udata", 4);
    e.b.symbol("a_symbol_name_longer_than_twelve", 0x1FFF2, 1, 0, C_EXT);
    e.b.symbol("table", 0x40, 2, 0, C_LABEL);
    e.b.symbol("buffer", 0x10, 3, 0, C_STAT);
    // Section number 0 makes this symbol undefined here, so it must be absent from both symbol
    // lists below.
    e.b.symbol("extern", 0, 0, 0, C_EXT);
    e.b.flags(F_EXTENDED);
    e.convert({"-d"});
    EXPECT_FALSE(kytest::fileExists(e.dir.file("prog.lst")));
    std::unique_ptr<Cod> cod = e.cod();
    ASSERT_TRUE(cod);
    // One directory for each 64 KB page up to the highest one used: page 0 holds the ROM byte,
    // pages 1 and 2 the code. HighAddr is the upper half of the address.
    ASSERT_EQ(cod->cDirectories.size(), 3u);
    for (int d = 0; d < 3; ++d) {
        EXPECT_EQ(cod->cDirectories[size_t(d)].HighAddr, d);
        // With -d no listing is made, and the line records stay empty with it.
        EXPECT_TRUE(cod->cLineInfos[size_t(d)].empty());
    }
    const Directory &first = cod->cDirectories[0];
    // The text fields are counted by a separate length, so the strings are built from pointer and
    // length rather than up to a terminator.
    EXPECT_EQ(std::string(first.Source, size_t(first.SourceLen)), e.dir.file("prog.cod"));
    EXPECT_EQ(std::string(first.Version, size_t(first.VersionLen)), "KY2COD 3.92");
    EXPECT_EQ(std::string(first.Processor, size_t(first.ProcessorLen)), "9N1065");
    EXPECT_EQ(first.IsExtended, 1);
    // The uninitialised section ".udata" adds no range of its own.
    ASSERT_EQ(cod->cMemoryMaps[0].size(), 1u);  // the ROM data byte
    EXPECT_EQ(cod->cMemoryMaps[0].front().Start, 0x40);
    ASSERT_EQ(cod->cMemoryMaps[1].size(), 1u);
    EXPECT_EQ(uint16_t(cod->cMemoryMaps[1].front().Start), 0xFFF0);
    EXPECT_EQ(uint16_t(cod->cMemoryMaps[1].front().Last), 0xFFFF);
    ASSERT_EQ(cod->cMemoryMaps[2].size(), 1u);
    EXPECT_EQ(cod->cMemoryMaps[2].front().Last, 0x000F);
    // Raw data is kept in blocks of 512 bytes within a page. 0xFFF0 / 0x200 gives block 127 and
    // leaves offset 0x1F0, where the first byte, 1, is found. The bytes around the section's data
    // read 0.
    ASSERT_EQ(cod->cRawData[1].count(127), 1u);
    EXPECT_EQ(cod->cRawData[1].at(127).bytes()[0x1F0], 1);
    EXPECT_EQ(cod->cRawData[1].at(127).bytes()[0x1EF], 0);
    ASSERT_EQ(cod->cRawData[2].count(0), 1u);
    EXPECT_EQ(cod->cRawData[2].at(0).bytes()[0], 17);
    EXPECT_EQ(cod->cRawData[2].at(0).bytes()[16], 0);

    std::vector<std::string> symbols;
    for (const Symbol &s : cod->cSymbols)
        symbols.push_back(s.name() + " " + std::to_string(s.SymbolType) + " " + std::to_string(s.SymbolValue));
    // The short table cuts names to 12 characters and values to 16 signed bits: 0x1FFF2 becomes
    // 0xFFF2, which reads as -14. The long table checked next keeps both whole. Symbols in the
    // code and ROM sections have type 46, the one in the data section 47.
    EXPECT_EQ(symbols, (std::vector<std::string>{"a_symbol_nam 46 -14", "table 46 64", "buffer 47 16"}));
    ASSERT_EQ(cod->cLongSymbols.size(), 3u);
    EXPECT_EQ(cod->cLongSymbols.front().Name, "a_symbol_name_longer_than_twelve");
    EXPECT_EQ(cod->cLongSymbols.front().Value, 0x1FFF2);

    // A word-addressed section of odd length completes its last word.
    Project m;
    // Seven bytes at word 0x10 fill bytes 0x20 to 0x26. The memory map counts whole words and
    // therefore ends at 0x27.
    m.b.section(".code", STYP_TEXT, {1, 2, 3, 4, 5, 6, 7}, 0x10);
    m.convert({"/d"});
    cod = m.cod();
    ASSERT_TRUE(cod);
    ASSERT_EQ(cod->cDirectories.size(), 1u);
    ASSERT_EQ(cod->cMemoryMaps[0].size(), 1u);
    EXPECT_EQ(cod->cMemoryMaps[0].front().Start, 0x20);
    EXPECT_EQ(cod->cMemoryMaps[0].front().Last, 0x27);
    EXPECT_EQ(cod->cRawData[0].at(0).bytes()[0x26], 7);
}

TEST(Ky2cod, LongCodNameIsCutOnlyInsideTheFile)
{
    Project p;
    p.b.section(".code", STYP_TEXT, {0, 0}, 0);
    const std::string name = std::string(80, 'n') + ".o";
    const std::string object = p.object(name);
    kytest::RunResult r = p.run({"-d", object});
    EXPECT_EQ(r.status, 0) << r.out;
    const std::string codName = p.dir.file(std::string(80, 'n') + ".cod");
    std::unique_ptr<Cod> cod = p.cod(std::string(80, 'n') + ".cod");
    ASSERT_TRUE(cod);
    // The name field holds at most 63 characters. The file on disk keeps its full name, as loading
    // it above shows, and the field holds the beginning of the path.
    EXPECT_EQ(cod->cDirectories[0].SourceLen, 63);
    EXPECT_EQ(std::string(cod->cDirectories[0].Source, 63), codName.substr(0, 63));
}

TEST(Ky2cod, CommandLine)
{
    Project p;
    const std::string main = p.source("main.asm", {"a", "b", "c"});
    p.b.section(".code", STYP_TEXT, {0, 0}, 0);
    p.file(main);
    p.eof();
    const std::string object = p.object();
    struct Case
    {
        std::vector<std::string> args;
        int status;
        std::string out;
    };
    // In turn: no arguments, the same with -q, an unknown switch, -n without its value, two
    // objects, a page length that -d makes pointless, and an upper-case switch. With -q even the
    // usage text is withheld, and the status alone tells of the failure.
    const Case cases[] = {
        {{}, 1, consoleBanner() + USAGE},
        {{"-q"}, 1, ""},
        {{"-x", object}, 1, consoleBanner() + USAGE},
        {{object, "-n"}, 1, consoleBanner() + USAGE},
        {{"-q", object, "other.o"}, 1, ""},
        {{"/d", "/n", "60", "/v", object}, 0,
         consoleBanner() + "Warning - no listing file generated: /n switch ignored\nErrors    : 0\nWarnings  : 1\n\n"},
        {{"/Q", object}, 0, ""},
    };
    for (const Case &c : cases) {
        kytest::RunResult r = p.run(c.args);
        EXPECT_EQ(r.status, c.status) << c.args.size();
        EXPECT_EQ(r.out, c.out) << c.args.size();
    }

    // "-n -d" takes -d as the page length (0): a listing without paging;
    // "-n abc" reads 0 as well.
    for (const std::vector<std::string> &args : {std::vector<std::string>{"-n", "-d", object},
                                                 std::vector<std::string>{"-n", "abc", object},
                                                 std::vector<std::string>{"-n", "1", "-n", "0", object}}) {
        kytest::RunResult r = p.run(args);
        EXPECT_EQ(r.status, 0) << r.out;
        EXPECT_EQ(p.listing(), banner(true) + row("", "", "", "a", main) + row("", "", "", "b", main) +
                                   row("", "", "", "c", main));
    }
    kytest::RunResult r = p.run({"-n", "2", object});
    EXPECT_EQ(r.status, 0);
    // Three lines at two to a page: the break follows "b", and no banner comes after "c" because
    // the second page is not full.
    EXPECT_EQ(p.listing(), banner(true) + row("", "", "", "a", main) + row("", "", "", "b", main) + banner(false) +
                               row("", "", "", "c", main));
}

TEST(Ky2cod, Failures)
{
    struct Case
    {
        std::string what;
        std::function<void(Project &)> setup;
        std::string message;  // after the folder's path was put for "<dir>"
    };
    // One character over the limit of 62. The name is recorded without a folder, so its length
    // does not depend on where the test runs.
    const std::string longName = std::string(63 - 4, 's') + ".asm";  // 63 characters
    // In the first case the code section is empty and the other holds plain data, so neither
    // counts as code. The last case puts a folder where the listing should go, which makes opening
    // it for writing fail.
    const Case cases[] = {
        {"no code", [](Project &p) { p.b.section(".code", STYP_TEXT, {}, 0); p.b.section(".d", STYP_DATA, {1}, 0); },
         "Error - Coff file '<dir>/prog.o' must contain at least one 'code' or 'romdata' section."},
        {"long source name", [&](Project &p) { p.b.section(".code", STYP_TEXT, {0, 0}); p.file(longName); },
         "Error - Source file '" + longName + "' name exceeds file format maximum of 62 characters."},
        {"unknown device", [](Project &p) { p.b.section(".code", STYP_TEXT, {0, 0}); p.b.procType(0x2550); },
         "Error - Coff file '<dir>/prog.o' names an unknown processor type 0x2550."},
        {"listing a folder", [](Project &p) { p.b.section(".code", STYP_TEXT, {0, 0}); std::filesystem::create_directory(p.dir.file("prog.lst")); },
         "Error - Could not open list file '<dir>/prog.lst' for writing."},
    };
    for (const Case &c : cases) {
        Project p;
        // The setup has to run before object() writes the file. A second procType() there replaces
        // the one set by the constructor.
        c.setup(p);
        kytest::RunResult r = p.run({p.object()});
        EXPECT_EQ(r.status, 1) << c.what;
        EXPECT_EQ(r.out, consoleBanner() + std::regex_replace(c.message, std::regex("<dir>"), p.dir.path()) +
                             "\nErrors    : 1\n\n")
            << c.what;
        // A failed run must leave no COD file, also when it is the listing that cannot be opened.
        EXPECT_FALSE(kytest::fileExists(p.dir.file("prog.cod"))) << c.what;
    }

    // An object named like one of its outputs is never overwritten.
    for (const char *name : {"prog.cod", "prog.lst"}) {
        Project p;
        p.b.section(".code", STYP_TEXT, {0, 0});
        const std::string object = p.object(name);
        const std::string before = kytest::readFile(object);
        kytest::RunResult r = p.run({object});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, consoleBanner() + "Error - Output file '" + object + "' would overwrite the input file '" +
                             object + "'.\nErrors    : 1\n\n");
        // Compares the contents as well, since the message alone would not prove that the object
        // was left untouched.
        EXPECT_EQ(kytest::readFile(object), before);
    }

    Project missing;
    kytest::RunResult r = missing.run({"none.o"});
    EXPECT_EQ(r.status, 1);
    // The message repeats the name as it was typed, not the full path.
    EXPECT_EQ(r.out, consoleBanner() + "Error - Could not open Coff file 'none.o' for reading.\nErrors    : 1\n\n");
}

// A file that includes itself over and over (only a damaged object says
// so) is listed to a bounded depth; deeper levels are passed over.
TEST(Ky2cod, IncludeNestingIsBounded)
{
    Project p;
    const std::string self = p.source("self.asm", {"x", "y"});
    p.b.section(".code", STYP_TEXT, {0, 0}, 0);
    for (int level = 0; level < 250; ++level)
        p.file(self, level == 0 ? 0 : 1);
    for (int level = 0; level < 250; ++level)
        p.eof();
    kytest::RunResult r = p.run({"-v", p.object()});
    EXPECT_EQ(r.status, 0);
    // The 50 levels beyond the limit bring a single warning, because the first one refused is
    // passed over together with everything nested in it.
    EXPECT_EQ(r.out, consoleBanner() + "Warning - Source file '" + self +
                         "' is included too deeply.\nThis file will not be present in the list file.\n"
                         "Errors    : 0\nWarnings  : 1\n\n");
    std::string expected = banner(true);
    for (int i = 0; i < 200; ++i)
        expected += row("", "", "", "x", self);
    for (int i = 0; i < 200; ++i)
        expected += row("", "", "", "y", self);
    EXPECT_EQ(p.listing(), expected);
}

// A line address outside its section's contents (a damaged object) keeps
// its row and record but reads no word.
TEST(Ky2cod, LineAddressOutsideItsSection)
{
    Project p;
    const std::string main = p.source("main.asm", {"a", "b"});
    p.b.section(".code", STYP_TEXT, {0x01, 0x30}, 0x10);
    const uint32_t file = p.file(main);
    // The section holds the single word at 0x10. Address 0x8 lies before it and 0x4000 far behind,
    // so both sides of the range are tried.
    p.b.line(".code", file, 1, 0x8);
    p.b.line(".code", file, 2, 0x4000);
    p.eof();
    p.convert();
    EXPECT_EQ(p.listing(), banner(true) + row("000008", "", "", "a", main) + row("004000", "", "", "b", main));
    std::unique_ptr<Cod> cod = p.cod();
    ASSERT_TRUE(cod);
    EXPECT_EQ(lineRecords(*cod, 0), afterBanner({"0 80 1 0008", "0 80 2 4000"}));
}

} // namespace
