// kyasmwin's list, error and cross-reference files compared whole with
// golden copies. The program in fixtures/golden (a main file and an include
// file) fills three list pages of 24 lines and shows on them: the title of
// pass 1 on page 1, include lines, a tab expanded, EQU and SET values, a
// macro definition and its expansion, a data line whose code column goes on
// to a second line, a line wrapped at 132 columns, reports listed above
// their lines, then the symbol table, the memory usage map and the totals.
// Its cross-reference file has a reference list wrapped to a second line,
// symbols of both files, and a second page.

#include "support/RunProgram.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

// 2026-03-05 07:08:09 UTC: the run's date and time in every page header.
const char *const kRunTime = "1772694489";

std::string golden(const std::string &name)
{
    return kytest::readFile(std::string(KY_TEST_FIXTURE_DIR) + "/golden/" + name);
}

// Every occurrence of what by with.
std::string replaced(std::string text, const std::string &what, const std::string &with)
{
    for (std::string::size_type at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
        text.replace(at, what.size(), with);
    return text;
}

class KyasmwinGolden : public ::testing::Test
{
protected:
    void SetUp() override { setenv("SOURCE_DATE_EPOCH", kRunTime, 1); }
    void TearDown() override { unsetenv("SOURCE_DATE_EPOCH"); }
};

TEST_F(KyasmwinGolden, ListErrorAndCrossReferenceFilesMatchTheirGoldenCopies)
{
    kytest::TempDir dir;
    kytest::writeFile(dir.file("golden.asm"), golden("golden.asm"));
    kytest::writeFile(dir.file("golden.inc"), golden("golden.inc"));
    kytest::RunResult run = kytest::runKyasmwin({"/x", "golden.asm"}, dir.path());

    // One error: no hex file, the other outputs stay.
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "Errors Found.\nErrors: 1\nWarnings: 1 reported, 0 suppressed\n"
                       "Messages: 2 reported, 0 suppressed\nLines Assembled: 43\n");
    EXPECT_FALSE(kytest::fileExists(dir.file("golden.HEX")));
    EXPECT_TRUE(kytest::fileExists(dir.file("golden.COD")));

    EXPECT_EQ(kytest::readFile(dir.file("golden.LST")), golden("golden.LST"));
    EXPECT_EQ(kytest::readFile(dir.file("golden.XRF")), golden("golden.XRF"));
    // The error file names each file by the path the run opened it under.
    std::string folder = std::filesystem::canonical(dir.path()).string();
    EXPECT_EQ(replaced(kytest::readFile(dir.file("golden.ERR")), folder, "@DIR@"), golden("golden.ERR"));
}

} // namespace
