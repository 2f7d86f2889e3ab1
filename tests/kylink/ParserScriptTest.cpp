/*
 * Checks how the parser reads linker command files, by writing a script, running the parser on it
 * in a child process and comparing the exit status and the whole output. The run method stores the
 * text as t.lkr in the fixture's folder and passes that name as the only argument; the Recorder
 * client then prints each directive as it is handed over, followed by any error. Single-script
 * tests are tables walked by expectCases. Tests about includes and search folders lay out further
 * files first and then call run, which replaces nothing but t.lkr, so those files stay for later
 * runs in the same test.
 */
#include "ParserHarness.h"
#include "support/RunProgram.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

using kytest::errorEnd;
using kytest::Outcome;
using kytest::parseArgs;

namespace {

// One script text with the exit status and complete output it must give. Line ends are written out
// in the text, as they decide the line numbers in messages.
struct Case
{
    std::string script;
    int status;
    std::string out;
};

// Each case is the script "t.lkr", read from the command line in a fresh
// folder; a script that is read to its end leaves "returned".
class ParserScriptTest : public testing::Test
{
protected:
    // Overwrites t.lkr on each call, so one test can run many scripts in turn. `refuse` names the
    // client operation that is to fail.
    Outcome run(const std::string &script, const std::string &refuse = std::string())
    {
        kytest::writeFile(cDir.file("t.lkr"), script);
        return parseArgs({"t.lkr"}, cDir.path(), refuse);
    }
    // Places a further script where the child will run, so an INCLUDE can name it without a
    // folder.
    void write(const std::string &name, const std::string &text) { kytest::writeFile(cDir.file(name), text); }

    void expectCases(const std::vector<Case> &cases)
    {
        for (const Case &c : cases) {
            // The script text is the only label a row has, so it is attached to any failure in
            // this pass of the loop.
            SCOPED_TRACE(c.script);
            EXPECT_EQ(run(c.script), (Outcome{c.status, c.out}));
        }
    }

    // Shared by all runs of one test and new for the next test.
    kytest::TempDir cDir;
};

} // namespace

TEST_F(ParserScriptTest, MemoryDirectives)
{
    // Attributes may come in any order, with blanks or tabs between them, and a name runs from the
    // first "=", so "NAME=a=b" is named "a=b". END belongs to the region: START and END both at
    // 0xffffffff make one location, while 0 to 0xFFFFFFFF makes 0x100000000, one more than a
    // 32-bit size can hold. "abc" has no leading digit and counts as 0; "12abc" counts as 12,
    // printed as 0x0000000c.
    const std::vector<Case> cases = {
        {"CODEPAGE NAME=page0 START=0 END=0x7FF\n", 0, "AddCodePage page0 0x00000000-0x000007ff rom\nreturned\n"},
        {"DATABANK   END=0x7F\tSTART=0x20 NAME=gpr0 PROTECTED\n", 0,
         "AddDataBank gpr0 0x00000020-0x0000007f ram protected\nreturned\n"},
        {"SHAREBANK NAME=s START=0x70 END=0x7F\nACCESSBANK NAME=a START=0 END=0x5F PROTECTED\n", 0,
         "AddShareBank s 0x00000070-0x0000007f ram\nAddAccessBank a 0x00000000-0x0000005f ram protected\nreturned\n"},
        // Numbers stop at the first character that is no digit.
        {"CODEPAGE NAME=a=b START=abc END=12abc\n", 0, "AddCodePage a=b 0x00000000-0x0000000c rom\nreturned\n"},
        {"CODEPAGE NAME=p START=0xffffffff END=0xFFFFFFFF\n", 0,
         "AddCodePage p 0xffffffff-0xffffffff rom\nreturned\n"},
        {"CODEPAGE NAME=p START=0x800 END=0x7FF\n", 1, errorEnd("region 'p' starting location > ending location")},
        // Sizes and values that 32 bits cannot hold are refused, not cut.
        {"CODEPAGE NAME=p START=0 END=0xFFFFFFFF\n", 1, errorEnd("region 'p' has more than 0xffffffff locations")},
        {"CODEPAGE NAME=p START=0x100000000 END=0x100000001\n", 1,
         errorEnd("START value out of range for CODEPAGE in './t.lkr:1'")},
        {"\nDATABANK NAME=p START=0 END=4294967296\n", 1,
         errorEnd("END value out of range for DATABANK in './t.lkr:2'")},
    };
    expectCases(cases);
}

TEST_F(ParserScriptTest, FillValuesArePaddedToWholeWords)
{
    // Hex digits are filled up with zeros on the left to a multiple of four: 0x1 becomes 0x0001,
    // and the five digits of 0X12345 become eight. Padding also rewrites the prefix as "0x",
    // whereas 0XFFFF needs no padding and keeps its capital X. A decimal value and a bare "0x"
    // pass through as written.
    const std::vector<Case> cases = {
        {"CODEPAGE NAME=p START=0 END=1 FILL=0x3FFF\n", 0, "AddCodePage p 0x00000000-0x00000001 rom fill=0x3FFF\nreturned\n"},
        {"CODEPAGE NAME=p START=0 END=1 FILL=0x1\n", 0, "AddCodePage p 0x00000000-0x00000001 rom fill=0x0001\nreturned\n"},
        {"CODEPAGE NAME=p START=0 END=1 FILL=0X12345\n", 0,
         "AddCodePage p 0x00000000-0x00000001 rom fill=0x00012345\nreturned\n"},
        {"CODEPAGE NAME=p START=0 END=1 FILL=0XFFFF\n", 0, "AddCodePage p 0x00000000-0x00000001 rom fill=0XFFFF\nreturned\n"},
        {"CODEPAGE NAME=p START=0 END=1 FILL=255\n", 0, "AddCodePage p 0x00000000-0x00000001 rom fill=255\nreturned\n"},
        {"CODEPAGE NAME=p START=0 END=1 FILL=0x\n", 0, "AddCodePage p 0x00000000-0x00000001 rom fill=0x\nreturned\n"},
    };
    expectCases(cases);
}

TEST_F(ParserScriptTest, BadAttributesAreRefused)
{
    // The faulty directive is on the first line of its script in every row, so one message for
    // each directive serves them all.
    const std::string codepage = errorEnd("Invalid attributes for CODEPAGE in './t.lkr:1'");
    const std::string databank = errorEnd("Invalid attributes for DATABANK in './t.lkr:1'");
    const std::string section = errorEnd("Invalid attributes for SECTION in './t.lkr:1'");
    const std::string stack = errorEnd("Invalid attributes for STACK in './t.lkr:1'");
    const std::string heap = errorEnd("Invalid attributes for HEAP in './t.lkr:1'");
    // A directive is checked as a whole before the client hears of it, so no row expects an Add
    // line. Refused are repeated, unknown, lower-case and valueless attributes, missing required
    // ones, and those that belong to another directive, such as FILL on a DATABANK. SECTION needs
    // a NAME and at least one of ROM and RAM; STACK needs SIZE, and HEAP needs MINSIZE. A number
    // too large for 32 bits, such as 0x100000000, is reported with a message of its own that names
    // the attribute.
    const std::vector<Case> cases = {
        {"DATABANK NAME=d START=0 END=1 FILL=0\n", 1, databank},
        {"CODEPAGE NAME=p NAME=q START=0 END=1\n", 1, codepage},
        {"CODEPAGE NAME=p START=0 END=1 PROTECTED PROTECTED\n", 1, codepage},
        {"CODEPAGE NAME=p START=0 END=1 FILL=1 FILL=2\n", 1, codepage},
        {"CODEPAGE NAME=p START END=1\n", 1, codepage},
        {"CODEPAGE NAME=p START= END=1\n", 1, codepage},
        {"CODEPAGE NAME=p START=0\n", 1, codepage},
        {"CODEPAGE NAME=p START=0 END=1 =3\n", 1, codepage},
        {"CODEPAGE NAME=p START=0 END=1 name=x\n", 1, codepage},
        {"CODEPAGE\n", 1, codepage},
        {"SECTION NAME=.text\n", 1, section},
        {"SECTION ROM=page RAM=gpr\n", 1, section},
        {"SECTION NAME=a ROM=x ROM=y\n", 1, section},
        {"SECTION NAME=a RAM=x PROTECTED\n", 1, section},
        {"STACK RAM=gpr\n", 1, stack},
        {"STACK SIZE=1 FILL=2\n", 1, stack},
        {"STACK SIZE=0x100000000\n", 1, errorEnd("SIZE value out of range for STACK in './t.lkr:1'")},
        {"HEAP\n", 1, heap},
        {"HEAP MINSIZE=1 MINSIZE=2\n", 1, heap},
        {"HEAP MINSIZE=99999999999\n", 1, errorEnd("MINSIZE value out of range for HEAP in './t.lkr:1'")},
    };
    expectCases(cases);
}

TEST_F(ParserScriptTest, SectionStackAndHeap)
{
    // A memory that is left out reaches the client as an empty name, so nothing follows "rom=" or
    // "ram=". Sizes may be decimal: 256 is printed as 0x00000100.
    const std::vector<Case> cases = {
        {"SECTION NAME=.data RAM=gpr0\n", 0, "AddSectionDesc .data rom= ram=gpr0\nreturned\n"},
        {"SECTION ROM=page0 NAME=.text\n", 0, "AddSectionDesc .text rom=page0 ram=\nreturned\n"},
        {"SECTION NAME=x ROM=r RAM=m\n", 0, "AddSectionDesc x rom=r ram=m\nreturned\n"},
        {"STACK SIZE=0x40 RAM=gpr1\n", 0, "AddStackDesc 0x00000040 ram=gpr1\nreturned\n"},
        {"STACK SIZE=256\n", 0, "AddStackDesc 0x00000100 ram=\nreturned\n"},
        {"HEAP MINSIZE=0x20\n", 0, "AddMinHeapSize 0x00000020\nreturned\n"},
    };
    expectCases(cases);
}

TEST_F(ParserScriptTest, PathsAndFiles)
{
    // Lists are handed over item by item, so the good items before a fault remain in the output:
    // "a;;b" gives "a" and then the error, and notes.txt stops the FILES list before d.o. The next
    // directive word ends a list, which lets several directives share a line; folder "b" leaves no
    // trace there because LKRPATH makes no client call. Quotes keep blanks inside a name. A list
    // that yields no item at all is an error.
    const std::vector<Case> cases = {
        {"LIBPATH \"my libs\";other\n", 0, "AddLibPath my libs\nAddLibPath other\nreturned\n"},
        {"LIBPATH a LKRPATH b LIBPATH c FILES x.o\n", 0, "AddLibPath a\nAddLibPath c\nAddObjectFile x.o\nreturned\n"},
        {"LIBPATH a;;b\n", 1, "AddLibPath a\n" + errorEnd("Illegal <libpath> for LIBPATH in './t.lkr:1'")},
        {"LIBPATH\n", 1, errorEnd("Illegal <libpath> for LIBPATH in './t.lkr:1'")},
        {"LIBPATH \"\"\n", 1, errorEnd("Illegal <libpath> for LIBPATH in './t.lkr:1'")},
        {"LKRPATH \"open\n", 1, errorEnd("Illegal <lkrpath> for LKRPATH in './t.lkr:1'")},
        {"LKRPATH ;x\n", 1, errorEnd("Illegal <lkrpath> for LKRPATH in './t.lkr:1'")},
        {"FILES a.o \"b c.LIB\" notes.txt d.o\n", 1,
         "AddObjectFile a.o\nAddLibraryFile b c.LIB\n" + errorEnd("Illegal <filename> for FILES in './t.lkr:1'")},
        {"FILES\n", 1, errorEnd("Illegal <filename> for FILES in './t.lkr:1'")},
        // A token that cannot be read ends the list; the rest of the line is
        // read in directive position again.
        {"FILES a.o \"\" HEAP MINSIZE=1\n", 0, "AddObjectFile a.o\nAddMinHeapSize 0x00000001\nreturned\n"},
        {"FILES a.o \"\" b.o\n", 1, "AddObjectFile a.o\n" + errorEnd("Unrecognized input in './t.lkr:1': b.o")},
        {"INCLUDE\n", 1, errorEnd("Illegal <filename> for INCLUDE in './t.lkr:1'")},
        {"INCLUDE other.txt\n", 1, errorEnd("Illegal <filename> for INCLUDE in './t.lkr:1'")},
        {"INCLUDE missing.lkr\n", 1, errorEnd("Could not find linker command file 'missing.lkr'.")},
    };
    expectCases(cases);
}

TEST_F(ParserScriptTest, LinesCommentsAndLineNumbers)
{
    const std::vector<Case> cases = {
        {"codepage NAME=p START=0 END=1\n", 1, errorEnd("Unrecognized input in './t.lkr:1': codepage")},
        // Junk echoed in a message cannot reach the terminal as control codes.
        {"\x1b[2J\x07\xff\xc3\xa9\n", 1, errorEnd("Unrecognized input in './t.lkr:1': \\x1B[2J\\x07\\xFF\xc3\xa9")},
        // Comment and blank lines count; "//" starts a comment even inside
        // double quotes; CR LF line ends are read like LF.
        {"// remark\r\n\r\n   \t\r\nCODEPAGE NAME=p START=0 END=1 // END=5\r\nLIBPATH \"a//b\"\r\n", 1,
         "AddCodePage p 0x00000000-0x00000001 rom\n" + errorEnd("Illegal <libpath> for LIBPATH in './t.lkr:5'")},
        {"HEAP MINSIZE=1\nFILES x.o", 0, "AddMinHeapSize 0x00000001\nAddObjectFile x.o\nreturned\n"},
        {"\n\n\n\n\n\n\n\n\n\nSTACK\n", 1, errorEnd("Invalid attributes for STACK in './t.lkr:11'")},
        {"HEAP MINSIZE=1 SECTION NAME=x RAM=y\n", 1, errorEnd("Invalid attributes for HEAP in './t.lkr:1'")},
    };
    expectCases(cases);
}

// Lines of any length are read whole: a directive is never cut in two.
TEST_F(ParserScriptTest, LongLinesAreReadWhole)
{
    std::string files = "FILES";
    std::string expected;
    // Numbered names make a lost, split or reordered entry show up in the comparison.
    for (int i = 0; i < 400; ++i) {
        const std::string name = "object_file_number_" + std::to_string(i) + ".o";
        files += " " + name;
        expected += "AddObjectFile " + name + "\n";
    }
    // Guards the test itself: the line has 9895 characters now, and shorter names could make it
    // too short to prove anything.
    ASSERT_GT(files.size(), 9000u);
    // Sits in two gaps of one directive, which makes that line longer than 10000 characters. A cut
    // in either gap would part CODEPAGE from attributes it needs.
    const std::string padding(5000, ' ');
    EXPECT_EQ(run(files + "\nCODEPAGE" + padding + "NAME=p START=0" + padding + "END=1 FILL=0x12345678\n"),
              (Outcome{0, expected + "AddCodePage p 0x00000000-0x00000001 rom fill=0x12345678\nreturned\n"}));
}

TEST_F(ParserScriptTest, RefusedDirectivesEndTheRun)
{
    // Each row pairs the operation to refuse with a directive that triggers it, so every operation
    // a script can reach is shown to stop the run.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"AddCodePage", "CODEPAGE NAME=p START=0 END=1"},
        {"AddDataBank", "DATABANK NAME=p START=0 END=1"},
        {"AddShareBank", "SHAREBANK NAME=p START=0 END=1"},
        {"AddAccessBank", "ACCESSBANK NAME=p START=0 END=1"},
        {"AddSectionDesc", "SECTION NAME=p RAM=1"},
        {"AddStackDesc", "STACK SIZE=1"},
        {"AddMinHeapSize", "HEAP MINSIZE=1"},
        {"AddLibPath", "LIBPATH x"},
        {"AddObjectFile", "FILES x.o"},
        {"AddLibraryFile", "FILES x.lib"},
    };
    for (const auto &[operation, line] : cases) {
        SCOPED_TRACE(line);
        // The second line is valid and would show up as never.o if reading went on after the
        // refusal.
        const Outcome outcome = run(line + "\nFILES never.o\n", operation);
        EXPECT_EQ(outcome.status, 1);
        // Position 0 means the refused call was the first thing written, with no other call before
        // it.
        EXPECT_EQ(outcome.out.find(operation + " "), 0u);
        // The leading line end makes sure the error starts a line of its own after the call.
        EXPECT_NE(outcome.out.find("\nError - refused "), std::string::npos);
        EXPECT_EQ(outcome.out.find("never.o"), std::string::npos);
    }
}

TEST_F(ParserScriptTest, IncludesAreReadInPlaceAndOnce)
{
    // These stay in the folder for all the runs below; run replaces only t.lkr.
    write("inner.lkr", "FILES inner.o\n");
    write("self.lkr", "FILES self.o\nINCLUDE self.lkr\n");
    // Neither loop script has a FILES line, so the refusal is the only output a loop leaves.
    write("loop1.lkr", "INCLUDE loop2.lkr\n");
    write("loop2.lkr", "INCLUDE loop1.lkr\n");
    // The included items stand between a.o and the heap size, so the outer script waits at the
    // INCLUDE and then goes on with its next line.
    EXPECT_EQ(run("FILES a.o\nINCLUDE inner.lkr\nHEAP MINSIZE=2\nFILES b.o\n"),
              (Outcome{0, "AddObjectFile a.o\nAddObjectFile inner.o\nAddMinHeapSize 0x00000002\nAddObjectFile b.o\n"
                          "returned\n"}));
    EXPECT_EQ(run("INCLUDE inner.lkr inner.lkr\n"),
              (Outcome{1, "AddObjectFile inner.o\n" + errorEnd("Multliple inclusion of linker command file './inner.lkr' ")}));
    // The script already counts as included while it is still being read. Its own INCLUDE is
    // therefore refused, after self.o was handed over, instead of recursing without end.
    EXPECT_EQ(run("INCLUDE self.lkr\n"),
              (Outcome{1, "AddObjectFile self.o\n" + errorEnd("Multliple inclusion of linker command file './self.lkr' ")}));
    // Goes from loop1 to loop2 and back; the second request for loop1 is the one refused.
    EXPECT_EQ(run("INCLUDE loop1.lkr\n"),
              (Outcome{1, errorEnd("Multliple inclusion of linker command file './loop1.lkr' ")}));
    // Names are compared as found: "./inner.lkr" and "sub/../inner.lkr" are
    // two scripts to the rule.
    mkdir(cDir.file("sub").c_str(), 0700);
    // The folder "sub" has to exist for "sub/.." to resolve. Both names lead to the same text, so
    // inner.o is handed over twice.
    EXPECT_EQ(run("INCLUDE inner.lkr sub/../inner.lkr\n"),
              (Outcome{0, "AddObjectFile inner.o\nAddObjectFile inner.o\nreturned\n"}));
}

TEST_F(ParserScriptTest, ScriptsAreSearchedInTheCurrentFolderThenTheSearchFolders)
{
    // Both folders hold a found.lkr with different contents, so the object name in the output
    // tells which one was read.
    kytest::TempDir lkr;
    kytest::TempDir first;
    kytest::writeFile(lkr.file("found.lkr"), "FILES there.o\n");
    kytest::writeFile(first.file("found.lkr"), "FILES first.o\n");
    write("local.lkr", "FILES local.o\n");
    // A decoy: notlocal.o would appear if the search folders came before the current one.
    kytest::writeFile(lkr.file("local.lkr"), "FILES notlocal.o\n");
    mkdir(cDir.file("sub").c_str(), 0700);
    write("sub/app.lkr", "FILES app.o\n");

    // LKRPATH holds for every script located after it, in list order.
    EXPECT_EQ(run("LKRPATH " + lkr.path() + "/;" + first.path() + "\nINCLUDE found.lkr local.lkr\n"),
              (Outcome{0, "AddObjectFile there.o\nAddObjectFile local.o\nreturned\n"}));
    // A name with a folder is used as written and not searched.
    EXPECT_EQ(run("INCLUDE sub/app.lkr\n"), (Outcome{0, "AddObjectFile app.o\nreturned\n"}));
    // A found.lkr does lie in the search folder, so this would succeed if the folder part were
    // dropped for the search.
    EXPECT_EQ(run("LKRPATH " + lkr.path() + "\nINCLUDE x/found.lkr\n"),
              (Outcome{1, errorEnd("Could not find linker command file 'x/found.lkr'.")}));
    // Messages place a line by the name the script was found under.
    EXPECT_EQ(run("LKRPATH " + lkr.path() + "\nINCLUDE found.lkr\nFILES x\n"),
              (Outcome{1, "AddObjectFile there.o\n" + errorEnd("Illegal <filename> for FILES in './t.lkr:3'")}));
    kytest::writeFile(lkr.file("bad.lkr"), "\nbad\n");
    // The message carries the search folder's path, where scripts found in the current folder are
    // shown with "./".
    EXPECT_EQ(run("LKRPATH " + lkr.path() + "\nINCLUDE bad.lkr\n"),
              (Outcome{1, errorEnd("Unrecognized input in '" + lkr.path() + "/bad.lkr:2': bad")}));
}

TEST_F(ParserScriptTest, AFolderIsNoScript)
{
    // The extension and the existence check both pass for a folder, so the failure is "Could not
    // open" and not "Could not find".
    mkdir(cDir.file("dir.lkr").c_str(), 0700);
    EXPECT_EQ(run("INCLUDE dir.lkr\n"), (Outcome{1, errorEnd("Could not open './dir.lkr'")}));
    // A name from the script that a refusal echoes is shown escaped too.
    EXPECT_EQ(run("CODEPAGE NAME=p\x9b START=0 END=1\n", "AddCodePage"),
              (Outcome{1, "AddCodePage p\x9b 0x00000000-0x00000001 rom\n" +
                              errorEnd("refused p\\x9B 0x00000000-0x00000001 rom")}));
    // Neither is a FIFO (which would never be written) nor a device.
    mkfifo(cDir.file("fifo.lkr").c_str(), 0600);
    // Opening a FIFO for reading normally waits for a writer. A parser that did so would hang, and
    // this process with it, as it reads the child's output to the end.
    EXPECT_EQ(run("INCLUDE fifo.lkr\n"), (Outcome{1, errorEnd("Could not open './fifo.lkr'")}));
    // The link has an ordinary script name, so the test needs the target to be examined. Reading
    // /dev/zero would never reach an end of file or of line.
    symlink("/dev/zero", cDir.file("zero.lkr").c_str());
    EXPECT_EQ(run("INCLUDE zero.lkr\n"), (Outcome{1, errorEnd("Could not open './zero.lkr'")}));
    // For contrast, a name that does not exist gets the other message, with the name as given and
    // no "./".
    EXPECT_EQ(parseArgs({"nothere.lkr"}, cDir.path()),
              (Outcome{1, errorEnd("Could not find linker command file 'nothere.lkr'.")}));
}
