// Every behaviour of kyasmwin that was decided against the letter of its
// description, one end-to-end case each, through the real program: the
// command line, the files a run writes or leaves alone, its exit status and
// its messages. Most are rows of one table; the few that need more than a
// look at the outputs (COD and object contents, long paths, big files) are
// tests of their own below it.
//
// Shown elsewhere, because a case here would repeat a heavy fixture:
// - a stopped absolute run leaves no COD file, an older one removed:
//   Kyasmwin.InterruptInPass1IsAUserAbort (tests/e2e/KyasmwinTest.cpp);
// - a COD file needing more than 32,768 blocks gives Error[102]
//   "Out of memory (COD file)": CodFileTest.TooLargeAFileIsNotWritten
//   (tests/assembler/CodFileTest.cpp); from a source it takes millions of
//   listed lines.
// Not here: a source or include file read once and served from memory to
// pass 2, and an include found in pass 1 taken from its record in pass 2.
// Both differ from reading the files again only when a file changes between
// the passes, which a run from outside cannot arrange.

#include "assembler/TestParts.h"
#include "support/RunProgram.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

using testparts::P12;
using testparts::P14;
using testparts::P16;

// Compared whole, so a run that rewrites, extends or empties the file no longer matches it.
const char *const kOld = "old\n"; // what an output left by an earlier run holds

struct Source
{
    // Relative to the case's folder; a name such as "sub/prog.asm" gets its sub-folder made first.
    // Two names differing in case, like Inc.inc and inc.inc, need a file system that tells them
    // apart.
    std::string cName;
    std::string cText;
};

// Where a check looks: the error, list, cross-reference or hex file, the
// program's standard error; or whether a file exists, is missing, still
// holds kOld, or exists and no longer holds it.
enum class In { Err, Lst, Xrf, Hex, Stderr, Exists, Missing, Unchanged, Replaced };

// One look at the result of a run. cWhere decides what cText means: for Err, Lst, Xrf, Hex and
// Stderr a piece of text to search for, for Exists, Missing, Unchanged and Replaced a file name
// relative to the case's folder.
struct Check
{
    In cWhere;
    std::string cText; // for the texts, a piece that must be there; "!" first: must not be
};

// A row of the table: files to lay out, arguments to pass, the exit status and what to look for
// afterwards. runCase() works through them in that order.
struct DecidedCase
{
    // Shown by SCOPED_TRACE with a failure, so it is what tells one row from another in the test
    // log.
    const char *cChange; // the issue and the change
    // May be empty, as for a source that does not exist. Entries holding kOld stand for outputs of
    // an earlier run and are written before the program starts.
    std::vector<Source> cFiles;
    std::vector<std::string> cArgs;
    // Messages and warnings leave it at 0, as the Warning[211] and Message[312] rows show; a
    // reported Error makes it 1.
    int cStatus;
    // May be empty: the row then tests the exit status alone, as the HIVEK __CONFIG row does.
    std::vector<Check> cChecks;
};

// Every entry, the last included, gets its newline, so entry i becomes line i + 1 of the file.
// Rows that need a source without PROCESSOR or END call this directly.
std::string lines(const std::vector<std::string> &source)
{
    std::string text;
    for (const std::string &line : source)
        text += line + "\n";
    return text;
}

// A program for the part: the lines between PROCESSOR and END.
std::string program(const char *part, const std::vector<std::string> &body)
{
    std::vector<std::string> all = {std::string("\tPROCESSOR ") + part};
    all.insert(all.end(), body.begin(), body.end());
    all.push_back("\tEND");
    return lines(all);
}

// The name prog.asm matters: runCase() reads its texts from prog.ERR, prog.LST, prog.XRF and
// prog.HEX, the names the program derives from it.
Source prog(const char *part, const std::vector<std::string> &body)
{
    return {"prog.asm", program(part, body)};
}

std::string replaced(std::string text, const std::string &what, const std::string &with)
{
    // The search goes on behind the inserted text, so a replacement that contains the sought text
    // is not replaced again. The sought text must not be empty: it would be found at every
    // position and the loop would not end.
    for (std::string::size_type at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
        text.replace(at, what.size(), with);
    return text;
}

// Runs one case in a fresh folder; the folder's path reads "@DIR@" in
// every text checked.
void runCase(const DecidedCase &c)
{
    SCOPED_TRACE(c.cChange);
    kytest::TempDir dir;
    for (const Source &file : c.cFiles) {
        // Needed for names with a folder part; for a plain name the parent is the case's folder
        // itself, and making an existing folder does nothing.
        std::filesystem::create_directories(std::filesystem::path(dir.file(file.cName)).parent_path());
        kytest::writeFile(dir.file(file.cName), file.cText);
    }
    // Started inside the case's folder, so the bare names in cArgs and the outputs derived from
    // them land there.
    kytest::RunResult run = kytest::runKyasmwin(c.cArgs, dir.path());
    // EXPECT goes on after a failure, so with a wrong status the checks below still run and show
    // which outputs were off.
    EXPECT_EQ(run.status, c.cStatus) << run.err;
    // The folder with symbolic links resolved. A message that spells the path in this form turns
    // into "@DIR@", which lets the rows state full paths although the folder differs from run to
    // run.
    std::string folder = std::filesystem::canonical(dir.path()).string();
    // A missing file reads as empty text. A wanted piece then fails, but a "!" check passes, so a
    // row that depends on the file being there needs a positive check as well.
    auto text = [&](const std::string &name) {
        return replaced(kytest::fileExists(dir.file(name)) ? kytest::readFile(dir.file(name)) : std::string(),
                        folder, "@DIR@");
    };
    for (const Check &check : c.cChecks) {
        std::string haystack;
        // The text cases break out of the switch and reach the search below it; the file cases do
        // their own test and continue with the next check, since they have no haystack.
        switch (check.cWhere) {
        // The names are fixed. A row whose source is not prog.asm has to steer its outputs here,
        // as the Prog.asm row does with /e=prog.ERR and /l=prog.LST, or look at files by name
        // alone.
        case In::Err: haystack = text("prog.ERR"); break;
        case In::Lst: haystack = text("prog.LST"); break;
        case In::Xrf: haystack = text("prog.XRF"); break;
        case In::Hex: haystack = text("prog.HEX"); break;
        case In::Stderr: haystack = replaced(run.err, folder, "@DIR@"); break;
        case In::Exists:
            EXPECT_TRUE(kytest::fileExists(dir.file(check.cText))) << check.cText;
            continue;
        case In::Missing:
            EXPECT_FALSE(kytest::fileExists(dir.file(check.cText))) << check.cText;
            continue;
        // Needs no separate look for the file: a missing one reads as empty text, which differs
        // from kOld.
        case In::Unchanged:
            EXPECT_EQ(text(check.cText), kOld) << check.cText;
            continue;
        // Here the file must be looked for as well, because the empty text of a missing file would
        // also differ from kOld and pass.
        case In::Replaced:
            EXPECT_TRUE(kytest::fileExists(dir.file(check.cText))) << check.cText;
            EXPECT_NE(text(check.cText), kOld) << check.cText;
            continue;
        }
        // Either way a plain substring is sought, with no patterns. A line end written in a row
        // pins the end of the line, and text running on past it pins the order of two lines.
        if (!check.cText.empty() && check.cText[0] == '!')
            EXPECT_EQ(haystack.find(check.cText.substr(1)), std::string::npos) << check.cText << "\n" << haystack;
        else
            EXPECT_NE(haystack.find(check.cText), std::string::npos) << check.cText << "\n" << haystack;
    }
}

const std::string kSummaryOk = "Assembly Successful.\n";

// The rows are independent: each gets its own folder in runCase(), so they can be reordered, and a
// new one needs no more than an entry here. The number that opens a row's text matches the issue
// heading it stands under.
const std::vector<DecidedCase> &decidedCases()
{
    // Built at the first call and kept until the program ends, so the reference handed out stays
    // valid. Some numbers the rows rest on: a shift count of 0x21 is masked to 1, so 1 << 0x21
    // gives 2; 0xFFFFFE splits into 00FF in the address record and FFFE in the data record; a tab,
    // "NOP ;" and 185 letters end at column 198, so the next tab has room for two blanks before
    // column 200.
    static const std::vector<DecidedCase> cases = {
        // ---- Issue 23: run state, diagnostics, list and error files ----
        {"23: a name splits at its last slash: outputs go beside a source in a sub-folder",
         {{"sub/prog.asm", program(P14, {"\tNOP"})}},
         {"sub/prog.asm"},
         0,
         {{In::Exists, "sub/prog.LST"}, {In::Exists, "sub/prog.ERR"}, {In::Exists, "sub/prog.HEX"},
          {In::Exists, "sub/prog.COD"}, {In::Missing, "prog.LST"}}},
        {"23: a colon is an ordinary character of a name",
         {{"a:b.asm", program(P14, {"\tNOP"})}},
         {"a:b.asm"},
         0,
         {{In::Exists, "a:b.LST"}, {In::Exists, "a:b.HEX"}}},
        {"23: paths keep their case in ERR lines, files differing in case are two files; headers upper-case",
         {{"Prog.asm", program(P14, {"\tINCLUDE \"Inc.inc\"", "\tINCLUDE \"inc.inc\""})},
          {"Inc.inc", "\tGOTO one\n"},
          {"inc.inc", "\tGOTO two\n"}},
         {"/e=prog.ERR", "/l=prog.LST", "Prog.asm"},
         1,
         {{In::Err, "Error[113]   @DIR@/Inc.inc 1 : Symbol not previously defined (one)\r\n"},
          {In::Err, "Error[113]   @DIR@/inc.inc 1 : Symbol not previously defined (two)\r\n"},
          {In::Lst, "                        PROG.ASM   "}}},
        {"23: a report is listed above its source line",
         {prog(P14, {"\tGOTO nowhere"})},
         {"prog.asm"},
         1,
         {{In::Lst, "Error[113]  : Symbol not previously defined (nowhere)\r\n0000   2800           00002         GOTO"},
          {In::Err, "Error[113]   @DIR@/prog.asm 2 : Symbol not previously defined (nowhere)\r\n"}}},
        {"23: a source that cannot be read is an I/O fault with the text of its errno",
         {},
         {"nosuch.asm"},
         1,
         {{In::Stderr, "DOS Error: File not found.\nAssembler Error.\n"}, {In::Missing, "nosuch.ERR"}}},

        // ---- Issue 24: image store, COD file, maps, hex output ----
        {"24: object mode neither creates nor touches <base>.COD and leaves no spool files",
         {{"prog.asm", program(P14, {"\tCODE", "\tNOP"})}, {"prog.COD", kOld}},
         {"/o", "prog.asm"},
         0,
         {{In::Unchanged, "prog.COD"}, {In::Exists, "prog.O"}, {In::Missing, "___cont.fil"},
          {In::Missing, "___sym.fil"}, {In::Missing, "__file.lst"}}},
        {"24: a page whose first run is the single byte 0 keeps it in the map and the hex file",
         {prog("EEPROM8", {"\tORG 0", "\tDB 0x12"})},
         {"prog.asm"},
         0,
         {{In::Hex, ":0100000012ED\r\n"},
          {In::Lst, "0000 : X--------------- ---------------- ---------------- ----------------\r\n"},
          {In::Lst, "Memory Bytes Used:     1\r\n"},
          {In::Err, "!Error[119]"}}},
        {"24: BCDIRECT text over 127 characters is cut with Warning[211]",
         {prog(P14, {"\tBCDIRECT a, " + std::string(140, 'b')})},
         {"prog.asm"},
         0,
         {{In::Err, "prog.asm 2 : Extraneous arguments on the line. (text cut to 127 characters)\r\n"}}},
        // The format changes only in pass 2, after the code was stored: only
        // the hex writer can see that the code no longer fits it.
        // The hex and COD files are put in place together or not
        // at all, and the error file says why.
        {"24: a hex page beyond the final format: no hex file, the box, exit code 1",
         {prog("9N1109A", {"\tORG 0x20000", "\tNOP", "\tIFDEF later", "\tLIST F=INHX16", "\tENDIF", "later EQU 1"}),
          {"prog.HEX", kOld}},
         {"prog.asm"},
         1,
         {{In::Stderr, "Hex file format INHX32 required\n"}, {In::Err, ": Hex file format INHX32 required\r\n"},
          {In::Unchanged, "prog.HEX"}, {In::Missing, "prog.COD"}}},
        {"24: a program word at the top of a 16 MB address space lands in its own page",
         {prog("ENHAR", {"\tORG 0xFFFFFE", "\tNOP"})},
         {"prog.asm"},
         0,
         {{In::Hex, ":0200000400FFFB\r\n:02FFFE00000001\r\n"}}},

        // ---- Issue 25: tables, processor model, symbols, expressions ----
        {"25: arithmetic wraps in 32 bits; shift counts are masked",
         {prog(P14, {"X EQU 0x80000000 / -1", "Y EQU 0x80000000 % -1", "S EQU 1 << 0x21"})},
         {"prog.asm"},
         0,
         {{In::Lst, "  80000000            00002 X EQU"}, {In::Lst, "  00000000            00003 Y EQU"},
          {In::Lst, "  00000002            00004 S EQU"}}},
        {"25: escapes stop at the closing quote and the text's end; missing digits give Error[107]",
         {prog(P14, {"\tMOVLW '\\x4'", "\tMOVLW '\\01'", "\tMOVLW '\\'"})},
         {"prog.asm"},
         1,
         {{In::Err, "prog.asm 2 : Illegal digit (missing hexadecimal digits)\r\n"},
          {In::Err, "prog.asm 3 : Illegal digit (missing octal digits)\r\n"},
          {In::Err, "prog.asm 4 : Missing quote\r\n"}}},
        {"25: a relocation offset outside -32768..32767 gives Error[151]",
         {prog(P14, {"\tCODE", "L1\tGOTO L1 + D'40000'", "\tGOTO L1 + D'32767'"})},
         {"/o", "prog.asm"},
         1,
         {{In::Err, "prog.asm 3 : Operand contains unresolvable labels or is too complex\r\n"},
          {In::Err, "!prog.asm 4 :"}}},
        {"25: UPPER and SCN operators on relocatable operands on cores 1-4 give Error[151]",
         {prog(P14, {"\tCODE", "L1\tMOVLW UPPER L1", "\tMOVLW SCNSZ_LOW .code"})},
         {"/o", "prog.asm"},
         1,
         {{In::Err, "prog.asm 3 : Operand contains unresolvable labels or is too complex\r\n"},
          {In::Err, "prog.asm 4 : Operand contains unresolvable labels or is too complex\r\n"}}},
        {"25: SCN operators outside object mode report Error[149] with the operator and yield 0",
         {prog(P14, {"\tMOVLW SCNEND_HIGH .code"})},
         {"prog.asm"},
         1,
         {{In::Err, "prog.asm 2 : Directive only allowed when generating an object file (SCNEND_HIGH)\r\n"},
          {In::Lst, "0000   3000           00002"}}},
        {"25: only LOCAL-made names are removed; _1MS stays",
         {prog(P14, {"_1MS EQU 5", "M MACRO", "\tLOCAL q", "q NOP", "\tENDM", "\tM"})},
         {"prog.asm"},
         0,
         {{In::Lst, "\r\n_1MS                              00000005\r\n"}, {In::Lst, "!\r\n_1q "}}},
        {"25: a \"$\" label has 4 hex digits below 0x10000, 6 above, and keeps its address past 32 characters",
         {prog("ENHAR", {".code\tCODE", "\tGOTO $", "abcdefghijklmnopqrstuvwxyz012345 CODE 0x10000", "\tGOTO $"})},
         {"/o", "prog.asm"},
         0,
         {{In::Lst, "\r\n_.code_0000                       00000000\r\n"},
          {In::Lst, "\r\n_abcdefghijklmnopqrstuvwx_010000  00010000\r\n"}}},
        {"25: a one-operand __CONFIG assembles on a HIVEK part",
         {prog(P16, {"\t__CONFIG 0xFFFF"})},
         {"prog.asm"},
         0,
         {}},
        {"25: EEPROM8 programs up to 0xFFFF",
         {prog("EEPROM8", {"\tORG 0xFFFF", "\tDB 1"})},
         {"prog.asm"},
         0,
         {{In::Err, "!Warning"}, {In::Lst, "Memory Bytes Free: 65535\r\n"}}},

        // ---- Issue 26: command line, driver and passes, line engine ----
        {"26: \"-\" starts an option as well as \"/\"",
         {prog(P14, {"\tNOP"})},
         {"-l-", "-e-", "prog.asm"},
         0,
         {{In::Missing, "prog.LST"}, {In::Missing, "prog.ERR"}, {In::Exists, "prog.HEX"}}},
        {"26: boxes, the status and the totals go to standard error as text",
         {prog(P14, {"\tNOP"})},
         {"/Z", "prog.asm"},
         1,
         {{In::Stderr, "Error in parameter \"/Z\".\nAssembler Error.\n"}}},
        {"26: quiet mode prints nothing and does not wait",
         {prog(P14, {"\tNOP"})},
         {"/q", "prog.asm"},
         0,
         {{In::Stderr, "!Assembly"}, {In::Exists, "prog.HEX"}}},
        {"26: a run stopped by the command line opens, creates and removes no file",
         {prog(P14, {"\tNOP"}), {"prog.LST", kOld}, {"prog.ERR", kOld}, {"prog.HEX", kOld}, {"prog.COD", kOld}},
         {"/W3", "prog.asm"},
         1,
         {{In::Unchanged, "prog.LST"}, {In::Unchanged, "prog.ERR"}, {In::Unchanged, "prog.HEX"},
          {In::Unchanged, "prog.COD"}}},
        {"26: an output naming the source is refused",
         {prog(P14, {"\tNOP"})},
         {"/e=prog.asm", "prog.asm"},
         1,
         {{In::Stderr, "Error in parameter \"/e=prog.asm\".\n"}, {In::Missing, "prog.LST"}}},
        {"26: an output naming another output is refused",
         {prog(P14, {"\tNOP"})},
         {"/x=prog.LST", "prog.asm"},
         1,
         {{In::Stderr, "Error in parameter \"/x=prog.LST\".\n"}}},
        {"26: a sixth /D is refused with its token",
         {prog(P14, {"\tNOP"})},
         {"/Da", "/Db", "/Dc", "/Dd", "/De", "/Df", "prog.asm"},
         1,
         {{In::Stderr, "Error in parameter \"/Df\".\n"}, {In::Missing, "prog.LST"}}},
        {"26: a name without extension takes \"<name>.ASM\" and then \"<name>.asm\"",
         {prog(P14, {"\tGOTO nowhere"})},
         {"prog"},
         1,
         {{In::Err, "Error[113]   @DIR@/prog.asm 2 :"}}},
        {"26: outputs are renamed into place: a good run replaces every older output",
         {prog(P14, {"\tNOP"}), {"prog.LST", kOld}, {"prog.ERR", kOld}, {"prog.HEX", kOld}, {"prog.COD", kOld},
          {"prog.XRF", kOld}},
         {"/x", "prog.asm"},
         0,
         {{In::Replaced, "prog.LST"}, {In::Replaced, "prog.ERR"}, {In::Replaced, "prog.HEX"},
          {In::Replaced, "prog.COD"}, {In::Replaced, "prog.XRF"}}},
        {"26: a stop in the output stage (no cross-reference file) leaves no hex and no COD file",
         {prog(P14, {"\tNOP"}), {"prog.HEX", kOld}, {"prog.COD", kOld}},
         {"/x=nodir/prog.XRF", "prog.asm"},
         1,
         {{In::Stderr, "Couldn't open cross reference file \"nodir/prog.XRF\".\nAssembler Error.\n"},
          {In::Missing, "prog.HEX"}, {In::Missing, "prog.COD"}, {In::Exists, "prog.LST"}}},
        {"26: error and list files both named CON are no files and meet nothing",
         {prog(P14, {"\tGOTO nowhere"})},
         {"/e=CON", "/l=con:", "prog.asm"},
         1,
         {{In::Stderr, "Errors Found.\nErrors: 1\n"}, {In::Missing, "CON"}, {In::Missing, "con:"},
          {In::Missing, "prog.ERR"}, {In::Missing, "prog.LST"}}},
        {"26: a failed object run leaves no object file, an older one removed",
         {prog(P14, {"\tCODE", "\tGOTO nowhere"}), {"prog.O", kOld}},
         {"/o", "prog.asm"},
         1,
         {{In::Missing, "prog.O"}, {In::Missing, "prog.COD"}}},
        {"26: a failed absolute run leaves no hex file of its format, an older one removed",
         {prog(P14, {"\tGOTO nowhere"}), {"prog.HEX", kOld}},
         {"prog.asm"},
         1,
         {{In::Missing, "prog.HEX"}, {In::Exists, "prog.COD"}}},
        {"26: code text past column 200 gives Error[148]; a comment there does not",
         {prog(P14, {"\tNOP" + std::string(200, ' ') + "NOP", "\tNOP" + std::string(200, ' ') + "; fine"})},
         {"prog.asm"},
         1,
         {{In::Err, "prog.asm 2 : Expanded source line exceeded 200 characters.\r\n"}, {In::Err, "!prog.asm 3 :"}}},
        {"26: tab expansion stops at column 200",
         {prog(P14, {"\tNOP ;" + std::string(185, 'c') + "\t\t\t\tX"})},
         {"prog.asm"},
         0,
         {{In::Lst, "cccccccccc  \r\n"}, {In::Lst, "!cX"}, {In::Err, "!]"}}},
        {"26: without END an open IF gives Warning[212] first; the reports name the main file's last line",
         {{"prog.asm", lines({"\tIF 0", "\tNOP"})}},
         {"prog.asm"},
         1,
         {{In::Err, "Warning[212] @DIR@/prog.asm 2 : Expected (ENDIF)\r\nError[129]   @DIR@/prog.asm 2 : "
                    "Expected (END)\r\nError[131]   @DIR@/prog.asm 2 : Processor type is undefined\r\n"}}},
        {"26: with no processor a mnemonic of any core gets Error[131] and emits nothing",
         {{"prog.asm", lines({"\tMOVFF 1, 2", "\tNOP", "\tEND"})}},
         {"prog.asm"},
         1,
         {{In::Err, "prog.asm 1 : Processor type is undefined\r\n"},
          {In::Err, "prog.asm 2 : Processor type is undefined\r\n"},
          {In::Err, "!Illegal opcode"},
          {In::Lst, "0000                  00002         NOP\r\n"}}},

        // ---- Issue 27: encoders and data directives ----
        {"27: Message[312] ends PAGESEL, BANKISEL and PAGESELW: no word, no relocation",
         {prog(P12, {"\tCODE", "L", "\tPAGESEL L", "\tBANKISEL L", "\tPAGESELW L"})},
         {"/o", "prog.asm"},
         0,
         {{In::Lst, "0000                  00004         PAGESEL L\r\n"},
          {In::Lst, "0000                  00005         BANKISEL L\r\n"},
          {In::Lst, "0000                  00006         PAGESELW L\r\n"},
          {In::Err, "prog.asm 6 : Page or Bank selection not needed for this device.  No code generated.\r\n"}}},
        {"27: MOVFF to a forbidden destination gives Error[172] and still emits its second word",
         {prog("ENHAR", {"\tMOVFF 0x10, 0xFF9"})},
         {"prog.asm"},
         1,
         {{In::Lst, "000000 C010 FFF9      00002"},
          {In::Err, "prog.asm 2 : PCL, TOSL, TOSH, or TOSU cannot be a destination of MOVFF or MOVSF\r\n"}}},
        {"27: SCNSTART_LFSR outside object mode gives Error[149] and two words carrying 0",
         {prog("ENHAR", {"\tSCNSTART_LFSR 0, .code", "\tSCNEND_LFSR 1, .code"})},
         {"prog.asm"},
         1,
         {{In::Err, "prog.asm 2 : Directive only allowed when generating an object file (SCNSTART_LFSR)\r\n"},
          {In::Err, "prog.asm 3 : Directive only allowed when generating an object file (SCNEND_LFSR)\r\n"},
          {In::Lst, "000000 EE00 F000      00002"}, {In::Lst, "000004 EE10 F000      00003"}}},
        {"27: a relocatable TRIS operand on core 2 gives Error[151]",
         {prog(P14, {"\tCODE", "L\tTRIS L"})},
         {"/o", "prog.asm"},
         1,
         {{In::Err, "prog.asm 3 : Operand contains unresolvable labels or is too complex\r\n"}}},
        {"27: PAGESELW on core 7 acts as PAGESEL: Message[312] only",
         {prog("ENHAR", {"L", "\tPAGESELW L"})},
         {"prog.asm"},
         0,
         {{In::Lst, "000000                00003         PAGESELW L\r\n"},
          {In::Err, "prog.asm 3 : Page or Bank selection not needed for this device.  No code generated.\r\n"}}},
        {"27: DT on a memory device gives Error[123] and emits nothing",
         {prog("EEPROM8", {"\tDT 1, 2"})},
         {"prog.asm"},
         1,
         {{In::Err, "prog.asm 2 : Illegal directive (Not valid for this processor)\r\n"},
          {In::Lst, "Memory Bytes Used:     0\r\n"}}},
        {"27: a FILL or RES count over 0x200000 bytes gives Error[126] and emits nothing",
         {prog(P14, {"\tFILL 0, 0x100001", "\tRES 0x100001", "\tNOP"})},
         {"prog.asm"},
         1,
         {{In::Err, "prog.asm 2 : Argument out of range"}, {In::Err, "prog.asm 3 : Argument out of range"},
          {In::Lst, "0000   0000           00004"}}},

        // ---- Issue 28: conditionals, macros, WHILE, INCLUDE, listing ----
        {"28: an INCLUDE name without extension tries .ASM, then .asm",
         {prog(P14, {"\tINCLUDE \"defs\"", "\tMOVLW VALUE"}), {"defs.asm", "VALUE EQU 7\n"}},
         {"prog.asm"},
         0,
         {{In::Lst, "0000   3007"}}},
        {"28: a WHILE with an empty body counts to Error[140]",
         {prog(P14, {"\tWHILE 1", "\tENDW"})},
         {"prog.asm"},
         1,
         {{In::Err, "prog.asm 2 : WHILE must terminate within 256 iterations\r\n"}}},
        {"28: an ENDIF meeting an include level reports Error[143] and leaves the include open",
         {prog(P14, {"\tIF 1", "\tINCLUDE \"inc.inc\"", "\tENDIF"}), {"inc.inc", "\tENDIF\nV EQU 3\n"}},
         {"prog.asm"},
         1,
         {{In::Err, "Error[143]   @DIR@/inc.inc 1 : Illegal nesting (ENDIF)\r\n"},
          {In::Lst, "  00000003            00002 V EQU 3\r\n"}}},
        {"28: a file included twice keeps its one record and number",
         {prog(P14, {"\tINCLUDE \"inc.inc\"", "\tINCLUDE \"inc.inc\""}), {"inc.inc", "V SET 1\n"}},
         {"/x", "prog.asm"},
         0,
         {{In::Xrf, "V                                 V   INC.INC                              1*\r\n"},
          {In::Xrf, "!INC.INC                              1*\r\n                                      INC.INC"}}},
        {"28: LIST N= above 255 gives Error[126] and keeps the page length",
         {prog(P14, {"\tLIST N=300"})},
         {"prog.asm"},
         1,
         {{In::Err, "prog.asm 2 : Argument out of range (300)\r\n"}}},

        // ---- Issue 29: configuration and memory-limit directives ----
        {"29: __BADRAM and __BADROM below 0 give Error[126]",
         {prog(P14, {"\t__MAXRAM 0x1FF", "\t__BADRAM -1", "\t__MAXROM 0x3FF", "\t__BADROM -2-3"})},
         {"prog.asm"},
         1,
         {{In::Err, "prog.asm 3 : Argument out of range (address less than 0)\r\n"},
          {In::Err, "prog.asm 5 : Argument out of range (address less than 0)\r\n"}}},
        {"29: a core-7 __CONFIG address above 0x30000F gives Error[126]",
         {prog("ENHAR", {"\t__CONFIG 0x300010, 0xFF"})},
         {"prog.asm"},
         1,
         {{In::Err, "prog.asm 2 : Argument out of range (not a valid config register address)\r\n"}}},
    };
    return cases;
}

TEST(KyasmwinDecided, EachChangeEndToEnd)
{
    // A failed check does not end the loop, so one test run shows every row that is off, each
    // under its own trace.
    for (const DecidedCase &c : decidedCases())
        runCase(c);
}

std::string codDump(const std::string &cod)
{
    // Hands back what kycod prints on standard output and drops its status; a dump that failed
    // shows up as a missing line in the caller's check, which prints the text.
    return kytest::runProgram(kytest::binPath("kycod"), {cod}).out;
}

// 23: line numbers and counts are 32-bit.
TEST(KyasmwinDecided, LineNumbersAndCountsPass16Bits)
{
    kytest::TempDir dir;
    std::string source = std::string("\tPROCESSOR ") + P14 + "\n";
    for (int i = 0; i < 70000; ++i)
        source += ";\n";
    kytest::writeFile(dir.file("prog.asm"), source + "\tGOTO nowhere\n\tEND\n");
    // /l- turns the list file off; the total is taken from standard error and the line number from
    // the error file, so nothing here reads a list.
    kytest::RunResult run = kytest::runKyasmwin({"/l-", "prog.asm"}, dir.path());
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("Lines Assembled: 70003\n"), std::string::npos) << run.err;
    EXPECT_NE(kytest::readFile(dir.file("prog.ERR")).find("/prog.asm 70002 : Symbol not previously defined (nowhere)"),
              std::string::npos);
}

// 23: an include search never cuts a path; 26: arguments are never cut and
// a token starting with "/" that names a file is the source; 24: a COD
// source name over 62 characters is stored relative to the COD file.
TEST(KyasmwinDecided, LongPathsStayWhole)
{
    kytest::TempDir dir;
    std::string deep = dir.path();
    // Grows in steps of 41 characters, a slash and 40 letters, until the path has at least 300.
    // Each added part stays short; it is the whole path that is long.
    while (deep.size() < 300)
        deep += "/" + std::string(40, 'd');
    std::filesystem::create_directories(deep);
    // Put beside the source, not in the folder the first run starts from, so looking in the
    // working folder would not find it.
    kytest::writeFile(deep + "/defs.inc", "VALUE EQU 5\n");
    kytest::writeFile(deep + "/prog.asm", program(P14, {"\tINCLUDE \"defs.inc\"", "\tMOVLW VALUE"}));
    kytest::RunResult run = kytest::runKyasmwin({deep + "/prog.asm"}, dir.path());
    EXPECT_EQ(run.status, 0) << run.err << kytest::readFile(deep + "/prog.ERR");
    // The whole file is compared. MOVLW with 5 is the word 0x3005, stored low byte first as 05 30;
    // 02 + 05 + 30 is 0x37, hence the checksum C9. The 5 comes from defs.inc, so this also proves
    // that the include was read.
    EXPECT_EQ(kytest::readFile(deep + "/prog.HEX"), ":020000040000FA\r\n:020000000530C9\r\n:00000001FF\r\n");
    std::string dump = codDump(deep + "/prog.COD");
    // The full path is far over 62 characters, and both files lie beside the COD file, so their
    // relative names are the bare file names.
    EXPECT_NE(dump.find("FileName=prog.asm\n"), std::string::npos) << dump;
    EXPECT_NE(dump.find("FileName=defs.inc\n"), std::string::npos) << dump;

    // The same run started in that folder, the source named alone.
    run = kytest::runKyasmwin({"prog.asm"}, deep);
    EXPECT_EQ(run.status, 0) << run.err << kytest::readFile(deep + "/prog.ERR");
    // Dumped anew, because the second run writes to the same prog.COD. A source named alone has to
    // give the same two names as the full path did.
    dump = codDump(deep + "/prog.COD");
    EXPECT_NE(dump.find("FileName=prog.asm\n"), std::string::npos) << dump;
    EXPECT_NE(dump.find("FileName=defs.inc\n"), std::string::npos) << dump;
}

// 24: Error[173] only when the name relative to the COD file is still too long.
TEST(KyasmwinDecided, SourceNameTooLongForTheCodFile)
{
    kytest::TempDir dir;
    // 74 characters with the extension. The source lies beside the COD file, so the relative name
    // is no shorter than this and still passes the limit of 62.
    std::string name = std::string(70, 'n') + ".asm";
    kytest::writeFile(dir.file(name), program(P14, {"\tNOP"}));
    kytest::RunResult run = kytest::runKyasmwin({name}, dir.path());
    EXPECT_EQ(run.status, 1);
    std::string err = kytest::readFile(dir.file(std::string(70, 'n') + ".ERR"));
    // Checked in two pieces, the text up to the bracket and the name at the line's end, so that a
    // folder part standing between them does not matter.
    EXPECT_NE(err.find(" : Source file path exceeds 62 characters ("), std::string::npos) << err;
    EXPECT_NE(err.find(name + ")\r\n"), std::string::npos) << err;
    // The one NOP is valid code; it is the COD file's name limit that fails the run, and the hex
    // file is held back with it.
    EXPECT_FALSE(kytest::fileExists(dir.file(std::string(70, 'n') + ".HEX")));
}

// 23: month names are English whatever the locale (this machine offers
// only the C locales); 25: the COD file names the processor only when
// selecting it succeeded.
TEST(KyasmwinDecided, CodDateAndProcessorName)
{
    kytest::TempDir dir;
    kytest::writeFile(dir.file("prog.asm"), program(P14, {"\tPROCESSOR NOSUCH", "\tNOP"}));
    // Set in this process for the program it starts; the 1 lets it replace a value already there.
    // Both variables are taken away right after the run, so later tests in this process do not see
    // them.
    setenv("SOURCE_DATE_EPOCH", "1772694489", 1); // 2026-03-05 07:08:09 UTC
    setenv("LC_ALL", "C.UTF-8", 1);
    kytest::RunResult run = kytest::runKyasmwin({"prog.asm"}, dir.path());
    unsetenv("LC_ALL");
    unsetenv("SOURCE_DATE_EPOCH");
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(kytest::readFile(dir.file("prog.ERR")).find("prog.asm 2 : Unknown processor (NOSUCH)"), std::string::npos);
    // An absolute run with a source error still leaves its COD file, so there is something to dump
    // although the status is 1.
    std::string dump = codDump(dir.file("prog.COD"));
    // The time is hours times 100 plus minutes: 07:08 is 7 * 100 + 8 = 708, with no leading zero,
    // and the 9 seconds are dropped.
    EXPECT_NE(dump.find("   Date=05Mar26\n   Time=708\n"), std::string::npos) << dump;
    EXPECT_NE(dump.find("   Processor=3D1039LV\n"), std::string::npos) << dump;
}

// 27: RES in a code section of a memory device fills with ones: 0xFF
// bytes on the 8-bit device, 0xFFFF words on the 16-bit one.
TEST(KyasmwinDecided, ResInCodeOnMemoryDevicesFillsWithOnes)
{
    // The same RES 2 counts in the device's own unit. After DB 1 it adds two bytes, 01 ff ff;
    // after DW 1 it adds two words, 0001 ffff ffff, six bytes in all.
    kytest::TempDir dir;
    kytest::writeFile(dir.file("p8.asm"), program("EEPROM8", {"\tCODE", "\tDB 1", "\tRES 2"}));
    kytest::writeFile(dir.file("p16.asm"), program("EEPROM16", {"\tCODE", "\tDW 1", "\tRES 2"}));
    // Both sources share the folder; their different base names keep p8.O and p16.O apart.
    for (const char *name : {"p8.asm", "p16.asm"})
        EXPECT_EQ(kytest::runKyasmwin({"/o", name}, dir.path()).status, 0) << name;
    std::string dump8 = kytest::runProgram(kytest::binPath("kycoff"), {dir.file("p8.O")}).out;
    std::string dump16 = kytest::runProgram(kytest::binPath("kycoff"), {dir.file("p16.O")}).out;
    EXPECT_NE(dump8.find("Raw Data: \n01ffff\n"), std::string::npos) << dump8;
    // The dump has a blank after the first four bytes, which is why the last word stands apart.
    EXPECT_NE(dump16.find("Raw Data: \n0001ffff ffff\n"), std::string::npos) << dump16;
}

// 24: a section reaching 65,536 line numbers gives Error[102] once.
TEST(KyasmwinDecided, SectionCountsStopAt16BitsWithOneError)
{
    kytest::TempDir dir;
    // The count 0x20002 is 131,074, so a single source line is enough to carry the section past a
    // 16-bit count.
    kytest::writeFile(dir.file("prog.asm"), program("9N1109A", {"\tCODE", "\tFILL 0, 0x20002"}));
    kytest::RunResult run = kytest::runKyasmwin({"/o", "/l-", "prog.asm"}, dir.path());
    EXPECT_EQ(run.status, 1);
    std::string err = kytest::readFile(dir.file("prog.ERR"));
    const std::string report = "prog.asm 3 : Out of memory (section \".code\")\r\n";
    std::string::size_type at = err.find(report);
    EXPECT_NE(at, std::string::npos) << err;
    // The search starts behind the first report and looks for the shorter text, so a repeat for
    // another line or section would be found too. If the first report is missing, the check above
    // has already failed the test.
    EXPECT_EQ(err.find("Out of memory", at + report.size()), std::string::npos) << err;
    EXPECT_FALSE(kytest::fileExists(dir.file("prog.O")));
}

} // namespace
