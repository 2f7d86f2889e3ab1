#include "kylink.h"
#include "ParserHarness.h"
#include "support/RunProgram.h"

#include <gtest/gtest.h>

using kytest::Outcome;

namespace {

// How the stand-in for the linker core ends its run in the next test.
struct RunScript
{
    bool result = true;
    std::string error;       // the text it hands back
    std::string reported;    // an error it reports itself
    bool warn = false;       // a warning it reports itself
};
RunScript gRun;

// The linker core as the program's run sees it: it records the request
// like the parser tests' client and ends as gRun says.
struct ScriptedCore : kytest::Recorder
{
    bool run(std::string &error)
    {
        std::cout << "run\n";
        if (gRun.warn)
            Error::report(Error::warning, "test", "a warning", false);
        if (!gRun.reported.empty())
            Error::report(Error::error, "test", gRun.reported, false);
        error = gRun.error;
        return gRun.result;
    }
    void print(std::ostream &out) { out << "print\n"; }
};

class KylinkMainTest : public testing::Test
{
protected:
    void SetUp() override { kytest::writeFile(cDir.file("s.lkr"), "FILES a.o\n"); }

    Outcome run(const std::vector<std::string> &args, const RunScript &script = RunScript())
    {
        gRun = script;
        return kytest::runForked(
            [&] {
                kytest::Argv argv(args);
                kylinkMain<ScriptedCore>(argv.argc(), argv.argv());
            },
            cDir.path());
    }

    kytest::TempDir cDir;
};

const std::string banner = std::string(Version::linker()) + "\n" + Version::notice() + "\n";

} // namespace

TEST_F(KylinkMainTest, BannerParseRunAndSummary)
{
    EXPECT_EQ(run({"s.lkr"}), (Outcome{0, banner + "AddObjectFile a.o\nrun\nErrors    : 0\n\n"}));
    // A link that fails hands back its message, printed before the summary.
    EXPECT_EQ(run({"s.lkr"}, {false, "no memory for section '.x'", "", false}),
              (Outcome{1, banner + "AddObjectFile a.o\nrun\nError - no memory for section '.x'\nErrors    : 1\n\n"}));
    // A phase that reported for itself leaves the text empty.
    EXPECT_EQ(run({"s.lkr"}, {false, "", "Could not open Coff file 'a.o' for reading.", false}),
              (Outcome{1, banner + "AddObjectFile a.o\nrun\nError - Could not open Coff file 'a.o' for reading.\n"
                                   "Errors    : 1\n\n"}));
    // Warnings do not fail a link; verbose mode shows and counts them.
    EXPECT_EQ(run({"s.lkr"}, {true, "", "", true}), (Outcome{0, banner + "AddObjectFile a.o\nrun\nErrors    : 0\n\n"}));
    EXPECT_EQ(run({"/v", "s.lkr"}, {true, "", "", true}),
              (Outcome{0, banner + "AddObjectFile a.o\nrun\nWarning - a warning\nErrors    : 0\nWarnings  : 1\n\n"}));
}

TEST_F(KylinkMainTest, QuietModeAndItsPreScan)
{
    // Only the exact switch silences the banner; "-qx" turns quiet on later.
    EXPECT_EQ(run({"s.lkr", "-q"}, {false, "failed", "", false}), (Outcome{1, "AddObjectFile a.o\nrun\n"}));
    EXPECT_EQ(run({"/Q", "s.lkr"}), (Outcome{0, "AddObjectFile a.o\nrun\n"}));
    EXPECT_EQ(run({"-qx", "s.lkr"}, {false, "failed", "", false}), (Outcome{1, banner + "AddObjectFile a.o\nrun\n"}));
    EXPECT_EQ(run({"-q", "x.obj"}), (Outcome{1, ""}));
}

TEST_F(KylinkMainTest, HelpAndUsageErrorsEndBeforeTheRun)
{
    const Outcome help = run({});
    EXPECT_EQ(help.status, 1);
    EXPECT_EQ(help.out.find(banner + "Syntax:   kylink "), 0u);
    EXPECT_EQ(help.out.find("Errors"), std::string::npos);
    EXPECT_EQ(help.out.find("run"), std::string::npos);
    // In quiet mode the help still shows, without the banner.
    EXPECT_EQ(run({"-q", "/?"}).out.find("Syntax:   kylink "), 0u);

    EXPECT_EQ(run({"a.o"}), (Outcome{1, banner + "AddObjectFile a.o\nError - linker command file required.\n"
                                                 "Errors    : 1\n\n"}));
}
