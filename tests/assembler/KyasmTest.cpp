// The driver in process: the option text's tokens, the passes with an
// abort at a set line, the command line's settings in both passes, and
// the boxes of the extended-mode switch and of a long window path.

#include "AsmFixture.h"
#include "TestParts.h"

#include "AsmInit.h"
#include "KYASM.h"
#include "SymTab.h"

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

class KyasmTest : public AsmFixture
{
protected:
    // A fresh state without the fixture's source record: the driver makes
    // its own.
    AsmState &fresh()
    {
        cState = std::make_unique<AsmState>(cBoxes, cStatus, cAbort, cEnv);
        return *cState;
    }

    bool statusSaid(const std::string &call)
    {
        return std::find(cStatus.cCalls.begin(), cStatus.cCalls.end(), call) != cStatus.cCalls.end();
    }
};

TEST_F(KyasmTest, OptionTextSplitsLikeACommandLine)
{
    EXPECT_EQ(tokenizeOptionText("C:\\KYASMWIN.EXE  /e-\t\"my file.asm\" /d\"A B\"=1 /l"),
              (std::vector<std::string>{"/e-", "\"my file.asm\"", "/d\"A B\"=1", "/l"}));
    EXPECT_TRUE(tokenizeOptionText("only").empty());
    EXPECT_TRUE(quietRequested({"/q"}));
    EXPECT_FALSE(quietRequested({"/Q", "-q-"}));
    EXPECT_FALSE(quietRequested({"/Qx"}));
}

TEST_F(KyasmTest, QuotedSourceNameWithABlank)
{
    kytest::writeFile(cDir.file("my prog.asm"), std::string("\tPROCESSOR ") + testparts::P14 + "\n\tEND\n");
    AsmState &s = fresh();
    std::vector<std::string> tokens = tokenizeOptionText("x /e- /l- \"" + cDir.file("my prog") + "\"");
    EXPECT_EQ(runInStatusWindow(s, tokens, ""), 0);
    EXPECT_EQ(s.cExitCode, 0);
    EXPECT_TRUE(kytest::fileExists(cDir.file("my prog.COD")));
}

TEST_F(KyasmTest, AbortAtASetLineStopsThePass)
{
    std::string source = std::string("\tPROCESSOR ") + testparts::P14 + "\n";
    for (int i = 0; i < 20; ++i)
        source += "V" + std::to_string(i) + " EQU " + std::to_string(i) + "\n";
    kytest::writeFile(cDir.file("prog.asm"), source + "\tEND\n");
    kytest::writeFile(cDir.file("prog.COD"), "older");
    cAbort.cAbortAt = 5;
    AsmState &s = fresh();
    int32_t result = runInStatusWindow(s, {"/l-", cDir.file("prog")}, "");
    EXPECT_LT(result, 0);
    EXPECT_EQ(s.cExitCode, 1);
    EXPECT_EQ(cAbort.cPolls, 5u);
    EXPECT_TRUE(statusSaid("status User Abort."));
    EXPECT_TRUE(statusSaid("colour failure"));
    EXPECT_FALSE(statusSaid("status Assembling..."));
    EXPECT_FALSE(kytest::fileExists(cDir.file("prog.COD")));
    // Pass 2 never ran: no error file that reads as "no errors".
    EXPECT_FALSE(kytest::fileExists(cDir.file("prog.ERR")));
}

// The guard against sources that multiply their lines (eight nested loops
// of 256 turns): a limit far above what any device's program memory could
// take (100 expanded lines for each location), and past it a stop with its
// own box, not a numbered error of the source. Here the limit is lowered
// to show the boundary.
TEST_F(KyasmTest, ExpandedLinesPastTheLimitStopTheRun)
{
    // Parts without program memory of their own have no last address (0 - 1).
    int64_t mostLocations = 0;
    for (int32_t i = 0; i < kProcessorCount; ++i)
        mostLocations = std::max<int64_t>(mostLocations, uint32_t(kProcessorTable[i].cLastProgramAddress + 1));
    EXPECT_EQ(mostLocations, 0x200000);
    EXPECT_GE(AsmState::kMaxExpandedLines, 100 * mostLocations);

    struct Case
    {
        int cCalls;
        bool cStops;
    };
    for (const Case &c : {Case{1000, false}, Case{1001, true}}) {
        SCOPED_TRACE(c.cCalls);
        std::string source = std::string("\tPROCESSOR ") + testparts::P14 + "\nONE\tMACRO\n\tNOP\n\tENDM\n";
        for (int i = 0; i < c.cCalls; ++i)
            source += "\tONE\n";
        kytest::writeFile(cDir.file("prog.asm"), source + "\tEND\n");
        kytest::writeFile(cDir.file("prog.COD"), "older");
        cBoxes.cErrors.clear();
        cStatus.cCalls.clear();
        AsmState &s = fresh();
        s.macro.cExpansionLimit = 1000;
        int32_t result = runInStatusWindow(s, {"/l-", cDir.file("prog")}, "");
        if (!c.cStops) {
            EXPECT_EQ(result, 0);
            EXPECT_TRUE(cBoxes.cErrors.empty());
            continue;
        }
        EXPECT_LT(result, 0);
        EXPECT_EQ(s.cExitCode, 1);
        EXPECT_EQ(cBoxes.cErrors,
                  std::vector<std::string>{"Too many expanded lines: more than 1000 macro and WHILE lines in one pass."});
        EXPECT_TRUE(statusSaid("status Assembler Error."));
        EXPECT_FALSE(statusSaid("status Assembling..."));
        EXPECT_FALSE(kytest::fileExists(cDir.file("prog.COD")));
        EXPECT_EQ(kytest::readFile(cDir.file("prog.ERR")), "");
    }
}

TEST_F(KyasmTest, CommandLineProcessorAndDefinesHoldInPass2)
{
    kytest::writeFile(cDir.file("prog.asm"), "V EQU 1\n\tEND\n");
    AsmState &s = fresh();
    EXPECT_EQ(runInStatusWindow(s, {"/e-", "/l-", "/P" + std::string(testparts::P14), "/DFLAG", "/DVALUE=3",
                                    cDir.file("prog")},
                                ""),
              0);
    EXPECT_EQ(s.proc.cCoreType, 2);
    ASSERT_EQ(s.macro.cDefineTable.count("VALUE"), 1u);
    EXPECT_EQ(s.macro.cDefineTable.at("VALUE").cText, "3");
    EXPECT_EQ(s.macro.cDefineTable.at("FLAG").cText, "");
    ASSERT_EQ(s.sym.cSymbols.count("FLAG"), 1u);
    EXPECT_EQ(s.sym.cSymbols.at("FLAG").cKind, kKindMacroC);
    EXPECT_TRUE(statusSaid("status Assembly Successful."));
    EXPECT_TRUE(statusSaid("totals 0 0 0 0 0 2"));
}

TEST_F(KyasmTest, ExtendedModeSwitchBoxes)
{
    kytest::writeFile(cDir.file("prog.asm"), "\tEND\n");
    AsmState &s = fresh();
    runInStatusWindow(s, {"/y+", "/y-", "/y+", "/P" + std::string(testparts::P14), cDir.file("prog")}, "");
    EXPECT_EQ(cBoxes.cWarnings, std::vector<std::string>{"Warning: extended mode is in effect -- previous setting overriden"});
    EXPECT_EQ(cBoxes.cErrors, std::vector<std::string>{"Error: extended mode not available for this device"});
    EXPECT_EQ(s.cExitCode, 1);
    EXPECT_EQ(s.opt.cExtendedMode, 0);
    EXPECT_FALSE(kytest::fileExists(cDir.file("prog.ERR")));
}

TEST_F(KyasmTest, AFileIncludedAgainKeepsItsRecordInBothPasses)
{
    kytest::writeFile(cDir.file("inc.ASM"), "\tNOP\n");
    kytest::writeFile(cDir.file("prog.asm"), std::string("\tPROCESSOR ") + testparts::P14
                                                 + "\n\tINCLUDE inc\n\tINCLUDE \"inc.ASM\"\n\tINCLUDE inc\n\tEND\n");
    AsmState &s = fresh();
    EXPECT_EQ(runInStatusWindow(s, {"/e-", "/l-", cDir.file("prog")}, ""), 0);
    ASSERT_EQ(s.src.cSourceFiles.size(), 2u);
    EXPECT_EQ(s.src.cSourceFiles[1].cNumber, 1);
    EXPECT_EQ(s.src.cSourceFiles[1].cPath, cDir.file("inc.ASM"));
    EXPECT_EQ(s.image.cLocation, 6u);
}

// Runs a step when pass 2 begins (its status text), between the passes.
class BetweenPassesSink : public RecordingStatusSink
{
public:
    explicit BetweenPassesSink(std::function<void()> step) : cStep(std::move(step)) {}
    void setStatusText(const std::string &text) override
    {
        RecordingStatusSink::setStatusText(text);
        if (text == "Assembling...")
            cStep();
    }

private:
    std::function<void()> cStep;
};

// The include file is changed, or removed, once pass 1 has read it: pass 2
// assembles what pass 1 read, from the file's record, without searching or
// reading again.
TEST_F(KyasmTest, Pass2TakesIncludesFromTheirRecordsAsPass1ReadThem)
{
    struct Case
    {
        const char *cName;
        std::function<void(const std::string &)> cStep;
    };
    const Case cases[] = {
        {"changed", [](const std::string &inc) { kytest::writeFile(inc, "\tDW 0x2222\n\tDW 0x3333\n"); }},
        {"removed", [](const std::string &inc) { std::filesystem::remove(inc); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.cName);
        std::string inc = cDir.file("part.inc");
        kytest::writeFile(inc, "\tDW 0x1111\n");
        kytest::writeFile(cDir.file("prog.asm"), std::string("\tPROCESSOR ") + testparts::P14
                                                     + "\n\tINCLUDE \"part.inc\"\nafter\tNOP\n\tEND\n");
        BetweenPassesSink status([&] { c.cStep(inc); });
        AsmState s(cBoxes, status, cAbort, cEnv);
        EXPECT_EQ(runInStatusWindow(s, {"/e-", cDir.file("prog")}, ""), 0);
        EXPECT_EQ(s.cExitCode, 0);
        std::string lst = kytest::readFile(cDir.file("prog.LST"));
        EXPECT_NE(lst.find("1111"), std::string::npos);
        EXPECT_EQ(lst.find("2222"), std::string::npos);
        // One word from the include, then the label at the same place in
        // both passes (no Error[116]).
        EXPECT_EQ(s.image.cLocation, 4u);
    }
}

TEST_F(KyasmTest, WindowSourcePathOver62CharactersEndsTheProgram)
{
    AsmState &s = fresh();
    EXPECT_EQ(runInStatusWindow(s, {}, std::string(63, 'a')), -1);
    EXPECT_TRUE(s.cEndProgram);
    EXPECT_EQ(s.cExitCode, 1);
    EXPECT_EQ(cBoxes.cErrors, std::vector<std::string>{"Source file path may not exceed 62 characters"});
}

} // namespace
