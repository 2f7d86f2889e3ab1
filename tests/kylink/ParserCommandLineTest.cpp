/*
 * Checks how the linker's parser treats its command line by running it on lists of arguments and
 * comparing the exit status and the whole output. Each list goes through parseArgs, which forks a
 * child, moves it to the test's folder and gives the parser a Recorder as client, so handed-over
 * items and error messages come back as one text in the order they arose. The fixture writes an
 * empty script first, because a run that names no script ends in an error. Tables of cases are
 * walked by expectCases; tests that refuse an operation or need more files call parse themselves.
 */
#include "ParserHarness.h"
#include "support/RunProgram.h"

#include <gtest/gtest.h>

#include <sstream>

using kytest::errorEnd;
using kytest::Outcome;
using kytest::parseArgs;

namespace {

// The comparison is byte for byte, so the blanks at the ends of the lines are part of the expected
// text and must not be trimmed.
const char *const helpScreen =
    "Syntax:   kylink { cmdfile | [objfile] | [libfile] | [option] } ...  \n"
    "  'cmdfile' is the name of a linker command file.              \n"
    "       All linker command files must have the extension '.lkr' \n"
    "  'objfile' is the name of an assembler or compiler generated object file. \n"
    "       All object files must have the extension '.o'.          \n"
    "  'libfile' is the name of a librarian created library file.   \n"
    "       All library files must have the extension '.lib'.       \n"
    "  'option'  is a linker command line option described below.   \n"
    "\n"
    "Linker command line options:                                   \n"
    "   /o <filename>   : specify output file 'filename', default is 'a.out'  \n"
    "   /m <filename>   : create map file 'filename'                          \n"
    "   /l <pathlist>   : list of directories to search for library/object files\n"
    "   /k <pathlist>   : list of directories to search for linker command files\n"
    "   /n <length>     : number of lines per listing page (0 = no pagination)\n"
    "   /h, /?          : show this help screen                   \n"
    "   /a <hexformat>  : specify format of hex programming file  \n"
    "                     valid formats are INHX8M, INHX8S, INHX32\n"
    "   /d              : do not create listing file              \n"
    "   /w              : do not invoke KY2COD (no .COD or .LST file)\n"
    "   /x              : do not invoke KY2HEX (no .HEX, .HXL, or .HXH file)\n"
    "   /q              : quiet mode operation (display no warnings or errors)\n"
    "   /v              : verbose mode operation (display all warnings and errors)\n";

// One command line without the program's name, which Argv puts in front, and the exit status and
// complete output it must give.
struct Case
{
    std::vector<std::string> args;
    int status;
    std::string out;
};

// Every command line here names the script "s.lkr", an empty script in the
// folder the parser runs in, unless the case is about its absence.
class ParserCommandLineTest : public testing::Test
{
protected:
    // The name works without a folder because the child changes to cDir before it parses. Being
    // empty, the script adds no line of its own to the output.
    void SetUp() override { kytest::writeFile(cDir.file("s.lkr"), ""); }

    // `refuse` is the name of a client operation, such as "AddStrip", that is to fail.
    Outcome parse(const std::vector<std::string> &args, const std::string &refuse = std::string())
    {
        return parseArgs(args, cDir.path(), refuse);
    }

    // Every row runs in a child of its own, so no parser state passes from one row to the next;
    // only the folder is shared.
    void expectCases(const std::vector<Case> &cases)
    {
        for (const Case &c : cases) {
            std::ostringstream name;
            // Brackets keep empty arguments and inner blanks visible: {"/k", "", "s.lkr"} is shown
            // as [/k][][s.lkr].
            for (const std::string &a : c.args)
                name << '[' << a << ']';
            SCOPED_TRACE(name.str());
            // EXPECT rather than ASSERT, so that one failing row does not hide the rows after it.
            EXPECT_EQ(parse(c.args), (Outcome{c.status, c.out}));
        }
    }

    // The framework builds a new fixture for each test, so files written by one test are not seen
    // by another.
    kytest::TempDir cDir;
};

} // namespace

// The help screen line by line, with the lengths its lines must have.
TEST(ParserHelpTest, ShowsTheTwentyThreeLines)
{
    // Lengths leave out the line end, which getline removes; the 0 is the blank ninth line.
    const size_t lengths[] = {69, 63, 63, 75, 63, 63, 63, 63, 0, 63, 73, 73,
                              75, 75, 73, 61, 61, 61, 61, 64, 71, 73, 77};
    std::istringstream lines(helpScreen);
    std::string line;
    size_t count = 0;
    while (std::getline(lines, line)) {
        // Has to stop the test at once, as a surplus line would index past the end of the array.
        ASSERT_LT(count, std::size(lengths));
        EXPECT_EQ(line.size(), lengths[count]) << "line " << count + 1;
        ++count;
    }
    // Catches a screen that is too short, which the check inside the loop lets through.
    EXPECT_EQ(count, 23u);

    kytest::TempDir dir;
    kytest::writeFile(dir.file("s.lkr"), "");
    // Help ends the run with status 1 and is also what an empty command line gets. It still
    // appears after "/q", and after a script that has already been read.
    for (const std::vector<std::string> &args : std::vector<std::vector<std::string>>{
             {}, {"/h"}, {"-?"}, {"/Help"}, {"/q", "/h"}, {"s.lkr", "/H"}})
        EXPECT_EQ(parseArgs(args, dir.path()), (Outcome{1, helpScreen})) << args.size();
}

TEST_F(ParserCommandLineTest, HandsInputsAndOptionsOverInOrder)
{
    // Only the final path list separator is harmless: "/ldir one;two;" gives "dir one" and "two"
    // with no empty third entry. In the "/qx" row the stray "x" is still an error, but quiet mode
    // leaves just status 1 to show it.
    const std::vector<Case> cases = {
        {{"a.o", "x.LIB", "prog.O", "s.lkr", "APP.Lib"}, 0,
         "AddObjectFile a.o\nAddLibraryFile x.LIB\nAddObjectFile prog.O\nAddLibraryFile APP.Lib\nreturned\n"},
        // The letter's case is ignored; a glued value keeps its own.
        {{"/OFILE.OUT", "-m", "x.map", "s.lkr"}, 0, "AddOutputFile FILE.OUT\nAddMapFile x.map\nreturned\n"},
        // The value is the next argument, whatever it looks like.
        {{"/o", "/m", "s.lkr"}, 0, "AddOutputFile /m\nreturned\n"},
        {{"/ldir one;two;", "-L", "three", "s.lkr"}, 0,
         "AddLibPath dir one\nAddLibPath two\nAddLibPath three\nreturned\n"},
        {{"/s", "-Sx", "s.lkr"}, 0, "AddStrip 1\nAddStrip 1\nreturned\n"},
        // Accepted and checked, but nothing comes of them.
        {{"/n", "60", "/N0", "/aINHX8M", "-a", "INHX8S", "/A", "INHX32", "/d", "/dz", "/w", "-X", "s.lkr"}, 0,
         "returned\n"},
        // Trailing characters are ignored: "/qx" is quiet, "/vv" verbose.
        {{"/qx", "x", "s.lkr"}, 1, ""},
        {{"/vv", "s.lkr", "/a", "INHX32", "/x", "/n", "5", "/w"}, 0,
         "Warning - '/a' command line option ignored with '/x'\n"
         "Warning - '/n' command line option ignored with '/w'\nreturned\n"},
        // The warnings count but show only in verbose mode.
        {{"s.lkr", "/a", "INHX32", "/x"}, 0, "returned\n"},
    };
    expectCases(cases);
}

TEST_F(ParserCommandLineTest, RefusesBadArgumentsAndValues)
{
    // Items before the fault have already been handed over: "a;;b" after "/l" delivers "a" and
    // then fails at the empty entry. The same list after "/k" shows only the error, since no
    // client call exists for script folders. A file name may not end in a separator, and an
    // extension alone, as in ".o", is no name. Unknown switches are echoed in lower case, so
    // "/Zed" comes back as "/zed".
    const std::vector<Case> cases = {
        {{"s.lkr", "/o"}, 1, errorEnd("-o switch requires <filename>")},
        {{"/o", "dir/", "s.lkr"}, 1, errorEnd("-o switch requires <filename>")},
        {{"s.lkr", "/m"}, 1, errorEnd("-m switch requires <filename>")},
        {{"/m", "x\\", "s.lkr"}, 1, errorEnd("-m switch requires <filename>")},
        {{"/l", "a;;b", "s.lkr"}, 1, "AddLibPath a\n" + errorEnd("-l switch requires <pathlist>")},
        {{"/l", ";a", "s.lkr"}, 1, errorEnd("-l switch requires <pathlist>")},
        {{"s.lkr", "/l"}, 1, errorEnd("-l switch requires <pathlist>")},
        {{"/k", "", "s.lkr"}, 1, errorEnd("-k switch requires <pathlist>")},
        {{"/ka;;b", "s.lkr"}, 1, errorEnd("-k switch requires <pathlist>")},
        {{"/n", "1a", "s.lkr"}, 1, errorEnd("-n switch requires <length>")},
        {{"s.lkr", "/n"}, 1, errorEnd("-n switch requires <length>")},
        {{"/a", "inhx32", "s.lkr"}, 1, errorEnd("-a switch requires <hexformat>")},
        {{"/aINHX32x", "s.lkr"}, 1, errorEnd("-a switch requires <hexformat>")},
        {{"/Zed", "s.lkr"}, 1, errorEnd("unknown switch: /zed")},
        {{"-Q1", "-"}, 1, ""},
        {{"-", "s.lkr"}, 1, errorEnd("unknown switch: -")},
        {{"/", "s.lkr"}, 1, errorEnd("unrecognized input: /")},
        {{".o"}, 1, errorEnd("unrecognized input: .o")},
        {{".lib"}, 1, errorEnd("unrecognized input: .lib")},
        {{"x.obj"}, 1, errorEnd("unrecognized input: x.obj")},
        {{""}, 1, errorEnd("unrecognized input: ")},
        // A path that starts with "/" but names nothing is an option.
        {{"/Zz/no/such/a.o", "s.lkr"}, 1, errorEnd("unknown switch: /zz/no/such/a.o")},
        {{"a.o", "b.lib"}, 1, "AddObjectFile a.o\nAddLibraryFile b.lib\n" + errorEnd("linker command file required.")},
        {{"/q"}, 1, ""},
    };
    expectCases(cases);
}

TEST_F(ParserCommandLineTest, AnExistingAbsolutePathIsAnInputFile)
{
    // The script's one.o is never created: object names are passed on without a check that the
    // file exists.
    kytest::writeFile(cDir.file("abs.lkr"), "FILES one.o\n");
    const std::string object = cDir.file("a.o");
    // The file must exist before the run, because an argument starting with "/" that names nothing
    // is read as an option.
    kytest::writeFile(object, "");
    EXPECT_EQ(parse({object, cDir.file("abs.lkr")}),
              (Outcome{0, "AddObjectFile " + object + "\nAddObjectFile one.o\nreturned\n"}));
}

TEST_F(ParserCommandLineTest, ARefusalEndsTheRunBeforeTheNextArgument)
{
    // The refused call still shows in the output because the Recorder writes it before it returns
    // false. Had the parser gone on, "/bad" would have added an error of its own.
    EXPECT_EQ(parse({"a.o", "/bad", "s.lkr"}, "AddObjectFile"),
              (Outcome{1, "AddObjectFile a.o\n" + errorEnd("refused a.o")}));
    // A refusal also stops in the middle of one argument: "y" from the same list is never handed
    // over.
    EXPECT_EQ(parse({"/l", "x;y", "s.lkr"}, "AddLibPath"), (Outcome{1, "AddLibPath x\n" + errorEnd("refused x")}));
    EXPECT_EQ(parse({"/oout", "s.lkr"}, "AddOutputFile"),
              (Outcome{1, "AddOutputFile out\n" + errorEnd("refused out")}));
    EXPECT_EQ(parse({"s.lkr", "/s"}, "AddStrip"), (Outcome{1, "AddStrip 1\n" + errorEnd("refused 1")}));
}

TEST_F(ParserCommandLineTest, ScriptsAreReadWhereTheyStand)
{
    // Keeps k.lkr out of the folder the parser runs in, so that only "/k" can lead to it.
    kytest::TempDir other;
    kytest::writeFile(other.file("k.lkr"), "FILES fromk.o\n");
    kytest::writeFile(cDir.file("f.lkr"), "FILES fromf.o\n");
    // A script's directives come before the items of later arguments.
    EXPECT_EQ(parse({"a.o", "f.lkr", "b.o"}),
              (Outcome{0, "AddObjectFile a.o\nAddObjectFile fromf.o\nAddObjectFile b.o\nreturned\n"}));
    // "/k" applies only to the scripts after it.
    EXPECT_EQ(parse({"/k", other.path(), "k.lkr"}), (Outcome{0, "AddObjectFile fromk.o\nreturned\n"}));
    // The same two items in the other order fail, since a script is looked up when its argument is
    // reached and not after all options are known.
    EXPECT_EQ(parse({"k.lkr", "/k", other.path()}), (Outcome{1, errorEnd("Could not find linker command file 'k.lkr'.")}));
    // A script named twice is refused the second time.
    EXPECT_EQ(parse({"f.lkr", "f.lkr"}),
              (Outcome{1, "AddObjectFile fromf.o\n" + errorEnd("Multliple inclusion of linker command file './f.lkr' ")}));
}
