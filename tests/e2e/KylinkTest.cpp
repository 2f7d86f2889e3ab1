// The linker program run on small object files and libraries: its console
// text byte for byte, its exit status and the files it leaves.
#include "ArFile.h"
#include "Coff.h"
#include "Version.h"
#include "support/CoffBuilder.h"
#include "support/PtyHarness.h"
#include "support/RunProgram.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

using kytest::readFile;
using kytest::writeFile;

// Two device codes that differ, so linking an object of each kind must end in the processor type
// error.
constexpr uint16_t MIDRO_A = 0x5A1B;  // 3D1013A
constexpr uint16_t MIDRO_B = 0x6F8E;  // 3D1015A

std::string banner()
{
    return std::string("KYLINK 3.92, Linker\n") + Version::notice() + "\n";
}

// An empty message drops the error line and leaves the banner followed directly by the count.
std::string failed(const std::string &message)
{
    return banner() + (message.empty() ? "" : "Error - " + message + "\n") + "Errors    : 1\n\n";
}

// Builds a module with one two-byte code section. Each name in defs is an external symbol of
// section 1, the section just added.
std::string object(uint16_t proc, const std::vector<std::string> &defs, const std::vector<std::string> &refs = {})
{
    kytest::CoffBuilder b;
    b.procType(proc);
    b.section(".code", STYP_TEXT, {0x00, 0x00});
    for (const std::string &name : defs)
        b.symbol(name, 0, 1, 0, C_EXT);
    // Section number 0 marks an external as undefined in COFF, so the linker has to find its
    // definition elsewhere.
    for (const std::string &name : refs)
        b.symbol(name, 0, 0, 0, C_EXT);
    return b.image();
}

// Googletest makes a new fixture for each test, so no test sees the files of another. The linker
// runs with cDir as its working folder, and put and exists resolve names there too, which lets the
// tests use bare names in arguments and expected messages.
class KylinkTest : public testing::Test
{
protected:
    kytest::RunResult run(const std::vector<std::string> &args)
    {
        return kytest::runProgram(kytest::binPath("kylink"), args, cDir.path());
    }
    void put(const std::string &name, const std::string &bytes)
    {
        // A name may hold a folder, as lib/a.o does, so its parent has to exist before the file is
        // written.
        std::filesystem::create_directories(std::filesystem::path(cDir.file(name)).parent_path());
        writeFile(cDir.file(name), bytes);
    }
    bool exists(const std::string &name) const { return kytest::fileExists(cDir.file(name)); }

    kytest::TempDir cDir;
};

// The label is more than trace text: the loop compares it with "the reader has reported" to pick
// the looser check, so both strings must change together.
struct FailureCase
{
    const char *what;
    std::vector<std::string> args;
    std::string out;
};

TEST_F(KylinkTest, InputFailures)
{
    put("a.o", object(MIDRO_A, {"_main"}, {"_f"}));
    put("b.o", object(MIDRO_B, {"_b"}));
    put("bad.o", "garbage that is no object");
    put("lib/a.o", object(MIDRO_A, {"_other"}));
    put("mem.lkr", "CODEPAGE NAME=page START=0x0 END=0x7FF\n");
    // Rows that pass app.lkr get a.o through its FILES line without naming it, which is why the
    // expected text says './a.o'.
    put("app.lkr", "FILES a.o\nINCLUDE mem.lkr\n");
    // Two rows also fix the order of checks. With mem.lkr and x.lib there is neither an object nor
    // that library, and the lack of objects is what gets reported. The undefined _f in a.o is
    // never mentioned, because each row stops before that.
    const std::vector<FailureCase> cases = {
        {"missing object", {"mem.lkr", "a.o", "gone.o"}, failed("could not find file 'gone.o'.")},
        {"a missing library is searched after the objects", {"app.lkr", "x.lib"}, failed("could not find file 'x.lib'.")},
        {"no object at all", {"mem.lkr", "x.lib"}, failed("no input object files specified.")},
        {"the reader has reported", {"mem.lkr", "a.o", "bad.o"}, failed("")},
        {"two devices", {"app.lkr", "b.o"}, failed("processor types do not agree across all input files.")},
        {"map over the output", {"app.lkr", "/o", "x.out", "/m", "x.out"},
         failed("output file 'x.out' and map file 'x.out' are the same file.")},
        {"output over an input", {"app.lkr", "/o", "a.o"}, failed("output file 'a.o' is also the input file './a.o'.")},
    };
    // The rows share one folder, so a file left by one run would still be there for the next.
    for (const FailureCase &c : cases) {
        SCOPED_TRACE(c.what);
        const kytest::RunResult result = run(c.args);
        EXPECT_EQ(result.status, 1);
        if (std::string(c.what) == "the reader has reported") {
            // The reader's own message stands alone.
            EXPECT_EQ(result.out.rfind(banner() + "Error - ", 0), 0u) << result.out;
            // The first "Error - " starts right at banner().size(), so searching from one
            // character later finds only a second one.
            EXPECT_EQ(result.out.find("Error - ", banner().size() + 1), std::string::npos) << result.out;
        } else {
            EXPECT_EQ(result.out, c.out);
        }
        EXPECT_EQ(result.err, "");
        // A failure before placement leaves no map and no output.
        EXPECT_FALSE(exists("a.out"));
        EXPECT_FALSE(exists("x.out"));
    }
}

// With /q both the banner and the error line vanish, and the exit status alone tells of the
// missing object.
TEST_F(KylinkTest, QuietFailureSaysNothing)
{
    put("mem.lkr", "CODEPAGE NAME=page START=0x0 END=0x7FF\n");
    const kytest::RunResult result = run({"/q", "mem.lkr", "gone.o"});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "");
}

// The map file ends its lines with CR LF, unlike the console text. The date changes with each run,
// so maskDates is applied to the file before the comparison.
std::string mapHead()
{
    return "KYLINK 3.92, Linker\r\n"
           "Linker Error Map File - Created <date>\r\n"
           "\r\n"
           "*Warning* - This is only a partial map file due to a link time error.\r\n"
           "   Only sections which were allocated prior to the error are shown below.\r\n"
           "\r\n";
}

// These headings stand only above a group that has at least one bank. An empty group shows just
// its title.
const std::string columns = "    Memory      Start        End              Section    Address Size(Bytes)\r\n"
                            " ---------  ---------  ---------            ---------  ---------  ---------\r\n";

TEST_F(KylinkTest, PartialMapAfterAFailedPlacement)
{
    kytest::CoffBuilder b;
    b.procType(MIDRO_A);
    b.section(".reset", STYP_TEXT | STYP_ABS, {0x00, 0x00}, 0);
    // The section needs 0x40 bytes, but gpr spans 0x20 to 0x3F, which is 0x20 bytes, so placement
    // fails after the code sections have their addresses.
    b.section("big", STYP_BSS, std::vector<uint8_t>(0x40, 0));
    put("app.o", b.image());
    put("app.lkr", "CODEPAGE NAME=page START=0x0 END=0x7FF\n"
                   "DATABANK NAME=gpr START=0x20 END=0x3F\n");
    const kytest::RunResult result = run({"app.lkr", "app.o", "/m", "app.map"});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, failed("section 'big' can not fit the section. Section 'big' length=0x00000040"));
    // Code addresses count two-byte words: .reset takes 2 bytes at 0, so .cinit, which the object
    // does not contain, starts at 1. A bank without sections is padded by 43 blanks, the width of
    // the three section columns (21 + 11 + 11).
    EXPECT_EQ(kytest::maskDates(readFile(cDir.file("app.map"))),
              mapHead() + "CODEPAGES:\r\n" + columns +
                  "      page   0x000000   0x0007ff               .reset   0x000000   0x000002\r\n"
                  "                                               .cinit   0x000001   0x000004\r\n"
                  "\r\n\r\nSHAREBANKS:\r\n\r\nDATABANKS:\r\n" +
                  columns + "       gpr   0x000020   0x00003f" + std::string(43, ' ') +
                  "\r\n\r\n\r\nACCESSBANKS:\r\n\r\n");
    EXPECT_FALSE(exists("a.out"));
}

TEST_F(KylinkTest, PartialMapAfterAnUndefinedSymbolAndNoneBefore)
{
    put("app.o", object(MIDRO_A, {"_main"}, {"_missing"}));
    put("other.o", object(MIDRO_B, {"_b"}));
    put("app.lkr", "CODEPAGE NAME=page START=0x0 END=0x7FF\n");
    const kytest::RunResult result = run({"app.lkr", "app.o", "/m", "app.map"});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, failed("could not find definition of symbol '_missing' in file './app.o'."));
    EXPECT_EQ(kytest::maskDates(readFile(cDir.file("app.map"))),
              mapHead() + "CODEPAGES:\r\n" + columns + "      page   0x000000   0x0007ff" + std::string(43, ' ') +
                  "\r\n\r\n\r\nSHAREBANKS:\r\n\r\nDATABANKS:\r\n\r\nACCESSBANKS:\r\n\r\n");

    // A failure before the symbols are collected writes no map at all.
    std::filesystem::remove(cDir.file("app.map"));
    // The map of the first run was removed, so one found now could only come from this run, which
    // stops at the differing processor types.
    EXPECT_EQ(run({"app.lkr", "app.o", "other.o", "/m", "app.map"}).status, 1);
    EXPECT_FALSE(exists("app.map"));
}

} // namespace
