/*
 * Checks error reporting, debug switches and version texts. Reports that end the process cannot
 * run inside the test program, so those scenarios run in a separate probe program whose exit
 * status and output are compared. The remaining tests call the static functions directly. Error
 * counts, the quiet setting and the debug switches outlive a single test there, so the tests
 * compare differences or restore the state.
 */
#include "UtDebug.h"
#include "UtError.h"
#include "Version.h"
#include "support/RunProgram.h"

#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <vector>

namespace {

// One probe run: the scenario passed as its argument, the exit status expected and the complete
// standard output.
struct ErrorCase
{
    const char *scenario;
    int status;
    const char *out;
};

// Names the scenario in test listings instead of dumping the record's bytes.
void PrintTo(const ErrorCase &c, std::ostream *os)
{
    *os << c.scenario;
}

class ErrorTerminate : public testing::TestWithParam<ErrorCase>
{
};

TEST_P(ErrorTerminate, PrintsSummaryAndExits)
{
    const ErrorCase &c = GetParam();
    kytest::RunResult r = kytest::runProgram(kytest::binPath("error_probe"), {c.scenario});
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.out, c.out);
    // Reports and the summary belong on standard output, so anything on the error stream fails the
    // case.
    EXPECT_EQ(r.err, "");
}

// Every way out of a program removes the outputs it was still writing: a
// fatal report and the signals that end a run from outside.
TEST(ErrorTerminate, NoTemporaryOutputOutlivesTheProcess)
{
    // The empty second argument of the signal cases holds the place of the directory, which is
    // known only inside the loop. A status of -1 is expected where a signal ends the probe.
    const struct
    {
        std::vector<std::string> args;
        int status;
    } cases[] = {
        {{"fatal-during-write"}, 1},
        {{"signal-during-write", "", std::to_string(SIGINT)}, -1},
        {{"signal-during-write", "", std::to_string(SIGTERM)}, -1},
        {{"signal-during-write", "", std::to_string(SIGHUP)}, -1},
    };
    for (const auto &c : cases) {
        kytest::TempDir dir;
        std::vector<std::string> args = c.args;
        // The probe reads the directory as its second argument and the signal number as its third,
        // so the directory must go between scenario and number.
        if (args.size() > 1)
            args[1] = dir.path();
        else
            args.push_back(dir.path());
        kytest::RunResult r = kytest::runProgram(kytest::binPath("error_probe"), args);
        EXPECT_EQ(r.status, c.status) << args[0] << " " << (args.size() > 2 ? args[2] : "");
        // With -A the listing includes names starting with a dot but not the entries "." and "..",
        // so an empty result means nothing at all was left.
        kytest::RunResult listing = kytest::runProgram("/bin/ls", {"-A", dir.path()});
        EXPECT_EQ(listing.out, "") << args[0] << " " << (args.size() > 2 ? args[2] : "");
    }
}

// The fatal flag ends the run, not the severity: "fatal-warning" exits with 1 although it counts 0
// errors. The line with the warning count appears only in verbose runs.
INSTANTIATE_TEST_SUITE_P(
    Scenarios, ErrorTerminate,
    testing::Values(
        ErrorCase{"plain", 0, "Errors    : 0\n\n"},
        // A warning is counted but not shown unless verbose; the stream form
        // takes the text up to an embedded NUL.
        ErrorCase{"mixed", 0, "Error - first\nError - second 2\nErrors    : 2\n\n"},
        ErrorCase{"verbose", 1, "Warning - a warning\nError - an error\nErrors    : 1\nWarnings  : 1\n\n"},
        // The count includes the report that stopped the run.
        ErrorCase{"fatal", 1, "Error - stop here\nErrors    : 1\n\n"},
        ErrorCase{"fatal-quiet", 1, ""},
        ErrorCase{"fatal-warning", 1, "Errors    : 0\n\n"},
        ErrorCase{"fatal-warning-verbose", 1, "Warning - only a warning\nErrors    : 0\nWarnings  : 1\n\n"}),
    [](const testing::TestParamInfo<ErrorCase> &info) {
        // GoogleTest accepts only letters, digits and underscores in parameter names, so
        // "fatal-quiet" becomes "fatal_quiet".
        std::string name = info.param.scenario;
        for (char &c : name)
            if (c == '-')
                c = '_';
        return name;
    });

TEST(Error, CountsWithoutPrintingWhenQuiet)
{
    Error::quiet(true);
    testing::internal::CaptureStdout();
    // The counters belong to the whole process and may already be above zero, so the checks below
    // compare against these starting values.
    int errors = Error::errors();
    int warnings = Error::warnings();
    Error::report(Error::error, "x", "e", false);
    Error::report(Error::warning, "x", "w", false);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(Error::errors(), errors + 1);
    EXPECT_EQ(Error::warnings(), warnings + 1);
    EXPECT_TRUE(Error::isQuiet());
    // Left on, the quiet setting would silence reports in tests that run later in the same
    // process.
    Error::quiet(false);
}

TEST(Debug, SwitchRegistry)
{
    // Entries left by earlier code would change the lookups below, so the test starts from an
    // empty registry.
    Debug::cleanup();
    EXPECT_FALSE(static_cast<bool>(Debug("Coff::preWrite")));
    // The temporary object ends with this statement, but the level 3 stays stored under its name,
    // as the next lookup shows.
    Debug("Coff::write", 3);
    EXPECT_TRUE(static_cast<bool>(Debug("Coff::write")));
    EXPECT_TRUE(static_cast<bool>(Debug("Coff::write", 3)));
    Debug("Coff::write");
    EXPECT_TRUE(static_cast<bool>(Debug("Coff::write"))) << "a name-only handle keeps the level";
    // A negative level also counts as switched on.
    EXPECT_TRUE(static_cast<bool>(Debug("neg", -1)));
    EXPECT_FALSE(static_cast<bool>(Debug("coff::write"))) << "names are case sensitive";
    Debug::cleanup();
    EXPECT_FALSE(static_cast<bool>(Debug("Coff::write")));
    EXPECT_FALSE(static_cast<bool>(Debug("neg")));
}

TEST(Version, BannerTexts)
{
    EXPECT_STREQ(Version::linker(), "KYLINK 3.92, Linker");
    EXPECT_STREQ(Version::librarian(), "KYLIB 3.92, Librarian");
    EXPECT_STREQ(Version::coff2cod_short(), "KY2COD 3.92");
    EXPECT_STREQ(Version::coff2cod(), "KY2COD 3.92, COFF to COD File Converter");
    EXPECT_STREQ(Version::coff2hex(), "KY2HEX 3.92, COFF to HEX File Converter");
    EXPECT_STREQ(Version::coffdump(), "KYCOFF 3.92, COFF Dump Utility");
    EXPECT_STREQ(Version::coddump(), "KYCOD 3.92, COD Dump Utility");
    EXPECT_STREQ(Version::disasm(), "KYDIS 3.92, COFF Disassembler");
    std::string notice = Version::notice();
    EXPECT_FALSE(notice.empty());
    // The notice has to fit on one line, without even a trailing newline.
    EXPECT_EQ(notice.find('\n'), std::string::npos);
}

} // namespace
