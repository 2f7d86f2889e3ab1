/*
 * Runs command lines through ArParser::parse and checks what comes out: a command handed to a
 * client, a quiet return, or the end of the program with a message. A recording client keeps the
 * arguments of its last call for comparison, and can be told to refuse. Cases that end the program
 * run as death tests in a child process. The quiet setting is shared by the whole process and
 * outlives a parse, so it is reset around each test and before each table row.
 */
#include "ArParser.h"
#include "UtError.h"

#include <gtest/gtest.h>

#include <unistd.h>
#include <vector>

namespace {

// The refusal text decides the answer: empty accepts the command, anything else rejects it and is
// passed back as the reason.
struct Recorder : ArParserClient
{
    bool AddCommand(Command cmd, std::string archive, std::list<std::string> members, std::string &error) override
    {
        ++cCalls;
        cCmd = cmd;
        cArchive = archive;
        cMembers = members;
        error = cRefusal;
        return cRefusal.empty();
    }
    int cCalls = 0;
    // This start value is also a valid command, so only cCalls proves that a command arrived.
    Command cCmd = create;
    std::string cArchive;
    std::list<std::string> cMembers;
    std::string cRefusal;
};

// The pointers refer to the strings in args, which must therefore outlive the result. The closing
// null follows the argv convention and is not counted, so callers pass args.size() + 1 for the
// program name and the arguments.
std::vector<const char *> argvOf(const std::vector<std::string> &args)
{
    std::vector<const char *> argv{"kylib"};
    for (const std::string &a : args)
        argv.push_back(a.c_str());
    argv.push_back(nullptr);
    return argv;
}

// A receiver that refuses without giving a reason.
struct Refuser : ArParserClient
{
    bool AddCommand(Command, std::string, std::list<std::string>, std::string &) override { return false; }
};

void parseWithRefusal(const std::vector<std::string> &args)
{
    Refuser refuser;
    std::vector<const char *> argv = argvOf(args);
    ArParser().parse(static_cast<int>(args.size() + 1), argv.data(), refuser);
}

class ArParserTest : public testing::Test
{
protected:
    void SetUp() override { Error::quiet(false); }
    void TearDown() override { Error::quiet(false); }

    void parse(const std::vector<std::string> &args, Recorder &client)
    {
        std::vector<const char *> argv = argvOf(args);
        ArParser().parse(static_cast<int>(args.size() + 1), argv.data(), client);
    }
};

struct ParseCase
{
    std::vector<std::string> args;
    ArParserClient::Command cmd;
    std::string archive;
    std::list<std::string> members;
    bool quiet;
};

TEST_F(ArParserTest, HandsOneCommandToTheClient)
{
    // Names must arrive unchanged, with their letter case, backslashes and duplicates. The folder
    // that does not exist shows that a library name is judged by its form alone.
    const std::vector<ParseCase> cases = {
        {{"/c", "x.lib", "a.o", "dir/B.O", "w\\c.o"}, ArParserClient::create, "x.lib", {"a.o", "dir/B.O", "w\\c.o"}, false},
        {{"-T", "LIB\\C.LIB"}, ArParserClient::list, "LIB\\C.LIB", {}, false},
        {{"/D", "a.lib", "a.o", "a.o"}, ArParserClient::remove, "a.lib", {"a.o", "a.o"}, false},
        {{"-r", "/no/such/dir/x.Lib", "n.o"}, ArParserClient::replace, "/no/such/dir/x.Lib", {"n.o"}, false},
        // Quiet switches may stand before the command, in any letter case.
        {{"/q", "-Q", "/X", "x.lib"}, ArParserClient::extract, "x.lib", {}, true},
    };
    for (const ParseCase &c : cases) {
        SCOPED_TRACE(c.args[0] + " " + c.args[1]);
        Error::quiet(false);
        Recorder client;
        parse(c.args, client);
        EXPECT_EQ(client.cCalls, 1);
        EXPECT_EQ(client.cCmd, c.cmd);
        EXPECT_EQ(client.cArchive, c.archive);
        EXPECT_EQ(client.cMembers, c.members);
        EXPECT_EQ(Error::isQuiet(), c.quiet);
    }
}

TEST_F(ArParserTest, QuietWithoutCommandReturnsEmptyHanded)
{
    Recorder client;
    parse({"/q"}, client);
    // A quiet switch alone counts as neither a command nor an error: parse returns, whereas an
    // empty command line ends with the help.
    EXPECT_EQ(client.cCalls, 0);
    EXPECT_TRUE(Error::isQuiet());
}

// The help and the usage message both end the program with status 1; the
// child sends its standard output to standard error so the text can be
// matched.
struct ExitCase
{
    std::vector<std::string> args;
    const char *pattern;
};

TEST_F(ArParserTest, HelpAndUsageEndTheProgram)
{
    // In this style the child starts the test program afresh and runs this test again up to the
    // death statement, so the code before it must bear repeating.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const char *help = "Syntax:   kylib";
    // Position decides how an argument is read: after the library, /q is taken as a member and
    // fails as an object name. Joined switches such as /cq are not split, and a bare extension
    // such as .lib does not count as a name.
    const std::vector<ExitCase> cases = {
        {{}, help},
        {{"/h"}, help},
        {{"/?"}, help},
        {{"-?"}, help},
        {{"/cq", "x.lib"}, help},
        {{"x.lib", "/c"}, help},
        {{"/c"}, "Error - library filename is required"},
        {{"/c", ""}, "Error - library filename is required"},
        {{"/c", ".lib"}, "Error - library filename is required"},
        {{"/c", "x.a"}, "Error - library filename is required"},
        {{"/c", "x.lib", "a.o", "/q"}, "Error - invalid object filename"},
        {{"/c", "x.lib", ""}, "Error - invalid object filename"},
        {{"/c", "x.lib", "dir/.o"}, "Error - invalid object filename"},
    };
    for (const ExitCase &c : cases) {
        SCOPED_TRACE(c.pattern);
        EXPECT_EXIT(
            {
                dup2(2, 1);
                Recorder client;
                parse(c.args, client);
            },
            testing::ExitedWithCode(1), c.pattern);
    }
}

TEST_F(ArParserTest, RefusedCommandIsAUsageError)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The client's reason is printed as an error and counted, hence the total of 1.
    EXPECT_EXIT(
        {
            dup2(2, 1);
            Recorder client;
            client.cRefusal = "already have one";
            parse({"/t", "x.lib"}, client);
        },
        testing::ExitedWithCode(1), "Error - already have one\nErrors    : 1\n");
    // An empty refusal reason falls back to the usage line.
    EXPECT_EXIT(
        {
            dup2(2, 1);
            parseWithRefusal({"/t", "x.lib"});
        },
        testing::ExitedWithCode(1), "Error - Usage:  kylib \\[/q\\] /\\{ctdrx\\} LIBRARY \\[MEMBER\\.\\.\\.\\] \n");
}

TEST(ArParserNames, ObjectAndLibraryNameTests)
{
    struct NameCase
    {
        const char *name;
        bool object;
        bool archive;
    };
    // The extension matches in any letter case but must end the name and have something before it.
    const NameCase cases[] = {
        {"a.o", true, false},       {"x\\B.O", true, false},     {"dir/c.o", true, false},
        {".o", false, false},       {"a.obj", false, false},     {"a.o/", false, false},
        {"a.lib", false, true},     {"LIB\\C.LIB", false, true}, {"/abs/x.Lib", false, true},
        {".lib", false, false},     {"a.libx", false, false},    {"", false, false},
    };
    for (const NameCase &c : cases) {
        EXPECT_EQ(ArParser::isObjectFile(c.name), c.object) << c.name;
        EXPECT_EQ(ArParser::isArchiveFile(c.name), c.archive) << c.name;
    }
    EXPECT_TRUE(ArParser::isFile("dir/a"));
    // A path that ends in a slash has no file name.
    EXPECT_FALSE(ArParser::isFile("dir/"));
    EXPECT_TRUE(ArParser::isNum("0123"));
    EXPECT_FALSE(ArParser::isNum(""));
    EXPECT_FALSE(ArParser::isNum("12a"));
    // The whole argument must match, so a trailing space or a second q is refused.
    EXPECT_TRUE(ArParser::isQuietOption("/Q"));
    EXPECT_FALSE(ArParser::isQuietOption("/q "));
    EXPECT_FALSE(ArParser::isQuietOption("-qq"));
}

} // namespace
