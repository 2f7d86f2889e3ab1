// The librarian run on small object files: its texts byte for byte, every
// command's success and refusals, and the libraries it writes read back.
#include "ArFile.h"
#include "Coff.h"
#include "Version.h"
#include "support/CoffBuilder.h"
#include "support/RunProgram.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

using kytest::readFile;
using kytest::writeFile;

// Compared byte for byte, so the spaces that pad each line before its newline are part of the
// expected text.
const std::string help = "Syntax:   kylib [/q] /{ctdrxh} LIBRARY [MEMBER...]  \n"
                         "  /q      : quiet mode                       \n"
                         "  /c      : create library LIBRARY           \n"
                         "  /t      : list library LIBRARY             \n"
                         "  /d      : delete MEMBER from LIBRARY       \n"
                         "  /r      : add or replace MEMBER in LIBRARY \n"
                         "  /x      : extract MEMBER from LIBRARY      \n"
                         "  /h, /?  : show this help screen            \n"
                         "\n";

// Ends in an empty line, and stands first in everything the program prints unless it is quiet. The
// notice comes from the program's own Version, so a change there needs no edit here.
std::string banner()
{
    return std::string("KYLIB 3.92, Librarian\n") + Version::notice() + "\n\n";
}

// Closes the output of a command that was carried out or refused; the help screen has no such
// line.
std::string summary(int errors)
{
    return "Errors    : " + std::to_string(errors) + "\n\n";
}

// An object with one 4-byte code section that defines each of `symbols` as
// an external; with one short symbol it is 102 bytes long.
std::string objectImage(const std::vector<std::string> &symbols, uint32_t stamp, uint8_t fill = 0x11)
{
    kytest::CoffBuilder b;
    b.timestamp(stamp);
    // Changing only the first code byte gives objects that differ in content but not in size, so
    // tests can tell two members apart while both stay 102 bytes.
    b.section(".code", STYP_TEXT, {fill, 0x22, 0x33, 0x44});
    // Each symbol sits at offset 0 of section 1. A further short name adds one 18-byte table
    // entry, so two symbols give 120 bytes.
    for (const std::string &symbol : symbols)
        b.symbol(symbol, 0, 1, 0, C_EXT);
    return b.image();
}

// A member header written by hand, as the format fixes it.
std::string memberHeader(const std::string &name, uint32_t stamp, uint32_t size)
{
    // The name ends in a slash and is filled with spaces to 256 bytes, while the two numbers end
    // in "l" and are filled with zero bytes. With the two closing characters a header is 280
    // bytes. Size 102 becomes "102l" and six zero bytes. The size field holds at most nine digits
    // with its "l"; resize would cut a longer one.
    std::string header = name + "/";
    header.resize(256, ' ');
    std::string date = std::to_string(stamp) + "l";
    date.resize(12, '\0');
    std::string length = std::to_string(size) + "l";
    length.resize(10, '\0');
    return header + date + length + "`\n";
}

std::string listLine(const std::string &name, uint32_t size, const std::string &date)
{
    std::string quoted = "'" + name + "'";
    // resize would also shorten, so a long name must skip it. 'a.o' with its quotes is 5
    // characters and gets 20 spaces; a name that fills 25 or more runs on and pushes the rest of
    // the line to the right.
    if (quoted.size() < 25)
        quoted.resize(25, ' ');
    std::string length = std::to_string(size);
    if (length.size() < 6)
        length.resize(6, ' ');
    return "Member: " + quoted + "  Size: " + length + " Date: " + date + " \n";
}

// The texts the listing gives for stamps 0 and 1000000000, the two stamps these tests put into
// objects.
const std::string epoch = "Thu Jan 01 00:00:00 1970";
const std::string billennium = "Sun Sep 09 01:46:40 2001"; // 1000000000 in UTC

// Every test gets its own folder, and the program is started inside it, so bare names in the
// arguments, in the messages and in file() all mean the same files. Tests that extract start the
// program in a second folder instead and then pass the library by its full path.
class KylibTest : public testing::Test
{
protected:
    kytest::RunResult run(const std::vector<std::string> &args, const std::string &folder = std::string())
    {
        return kytest::runProgram(kytest::binPath("kylib"), args, folder.empty() ? cDir.path() : folder);
    }
    std::string file(const std::string &name) const { return cDir.file(name); }
    // Makes the folders in the name first, so "obj/a.o" works in an empty directory, and hands the
    // bytes back for later comparison.
    std::string put(const std::string &name, const std::string &bytes)
    {
        std::filesystem::create_directories(std::filesystem::path(file(name)).parent_path());
        writeFile(file(name), bytes);
        return bytes;
    }
    // Everything in the folder, so a test sees stray or temporary files.
    std::set<std::string> entries(const std::string &folder = std::string()) const
    {
        // Holds relative paths at any depth, folders included, but says nothing of contents; a
        // test that cares whether a file changed must read it as well.
        std::set<std::string> names;
        for (const auto &entry : std::filesystem::recursive_directory_iterator(folder.empty() ? cDir.path() : folder))
            names.insert(std::filesystem::relative(entry.path(), folder.empty() ? cDir.path() : folder).string());
        return names;
    }

    kytest::TempDir cDir;
};

// One run of the program: its arguments, the exit status, and the whole of standard output.
struct TextCase
{
    std::vector<std::string> args;
    int status;
    std::string out;
};

TEST_F(KylibTest, CommandLineTexts)
{
    const std::string noLibrary = banner() + "Error - library filename is required\n" + summary(1);
    const std::string badMember = banner() + "Error - invalid object filename\n" + summary(1);
    // A valid object, so that the cases naming it fail for the reason under test and not because
    // the file is missing.
    put("a.o", objectImage({"_a"}, 0));
    // Options are taken with a slash or a dash and in either case, but not joined, as "/cq" shows.
    // An empty name, ".lib" with nothing before the extension and "x.a" with another extension all
    // count as no library given.
    const std::vector<TextCase> cases = {
        {{}, 1, banner() + help},
        {{"/h"}, 1, banner() + help},
        {{"/?"}, 1, banner() + help},
        // Not a help option, but an unknown one shows the help all the same.
        {{"-?"}, 1, banner() + help},
        {{"/cq", "x.lib"}, 1, banner() + help},
        // A file name before the command.
        {{"a.o", "/c", "x.lib"}, 1, banner() + help},
        {{"x.lib"}, 1, banner() + help},
        // Quiet alone: no command, nothing printed.
        {{"/q"}, 1, ""},
        {{"-Q", "/Q"}, 1, ""},
        // Asked for, the help shows in quiet mode too.
        {{"/q", "-H"}, 1, help},
        {{"/c"}, 1, noLibrary},
        {{"/C", ""}, 1, noLibrary},
        {{"-T", ".lib"}, 1, noLibrary},
        {{"/x", "x.a"}, 1, noLibrary},
        {{"/q", "/c"}, 1, ""},
        {{"/c", "x.lib", "a.obj"}, 1, badMember},
        {{"/c", "x.lib", "a.o", ""}, 1, badMember},
        {{"/r", "x.lib", "dir/.o"}, 1, badMember},
        // The pre-scan sees the late "/q", the parser takes it for a member.
        {{"/c", "x.lib", "a.o", "/q"}, 1, ""},
    };
    for (const TextCase &c : cases) {
        std::string joined;
        // Brackets keep an empty argument visible in a failure: "/C" with an empty name is shown
        // as [/C][].
        for (const std::string &a : c.args)
            joined += "[" + a + "]";
        SCOPED_TRACE(joined);
        kytest::RunResult r = run(c.args);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.out, c.out);
        // Error messages belong to standard output, so this stream stays empty even when a run
        // fails.
        EXPECT_EQ(r.err, "");
        // Several cases name x.lib along with a good object; a refused command line must still not
        // create it.
        EXPECT_FALSE(kytest::fileExists(file("x.lib")));
    }
}

TEST_F(KylibTest, CreateListAndReadBack)
{
    const std::string a = put("obj/a.o", objectImage({"_a"}, 0));
    const std::string b = put("b.o", objectImage({"_b", "_b2"}, 1000000000));
    // With its quotes this name is 29 characters, more than the 25 of the list column.
    const std::string c = put("a_rather_long_member_name.o", objectImage({"_c"}, 0));
    // The headers and listings expected below contain 102 and 120 as fixed numbers, so a change in
    // the builder should stop the test here.
    ASSERT_EQ(a.size(), 102u);
    ASSERT_EQ(b.size(), 120u);

    kytest::RunResult r = run({"/c", "lib.lib", "obj/a.o", "b.o", "a_rather_long_member_name.o"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, banner() + summary(0));

    // Members are stored under their base names, each image as it was read.
    const std::string expected = std::string("!<arch>\n") + memberHeader("a.o", 0, 102) + a +
                                 memberHeader("b.o", 1000000000, 120) + b +
                                 memberHeader("a_rather_long_member_name.o", 0, 102) + c;
    EXPECT_EQ(readFile(file("lib.lib")), expected);

    r = run({"-t", "lib.lib"});
    EXPECT_EQ(r.status, 0);
    // Written out in full instead of through listLine, so the column layout is checked
    // independently of the helper that later tests rely on.
    EXPECT_EQ(r.out, banner() +
                         "Member: 'a.o'                      Size: 102    Date: Thu Jan 01 00:00:00 1970 \n"
                         "Member: 'b.o'                      Size: 120    Date: Sun Sep 09 01:46:40 2001 \n"
                         "Member: 'a_rather_long_member_name.o'  Size: 102    Date: Thu Jan 01 00:00:00 1970 \n" +
                         summary(0));

    // Quiet suppresses the listing itself, not just the banner and the summary.
    r = run({"/q", "/t", "lib.lib"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "");

    // The library reader takes what kylib wrote.
    std::unique_ptr<Archive> archive = Archive::read(file("lib.lib"));
    // The archive is dereferenced next, so a failed read has to end the test.
    ASSERT_NE(archive, nullptr);
    std::vector<std::string> names;
    for (const auto &member : archive->cCoffs)
        names.push_back(member->cName);
    EXPECT_EQ(names, (std::vector<std::string>{"a.o", "b.o", "a_rather_long_member_name.o"}));
    EXPECT_TRUE(archive->hasExtDefinition("_a"));
    EXPECT_TRUE(archive->hasExtDefinition("_b2"));
    EXPECT_TRUE(archive->hasExtDefinition("_c"));
}

TEST_F(KylibTest, EmptyLibrary)
{
    kytest::RunResult r = run({"/c", "empty.lib"});
    EXPECT_EQ(r.status, 0);
    // A library without members is just its signature, and both listing and extracting accept it
    // as a success with nothing to do.
    EXPECT_EQ(readFile(file("empty.lib")), "!<arch>\n");

    r = run({"/t", "empty.lib"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, banner() + summary(0));

    r = run({"/x", "empty.lib"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, banner() + summary(0));
}

TEST_F(KylibTest, FailedCommandsLeaveTheLibraryAsItWas)
{
    put("a.o", objectImage({"_a"}, 0));
    // Defines the same symbol as a.o under another file name, so adding it clashes by symbol and
    // not by member name.
    put("a2.o", objectImage({"_a"}, 0, 0x55));
    put("b.o", objectImage({"_b"}, 0));
    put("junk.o", "not an object file");
    ASSERT_EQ(run({"/c", "lib.lib", "a.o", "b.o"}).status, 0);
    const std::string before = readFile(file("lib.lib"));
    // Taken after the library is made, so it is part of the set every failing run must leave
    // unchanged.
    const std::set<std::string> files = entries();

    // All cases share one library, which works because none may alter it. In the delete case a.o
    // is a real member, yet it stays, since two other names are unknown; both are reported and the
    // count is 2.
    const std::vector<TextCase> cases = {
        {{"/c", "lib.lib", "a.o", "missing.o"}, 1,
         banner() + "Error - Could not open Coff file 'missing.o' for reading.\n" + summary(1)},
        {{"/c", "lib.lib", "a.o", "a2.o"}, 1,
         banner() + "Error - Symbol '_a' has multiple external definitions.\n" + summary(1)},
        {{"/r", "lib.lib", "missing.o"}, 1,
         banner() + "Error - Could not open Coff file 'missing.o' for reading.\n" + summary(1)},
        {{"/r", "lib.lib", "a2.o"}, 1,
         banner() + "Error - Symbol '_a' has multiple external definitions.\n" + summary(1)},
        {{"/d", "lib.lib", "a.o", "zz.o", "obj/yy.o"}, 1,
         banner() + "Error - 'zz.o' is not a member of library 'lib.lib'.\n" +
             "Error - 'obj/yy.o' is not a member of library 'lib.lib'.\n" + summary(2)},
        // The list of a bad object's messages belongs to the reader; the
        // status and the untouched library are what count here.
        {{"/q", "/c", "lib.lib", "junk.o"}, 1, ""},
        {{"/q", "/r", "lib.lib", "junk.o"}, 1, ""},
    };
    for (const TextCase &c : cases) {
        SCOPED_TRACE(c.args[1] + " " + c.args.back());
        kytest::RunResult r = run(c.args);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(readFile(file("lib.lib")), before);
        EXPECT_EQ(entries(), files) << "no temporary or extracted file is left behind";
    }

    // Replacing needs a library that exists; unlike /c, it does not start a new one.
    kytest::RunResult r = run({"/r", "none.lib", "a.o"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, banner() + "Error - Could not open library file 'none.lib' for reading.\n" + summary(1));
    EXPECT_FALSE(kytest::fileExists(file("none.lib")));
}

TEST_F(KylibTest, DeleteByBaseName)
{
    put("a.o", objectImage({"_a"}, 0));
    const std::string b = put("b.o", objectImage({"_b"}, 0));
    const std::string c = put("c.o", objectImage({"_c"}, 0));
    ASSERT_EQ(run({"/c", "lib.lib", "a.o", "b.o", "c.o"}).status, 0);

    // Only the last part of the name counts: the folder "elsewhere" does not exist, and a.o is
    // still found and deleted.
    kytest::RunResult r = run({"/d", "lib.lib", "elsewhere/a.o"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, banner() + summary(0));
    EXPECT_EQ(readFile(file("lib.lib")),
              std::string("!<arch>\n") + memberHeader("b.o", 0, 102) + b + memberHeader("c.o", 0, 102) + c);

    // Without names the library is written back as it was.
    r = run({"/d", "lib.lib"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(readFile(file("lib.lib")),
              std::string("!<arch>\n") + memberHeader("b.o", 0, 102) + b + memberHeader("c.o", 0, 102) + c);

    // The names come in the reverse of the stored order, which makes no difference. Deleting the
    // last member leaves a valid empty library, not a missing file.
    r = run({"/d", "lib.lib", "c.o", "b.o"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(readFile(file("lib.lib")), "!<arch>\n");
}

TEST_F(KylibTest, MembersOfTheSameName)
{
    const std::string first = put("a.o", objectImage({"_a"}, 0));
    // Another symbol avoids the clash that would refuse the library, and another stamp and code
    // byte tell the two members apart, in the listing and by content.
    const std::string second = put("obj/a.o", objectImage({"_a2"}, 1000000000, 0x77));
    ASSERT_EQ(run({"/c", "lib.lib", "a.o", "obj/a.o"}).status, 0);
    // Kept so that the second deletion below can start again from both members.
    const std::string both = readFile(file("lib.lib"));

    // Extracting all writes the file twice; the later member wins.
    kytest::TempDir out;
    // The program runs in the other folder, so the library needs its full path.
    kytest::RunResult r = run({"/x", file("lib.lib")}, out.path());
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, banner() + "Extracting member 'a.o'.\nExtracting member 'a.o'.\n" + summary(0));
    EXPECT_EQ(readFile(out.file("a.o")), second);
    EXPECT_EQ(entries(out.path()), (std::set<std::string>{"a.o"}));

    // A named member is the first of that name.
    kytest::TempDir named;
    r = run({"/q", "/x", file("lib.lib"), "a.o"}, named.path());
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(readFile(named.file("a.o")), first);

    // One name deletes the first such member; naming it twice deletes both.
    r = run({"/d", "lib.lib", "a.o"});
    EXPECT_EQ(r.status, 0);
    // The later stamp in the remaining line proves that the first member was the one removed.
    EXPECT_EQ(run({"/t", "lib.lib"}).out, banner() + listLine("a.o", 102, billennium) + summary(0));
    writeFile(file("lib.lib"), both);
    r = run({"/d", "lib.lib", "a.o", "a.o"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(readFile(file("lib.lib")), "!<arch>\n");
}

TEST_F(KylibTest, ReplaceKeepsThePlaceAndAppendsNewMembers)
{
    put("a.o", objectImage({"_a"}, 0));
    put("b.o", objectImage({"_b"}, 0));
    // Defines _a again, which is no clash, because the member it replaces goes away with its own
    // _a.
    const std::string newA = put("new/a.o", objectImage({"_a", "_a2"}, 1000000000));
    const std::string absoluteA = file("new/a.o");
    put("c.o", objectImage({"_c"}, 0));
    ASSERT_EQ(run({"/c", "lib.lib", "a.o", "b.o"}).status, 0);

    kytest::RunResult r = run({"/R", "lib.lib", "c.o", absoluteA});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, banner() + summary(0));
    // The arguments named c.o first, but a.o keeps its first place with its new size of 120 and
    // new date, b.o is untouched, and c.o, not yet a member, goes to the end.
    EXPECT_EQ(run({"/t", "lib.lib"}).out, banner() + listLine("a.o", 120, billennium) + listLine("b.o", 102, epoch) +
                                              listLine("c.o", 102, epoch) + summary(0));

    kytest::TempDir out;
    // The member is looked up by its base name and written straight into the current folder;
    // "some/where" is neither needed nor created.
    r = run({"/x", file("lib.lib"), "some/where/a.o"}, out.path());
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, banner() + "Extracting member 'a.o'.\n" + summary(0));
    EXPECT_EQ(readFile(out.file("a.o")), newA);
    EXPECT_EQ(entries(out.path()), (std::set<std::string>{"a.o"}));
}

TEST_F(KylibTest, ExtractWritesByteIdenticalObjects)
{
    const std::string a = put("src/a.o", objectImage({"_a"}, 0));
    const std::string b = put("src/b.o", objectImage({"_b", "_b2"}, 1000000000));
    ASSERT_EQ(run({"/c", "lib.lib", "src/a.o", "src/b.o"}).status, 0);

    kytest::TempDir out;
    kytest::RunResult r = run({"-X", file("lib.lib")}, out.path());
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, banner() + "Extracting member 'a.o'.\nExtracting member 'b.o'.\n" + summary(0));
    EXPECT_EQ(readFile(out.file("a.o")), a);
    EXPECT_EQ(readFile(out.file("b.o")), b);
    EXPECT_EQ(entries(out.path()), (std::set<std::string>{"a.o", "b.o"}));

    // A missing name is found before anything is written.
    kytest::TempDir none;
    // b.o is a member and comes first, yet it is not written either, as the check of all names
    // precedes the first extraction.
    r = run({"/x", file("lib.lib"), "b.o", "zz.o"}, none.path());
    EXPECT_EQ(r.status, 1);
    // The message repeats the library name as it was given, here the full path.
    EXPECT_EQ(r.out, banner() + "Error - 'zz.o' is not a member of library '" + file("lib.lib") + "'.\n" + summary(1));
    EXPECT_TRUE(entries(none.path()).empty());

    // An extracted file replaces an older one of that name.
    writeFile(out.file("b.o"), "old");
    r = run({"/q", "/x", file("lib.lib"), "b.o"}, out.path());
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(readFile(out.file("b.o")), b);
}

TEST_F(KylibTest, FailedWritesLeaveNothingBehind)
{
    const std::string a = put("a.o", objectImage({"_a"}, 0));
    put("b.o", objectImage({"_b"}, 0));
    ASSERT_EQ(run({"/c", "lib.lib", "a.o", "b.o"}).status, 0);

    // A folder where the library should go.
    std::filesystem::create_directory(file("dir.lib"));
    // Read after dir.lib is made, so the folder itself belongs to the expected set.
    std::set<std::string> files = entries();
    kytest::RunResult r = run({"/c", "dir.lib", "a.o"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, banner() + "Error - Could not open library file 'dir.lib' for writing.\n" + summary(1));
    EXPECT_EQ(entries(), files);

    // A folder where the first extracted member should go: the command ends
    // there, and the second member is not written.
    kytest::TempDir out;
    std::filesystem::create_directory(out.file("a.o"));
    r = run({"/x", file("lib.lib")}, out.path());
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out,
              banner() + "Extracting member 'a.o'.\nError - Could not open Coff file 'a.o' for writing.\n" + summary(1));
    // The one entry is the folder made above; b.o is absent because the run stopped at a.o.
    EXPECT_EQ(entries(out.path()), (std::set<std::string>{"a.o"}));

    // An object in the older layout would not read back from a library.
    kytest::CoffBuilder older;
    older.section(".code", STYP_TEXT, {1, 2, 3, 4});
    older.symbol("_old", 0, 1, 0, C_EXT);
    put("old.o", older.olderImage());
    const std::string before = readFile(file("lib.lib"));
    files = entries();
    // Tries both commands that take in objects: the first must not leave a new.lib, the second
    // must not touch the existing library.
    for (const std::vector<std::string> &args :
         {std::vector<std::string>{"/c", "new.lib", "old.o"}, std::vector<std::string>{"/r", "lib.lib", "old.o"}}) {
        r = run(args);
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.out.find("older object layout"), std::string::npos) << r.out;
        EXPECT_EQ(entries(), files);
        EXPECT_EQ(readFile(file("lib.lib")), before);
    }
}

// Libraries written elsewhere may carry a folder part in a member name.
TEST_F(KylibTest, ForeignMemberNamesStayInTheFolder)
{
    const std::string x = objectImage({"_x"}, 0);
    // Built by hand, since kylib stores base names only. The literal holds a single backslash,
    // which is an ordinary file name character on POSIX systems, so the program itself has to
    // treat it as a separator to get x.o.
    put("sub.lib", std::string("!<arch>\n") + memberHeader("sub\\x.o", 0, 102) + x);
    kytest::TempDir out;
    kytest::RunResult r = run({"/x", file("sub.lib")}, out.path());
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, banner() + "Extracting member 'x.o'.\n" + summary(0));
    EXPECT_EQ(readFile(out.file("x.o")), x);
    EXPECT_EQ(entries(out.path()), (std::set<std::string>{"x.o"}));

    // None of these leaves a name a file could be created under: two mean folders and the last is
    // empty.
    for (const char *name : {"..", ".", ""}) {
        SCOPED_TRACE(name);
        put("bad.lib", std::string("!<arch>\n") + memberHeader(name, 0, 102) + x);
        kytest::TempDir none;
        r = run({"/x", file("bad.lib")}, none.path());
        EXPECT_EQ(r.status, 1);
        // rfind with position 0 matches only at the very start, so this asks for the banner
        // followed by an error without fixing the wording.
        EXPECT_EQ(r.out.rfind(banner() + "Error - ", 0), 0u) << r.out;
        EXPECT_TRUE(entries(none.path()).empty());
    }
}

TEST_F(KylibTest, ListCountsDuplicateDefinitionsButSucceeds)
{
    const std::string a = objectImage({"_main"}, 0);
    const std::string b = objectImage({"_main"}, 1000000000, 0x66);
    // Put together by hand because /c refuses two definitions of one symbol.
    put("dup.lib", std::string("!<arch>\n") + memberHeader("a.o", 0, 102) + a +
                       memberHeader("b.o", 1000000000, 102) + b);
    kytest::RunResult r = run({"/t", "dup.lib"});
    EXPECT_EQ(r.status, 0);
    // The clash is reported before the members and counted in the summary, but both members are
    // still listed and the status stays 0, unlike in /c and /r.
    EXPECT_EQ(r.out, banner() + "Error - Symbol '_main' has multiple external definitions.\n" +
                         listLine("a.o", 102, epoch) + listLine("b.o", 102, billennium) + summary(1));
}

} // namespace
