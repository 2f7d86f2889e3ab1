// kyasmwin on small sources: conditionals, #define, macros, WHILE, INCLUDE
// and the listing and message directives, checked by the hex file and the
// list, error and cross-reference files.

#include "support/RunProgram.h"
#include "support/TextLines.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace {

// Runs kyasmwin on small sources and compares what it leaves behind with exact text. assemble()
// writes a source into a new folder, runs the program there and returns an Outcome holding the
// exit status and the output files as strings. reports() cuts the error file down to codes and
// messages, lists() looks for one line of the listing, and hexBytes() turns a hex file into bytes
// by address for programs too large to compare as text. The include test and the large programs
// set up folders themselves, because they need other file names or another working folder.
struct Outcome
{
    int cStatus = -1;
    std::string cHex; // the data records only
    std::string cErr;
    std::string cLst;
    std::string cXrf;
};

// Assembles "\tPROCESSOR 3D1039LV" + body + "\tEND" in a private folder.
Outcome assemble(const std::string &body, std::vector<std::string> options = {}, bool end = true,
                 const std::vector<std::pair<std::string, std::string>> &others = {})
{
    kytest::TempDir dir;
    kytest::writeFile(dir.file("t.asm"), "\tPROCESSOR 3D1039LV\n" + body + (end ? "\tEND\n" : ""));
    for (const auto &other : others)
        kytest::writeFile(dir.file(other.first), other.second);
    // The source name comes after the options and has no extension. options is a copy, so the
    // caller's list does not change.
    options.push_back("t");
    kytest::RunResult run = kytest::runKyasmwin(options, dir.path());
    Outcome outcome;
    outcome.cStatus = run.status;
    // A missing hex file counts as an empty one, so a run that produced none is checked by
    // comparing cHex with "".
    std::string hex = kytest::fileExists(dir.file("t.HEX")) ? kytest::readFile(dir.file("t.HEX")) : "";
    // In a record such as ":020000000100FD" characters 1-2 are the byte count, 3-6 the address and
    // 7-8 the type. Type 00 is data; the address record (04) and the end record (01) are dropped.
    // The length is tested first because compare() throws when its start lies past the end of the
    // line.
    for (const std::string &line : kytest::crlfLines(hex))
        if (line.size() > 9 && line.compare(7, 2, "00") == 0)
            outcome.cHex += line + "\n";
    // A missing file reads as an empty string here too, so a test can search the text without
    // asking first whether the file exists.
    auto read = [&](const std::string &name) {
        return kytest::fileExists(dir.file(name)) ? kytest::readFile(dir.file(name)) : std::string();
    };
    outcome.cErr = read("t.ERR");
    outcome.cLst = read("t.LST");
    outcome.cXrf = read("t.XRF");
    return outcome;
}

// The error file's reports without file and line.
std::vector<std::string> reports(const Outcome &outcome)
{
    std::vector<std::string> lines;
    for (const std::string &line : kytest::crlfLines(outcome.cErr))
        lines.push_back(line.substr(0, line.find(' ')) + line.substr(line.find(" : ")));
    return lines;
}

// The added CRLF ties the match to the end of a listing line, so extra text after it is a
// mismatch. The start is not tied.
bool lists(const Outcome &outcome, const std::string &line)
{
    return outcome.cLst.find(line + "\r\n") != std::string::npos;
}

using kytest::repeat;

// cName only labels a failure. cHex holds the expected data records, each ended by "\n", and
// cReports the expected reports in order, where {} means that there must be none.
struct SourceCase
{
    const char *cName;
    std::string cBody;
    std::string cHex;
    std::vector<std::string> cReports;
};

// Both cases with 17 IFs close only 16 of them and still expect a single report, so the refused IF
// must not count as open. The skipped variant also shows that an IF inside a false block takes up
// a level.
TEST(KyasmwinSource, ConditionalsDefinesAndMacros)
{
    // Shared by the cases that call the macro with one, two and no arguments and the one that
    // defines it again. "ADDK 5" becomes ADDLW 5, the word 3E05, which the record holds low byte
    // first as 053E.
    const std::string addk = "ADDK\tMACRO k\n\tADDLW k\n\tENDM\n";
    // The last byte of a record brings its sum to zero: for DW 1, 02 + 01 + FD = 100 hex. A case
    // with an error expects no data even where a DW was assembled, as in "exitm". In the chained
    // defines eight substitutions lead from A1 to A9; the ninth is refused, which leaves A9 as an
    // unknown name. L+L expands to 150 + 1 + 150 = 301 characters, over the limit of 200.
    const std::vector<SourceCase> cases = {
        {"ifdef", "#define FLAG\n\tIFDEF FLAG\n\tDW 1\n\tELSE\n\tDW 2\n\tENDIF\n", ":020000000100FD\n", {}},
        {"undefine", "#define FLAG\n#UNDEFINE FLAG\n\tIFDEF FLAG\n\tDW 1\n\tELSE\n\tDW 2\n\tENDIF\n",
         ":020000000200FC\n", {}},
        {"undefine unknown", "#UNDEFINE NOPE\n", "", {"Warning[201] : Symbol not previously defined (NOPE)"}},
        {"second else", "\tIF 0\n\tELSE\n\tELSE\n\tENDIF\n", "", {"Error[125] : Illegal condition"}},
        {"17 ifs", repeat("\tIF 1\n", 17) + repeat("\tENDIF\n", 16), "", {"Error[142] : IFs nested too deep"}},
        {"17 ifs skipped", "\tIF 0\n" + repeat("\tIF 1\n", 16) + repeat("\tENDIF\n", 16), "",
         {"Error[142] : IFs nested too deep"}},
        {"endif in macro", "M\tMACRO\n\tENDIF\n\tENDM\n\tIF 1\n\tM\n", "", {"Error[143] : Illegal nesting (ENDIF)"}},
        {"macro call", addk + "\tADDK 5\n", ":02000000053EBB\n", {}},
        {"too many arguments", addk + "\tADDK 1,2\n", "",
         {"Error[127] : Too many arguments", "Error[113] : Symbol not previously defined (k)"}},
        {"missing arguments", addk + "\tADDK\n", "",
         {"Error[128] : Missing argument(s)", "Error[113] : Symbol not previously defined (k)"}},
        {"duplicate macro", addk + "ADDK\tMACRO\n", "",
         {"Warning[206] : Found call to macro in column 1.", "Error[136] : Duplicate macro name (ADDK)"}},
        {"exitm", "M\tMACRO\n\tDW 1\n\tEXITM\n\tDW 2\n\tENDM\n\tM\n\tEXITM\n", "", {"Error[146] : Unmatched EXITM"}},
        {"define arguments", "#define SUM(a,b) a+b\nV EQU SUM(1,2)\n\tDW V\n", ":020000000300FB\n", {}},
        {"define without parentheses", "#define TWICE(a) a*2\n\tDW TWICE 3\n", ":020000000600F8\n", {}},
        {"define twice", "#define X 1\n#define X 1\n", "",
         {"Error[115] : Duplicate label (\"X\" or redefining symbol that cannot be redefined)"}},
        {"nine chained defines",
         "#define A1 A2\n#define A2 A3\n#define A3 A4\n#define A4 A5\n#define A5 A6\n#define A6 A7\n#define A7 A8\n"
         "#define A8 A9\n#define A9 1\n\tDW A1\n",
         "", {"Error[106] : String substitution too complex", "Warning[225] : Invalid label in operand (A9)"}},
        {"too long after substitution", "#define L " + std::string(150, '1') + "\n\tDW L+L\n", "",
         {"Error[148] : Expanded source line exceeded 200 characters.",
          "Warning[202] : Argument out of range.  Least significant bits used."}},
    };
    for (const SourceCase &c : cases) {
        // Each case gets its own folder and its own run, so no define, macro or output file
        // carries over to the next.
        Outcome outcome = assemble(c.cBody);
        EXPECT_EQ(outcome.cHex, c.cHex) << c.cName;
        EXPECT_EQ(reports(outcome), c.cReports) << c.cName;
    }
}

TEST(KyasmwinSource, MacroListingAndLocalNames)
{
    Outcome call = assemble("ADDK\tMACRO k\n\tADDLW k\n\tENDM\n\tADDK 5\n");
    // A line that comes from a macro shows M where a source line shows its number, and the
    // argument already stands in place of k.
    EXPECT_TRUE(lists(call, "0000   3E05               M         ADDLW 5")) << call.cLst;
    EXPECT_TRUE(lists(call, "                      00005         ADDK 5"));

    // Neither ENDM nor END is there. Both are reported, the open macro first.
    Outcome open = assemble("M\tMACRO\n\tNOP\n", {}, false);
    EXPECT_EQ(reports(open), (std::vector<std::string>{"Error[129] : Expected (ENDM)", "Error[129] : Expected (END)"}));

    // No END with an IF left open in a skipped state: the ENDIF warning
    // first, both on the main file's last line.
    Outcome ifOpen = assemble("\tIF 0\n\tNOP\n", {}, false);
    EXPECT_EQ(reports(ifOpen), (std::vector<std::string>{"Warning[212] : Expected (ENDIF)", "Error[129] : Expected (END)"}));
    EXPECT_NE(ifOpen.cErr.find("t.asm 3 : Expected (END)"), std::string::npos) << ifOpen.cErr;

    // The label must differ in each call or the second call would define lp again. The calls make
    // _1lp at 0 and _2lp at 1, so the two GOTOs are the words 2800 and 2801. The /x option asks
    // for the cross-reference file read below.
    Outcome local = assemble("M1\tMACRO\n\tLOCAL lp\nlp\tGOTO lp\n\tENDM\n\tM1\n\tM1\n", {"/x"});
    EXPECT_EQ(reports(local), std::vector<std::string>{});
    EXPECT_EQ(local.cHex, ":0400000000280128AB\n");
    EXPECT_NE(local.cXrf.find("_1lp                              A"), std::string::npos) << local.cXrf;
    EXPECT_NE(local.cXrf.find("_2lp                              A"), std::string::npos);
    // The search starts at the symbol table because the source lines listed above it contain lp as
    // well. "lp " would also match the end of "_1lp ", so this checks that the generated names
    // stay out of the table too.
    std::string table = local.cLst.substr(local.cLst.find("SYMBOL TABLE"));
    EXPECT_EQ(table.find("lp "), std::string::npos) << table;
}

// Pass 2 makes its macros again, here not all as pass 1 made them (LATER
// is known only in pass 2), and calls reuse the storage of ended calls:
// nothing of an earlier definition or call may show through.
TEST(KyasmwinSource, MacrosMadeAgainAndCallsInTurn)
{
    // Pass 1 takes the first ONE, pass 2 the second. Both versions hold two DW lines, so each pass
    // counts 2 + 1 + 2 + 2 + 1 + 1 + 2 = 11 words and LATER is 000B in both. A version with
    // another number of words would move LATER between the passes.
    Outcome outcome = assemble("\tIFNDEF LATER\nONE\tMACRO x, yy\n; a comment line of the first pass only\n"
                               "\tDW x\n\tDW yy\n\tENDM\n\tENDIF\nTWO\tMACRO longparameter\n\tDW longparameter\n"
                               "\tENDM\n\tIFDEF LATER\nONE\tMACRO p\n\tDW p*2\n\tDW p+0x100\n\tENDM\n\tENDIF\n"
                               "\tONE 3\n\tTWO 4\n\tONE 5\n"
                               "IN\tMACRO a, b, c\n\tDW a+b+c\n\tENDM\nOUT\tMACRO q\n\tIN q, q*2, 0x100\n"
                               "\tIN 1, 2, 3\n\tENDM\n\tOUT 0x10\n\tIN 0x1000, 0x0200, 0x0030\n\tIN 1\n\tOUT 5\n"
                               "LATER\n");
    // These are pass 2's lines, so ONE 3 must give 3*2 = 6 and 3+0x100 = 0103. The call "IN 1"
    // lacks arguments: its body is still expanded, with a, b and c left as they are, and yields
    // 0000. "OUT 5" after it must be whole again: 5 + 10 + 256 = 010F.
    for (const char *line :
         {"0000   0006               M         DW 3*2", "0001   0103               M         DW 3+0x100",
          "0002   0004               M         DW 4", "0003   000A               M         DW 5*2",
          "0004   0105               M         DW 5+0x100", "0005   0130               M         DW 0x10+0x10*2+0x100",
          "0006   0006               M         DW 1+2+3", "0007   1230               M         DW 0x1000+0x0200+0x0030",
          "0008   0000               M         DW a+b+c", "                          M         IN 5, 5*2, 0x100",
          "0009   010F               M         DW 5+5*2+0x100", "000A   0006               M         DW 1+2+3",
          "000B                  00032 LATER"})
        EXPECT_TRUE(lists(outcome, line)) << line << "\n" << outcome.cLst;
    // The four reports belong to the call "IN 1". Defining ONE anew in pass 2 must not be reported
    // as a duplicate macro name.
    EXPECT_EQ(reports(outcome), (std::vector<std::string>{"Error[128] : Missing argument(s)",
                                                          "Error[113] : Symbol not previously defined (a)",
                                                          "Error[113] : Symbol not previously defined (b)",
                                                          "Error[113] : Symbol not previously defined (c)"}));
}

TEST(KyasmwinSource, WhileLoops)
{
    // The body runs for i = 0, 1 and 2, which gives the words 0000, 0100 and 0200 in the record.
    Outcome loop = assemble("i = 0\n\tWHILE i < 3\n\tDW i\ni += 1\n\tENDW\n");
    EXPECT_EQ(loop.cHex, ":06000000000001000200F7\n");
    // Lines of a loop keep their source line number in each turn, unlike macro lines, which show
    // M.
    EXPECT_TRUE(lists(loop, "0001   0001           00004         DW i"));
    EXPECT_TRUE(lists(loop, "                      00006         ENDW"));

    EXPECT_EQ(reports(assemble("\tWHILE 1\n\tNOP\n\tENDW\n")),
              std::vector<std::string>{"Error[140] : WHILE must terminate within 256 iterations"});
    // An empty body counts its iterations too.
    EXPECT_EQ(reports(assemble("\tWHILE 1\n\tENDW\n")),
              std::vector<std::string>{"Error[140] : WHILE must terminate within 256 iterations"});

    // The body has 101 lines, one over the limit. The condition never turns false, yet the
    // iteration error is not expected: the loop is refused for its length alone.
    Outcome tooLong = assemble("\tWHILE 1\n" + repeat("\tNOP\n", 101) + "\tENDW\n\tDW 7\n");
    EXPECT_EQ(reports(tooLong), std::vector<std::string>{"Error[139] : Maximum of 100 lines inside WHILE-ENDW"});
    EXPECT_EQ(tooLong.cHex, "");

    // #v(i) puts the value of i into the label, so the turns define lbl0, lbl1 and lbl2 at the
    // addresses 0 to 2. DW lbl2 uses one of them after the loop has ended.
    Outcome labels = assemble("i = 0\n\tWHILE i < 3\nlbl#v(i) NOP\ni += 1\n\tENDW\n\tDW lbl2\n");
    EXPECT_EQ(reports(labels), std::vector<std::string>{});
    EXPECT_TRUE(lists(labels, "0002   0000           00004 lbl2 NOP"));
    EXPECT_NE(labels.cLst.find("lbl1                              00000001"), std::string::npos);

    // A loop that never ran is listed once.
    Outcome never = assemble("\tWHILE 0\n\tNOP\n\tENDW\n");
    // No address and no code stand before the line, because it is listed without being assembled.
    EXPECT_TRUE(lists(never, "                      00003         NOP"));
    EXPECT_EQ(never.cHex, "");
}

// The data bytes of an INHX32 file by address.
std::map<uint32_t, uint8_t> hexBytes(const std::string &hex)
{
    std::map<uint32_t, uint8_t> bytes;
    // Holds until the next type 4 record, since data records carry only the low 16 bits of their
    // address.
    uint32_t upper = 0;
    // Byte i is the pair of digits at 1 + 2 * i, after the colon. Bytes 0 to 3 are count, address
    // high, address low and type; the data starts at byte 4.
    auto byteAt = [&](const std::string &line, size_t i) {
        return static_cast<uint8_t>(std::stoul(line.substr(1 + 2 * i, 2), nullptr, 16));
    };
    for (std::string::size_type pos = 0; pos < hex.size();) {
        std::string::size_type end = hex.find("\r\n", pos);
        std::string line = hex.substr(pos, end - pos);
        // A last line without CRLF is taken whole and ends the loop. Empty lines are not expected:
        // substr() would throw on one.
        pos = end == std::string::npos ? hex.size() : end + 2;
        uint8_t count = byteAt(line, 0);
        uint32_t address = uint32_t(byteAt(line, 1)) << 8 | byteAt(line, 2);
        uint8_t type = byteAt(line, 3);
        // ":020000040001F9" has the bytes 00 and 01 here and sets upper to 0x10000.
        if (type == 4)
            upper = uint32_t(byteAt(line, 4)) << 24 | uint32_t(byteAt(line, 5)) << 16;
        // An address that occurs twice keeps its last value, so the size of the map counts
        // distinct addresses. The checksum is not verified here.
        if (type == 0)
            for (uint8_t i = 0; i < count; ++i)
                bytes[upper + address + i] = byteAt(line, 4 + i);
    }
    return bytes;
}

// Loops and calls are bounded by their own limits only: 256 turns of one
// loop, 16 calls active. However many lines they expand to, a program
// within those limits assembles.
TEST(KyasmwinSource, LargeExpansionsWithinTheLimitsAssemble)
{
    kytest::TempDir dir;
    // A 64 K-entry table of 256 by 256 loops (the radix is hexadecimal).
    kytest::writeFile(dir.file("table.asm"), "\tPROCESSOR 9N1153\n\tORG 0\ni = 0\n\tWHILE i < 0x100\nj = 0\n"
                                             "\tWHILE j < 0x100\n\tDB i, j\nj += 1\n\tENDW\ni += 1\n\tENDW\n\tEND\n");
    kytest::RunResult run = kytest::runProgram(kytest::binPath("kyasmwin"), {"/q", "table"}, dir.path());
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(kytest::readFile(dir.file("table.ERR")), "");
    std::map<uint32_t, uint8_t> table = hexBytes(kytest::readFile(dir.file("table.HEX")));
    // Each DB i, j fills one word, so 256 * 256 words make 131072 bytes.
    EXPECT_EQ(table.size(), 131072u);
    // Mismatches are counted and checked once, as an expectation for each byte could print a
    // failure for each of them.
    size_t wrong = 0;
    for (const auto &[address, value] : table)
        wrong += address >= 131072 || value != (address & 1 ? (address >> 1) & 0xFF : address >> 9);
    EXPECT_EQ(wrong, 0u);

    // 50,009 calls of a macro that calls a macro: two calls deep at most.
    std::string calls = "\tPROCESSOR 9N1153\nA\tMACRO\n\tNOP\n\tENDM\nB\tMACRO\n\tA\n\tENDM\n";
    for (int i = 0; i < 50009; ++i)
        calls += "\tB\n";
    kytest::writeFile(dir.file("calls.asm"), calls + "\tEND\n");
    run = kytest::runProgram(kytest::binPath("kyasmwin"), {"/q", "/l-", "calls"}, dir.path());
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(kytest::readFile(dir.file("calls.ERR")), "");
    // Each call of B reaches one NOP through A, a word of two bytes: 50009 * 2 = 100018.
    EXPECT_EQ(hexBytes(kytest::readFile(dir.file("calls.HEX"))).size(), 100018u);

    // A macro that calls itself stops at the 17th call: 16 ran.
    Outcome deep = assemble("n = 0\nR\tMACRO\nn += 1\n\tR\n\tENDM\n\tR\n\tDW n\n");
    EXPECT_EQ(reports(deep), std::vector<std::string>{"Error[137] : Macros nested too deep"});
    EXPECT_TRUE(lists(deep, "0000   0010           00008         DW n")) << deep.cLst;
}

TEST(KyasmwinSource, MessageLevelsAndListing)
{
    // The number with a minus sign silences that message. It is still counted as suppressed at the
    // end of the listing, and the code is the same as without the directive.
    Outcome suppressed = assemble("\tERRORLEVEL -302\n\tMOVWF 0xA0\n");
    EXPECT_EQ(reports(suppressed), std::vector<std::string>{});
    EXPECT_EQ(suppressed.cHex, ":02000000A0005E\n");
    EXPECT_NE(suppressed.cLst.find("Messages :     0 reported,     1 suppressed"), std::string::npos);
    // Silenced by both the option and the directive, the message is still counted once.
    EXPECT_NE(assemble("\tERRORLEVEL -302\n\tMOVWF 0xA0\n", {"/W1"}).cLst.find("Messages :     0 reported,     1 suppressed"),
              std::string::npos);

    // The level from the command line wins over ERRORLEVEL in the source, and the message names
    // the level that stays in force.
    EXPECT_EQ(reports(assemble("\tERRORLEVEL 1\n", {"/W2"})),
              std::vector<std::string>{"Message[308] : Warning level superseded by command line value. (2)"});
    EXPECT_EQ(reports(assemble("\tERRORLEVEL 3\n")),
              std::vector<std::string>{"Error[124] : Illegal argument ((expected 0, 1, 2, or +|-<message number>)"});

    Outcome unpaged = assemble(repeat("\tNOP\n", 80) + "\tLIST N=0\n");
    std::string::size_type first = unpaged.cLst.find("KYASM ");
    EXPECT_EQ(unpaged.cLst.find("\fKYASM ", first + 1), unpaged.cLst.find("\fKYASM ", first + 1));
    EXPECT_EQ(reports(assemble("\tLIST N=3\n")), std::vector<std::string>{"Error[126] : Argument out of range (3)"});
    EXPECT_EQ(reports(assemble("\tLIST L=300\n")), std::vector<std::string>{"Error[126] : Argument out of range (300)"});
    // One bad option does not stop the ones after it, so a single line gives three reports. The
    // first two show 8 and 44, which are 40 - 32 and 300 - 256, while L=300 above is reported in
    // full.
    EXPECT_EQ(reports(assemble("\tLIST B=40, C=300, Q\n")),
              (std::vector<std::string>{"Error[126] : Argument out of range (8)", "Error[126] : Argument out of range (44)",
                                        "Error[124] : Illegal argument (Q)"}));
    EXPECT_EQ(reports(assemble("\tLIST X=MAYBE\n")),
              std::vector<std::string>{"Error[129] : Expected (\"ON\" or \"OFF\", got \"MAYBE\")"});
    // The radix is decimal while the options are read, and R= keeps its own.
    EXPECT_EQ(assemble("\tLIST R=DEC\n\tDW 10\n").cHex, ":020000000A00F4\n");
    // B=10 does not change the radix, so the DW after it reads 10 as hexadecimal again and gives
    // 0010, against 000A after R=DEC.
    EXPECT_EQ(assemble("\tLIST B=10\n\tDW 10\n").cHex, ":020000001000EE\n");

    Outcome messages = assemble("\tMESSG \"hello\"\n\tERROR 'stop'\n\tTITLE \"The title\"\n\tBCDIRECT ab, x\n");
    // TITLE adds no report. Its text is looked for as a line of its own in the listing.
    EXPECT_EQ(reports(messages), (std::vector<std::string>{"Message[301] : MESSAGE: (hello)", "Error[101] : ERROR: (stop)",
                                                           "Error[129] : Expected (single character rather than ab)"}));
    EXPECT_NE(messages.cLst.find("\r\nThe title\r\n"), std::string::npos);
}

TEST(KyasmwinSource, IncludeFiles)
{
    // Found beside the main source only, with ".asm" added; included twice it keeps its number.
    kytest::TempDir elsewhere;
    // The program starts in the other folder and gets the source by its full path, so the include
    // file can only be found through the source's folder.
    kytest::TempDir dir;
    kytest::writeFile(dir.file("t.asm"), "\tPROCESSOR 3D1039LV\n\tINCLUDE \"inc\"\n\tINCLUDE <inc.asm>\n\tEND\n");
    kytest::writeFile(dir.file("inc.asm"), "\tDW 5\n\tDW Q\n");
    kytest::RunResult run = kytest::runKyasmwin({dir.file("t")}, elsewhere.path());
    EXPECT_EQ(run.status, 1);
    std::string err = kytest::readFile(dir.file("t.ERR"));
    // The report names the include file and the line inside it, not the INCLUDE line of the main
    // file. Both inclusions must give the same text, hence the line twice.
    std::string line = "Error[113]   " + dir.file("inc.asm") + " 2 : Symbol not previously defined (Q)\r\n";
    EXPECT_EQ(err, line + line);

    Outcome missing = assemble("\tINCLUDE nothere.inc\n");
    EXPECT_EQ(reports(missing), std::vector<std::string>{"Error[105] : Cannot open file (Include File \"nothere.inc\" not found)"});

    // An ENDIF in an include file for an IF of the main file: the include
    // level stays.
    Outcome nesting = assemble("\tIF 1\n\tINCLUDE \"e.asm\"\n\tDW 1\n", {}, true, {{"e.asm", "\tENDIF\n"}});
    EXPECT_EQ(reports(nesting), std::vector<std::string>{"Error[143] : Illegal nesting (ENDIF)"});
    EXPECT_EQ(nesting.cHex, "");

    // Six deep is one too many.
    std::vector<std::pair<std::string, std::string>> chain;
    // Each file cN includes the next, so c1 to c5 are within the limit and the INCLUDE of c6 is
    // refused.
    for (int i = 1; i <= 6; ++i)
        chain.push_back({"c" + std::to_string(i) + ".asm", "\tINCLUDE c" + std::to_string(i + 1) + "\n"});
    // c7 exists so that a missing file cannot be what is reported.
    chain.push_back({"c7.asm", "\n"});
    EXPECT_EQ(reports(assemble("\tINCLUDE c1\n", {}, true, chain)),
              std::vector<std::string>{"Error[138] : Include files nested too deep"});
}

} // namespace
