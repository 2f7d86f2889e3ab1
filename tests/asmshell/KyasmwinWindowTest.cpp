// The program started without arguments: in a terminal it opens the main
// window, without one it prints its usage. A copy of the program in a
// folder of its own keeps its settings beside it.

#include "PtyHarness.h"
#include "support/RunProgram.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;

const char kTab[] = "\t", kEnter[] = "\r", kEscape[] = "\x1b";
constexpr int kRows = 40, kColumns = 110;

// A mouse move (no button pressed) over the first cell showing `text`.
std::string mouseOver(const kytest::TerminalScreen &screen, const std::string &text)
{
    for (int row = 0; row < kRows; ++row)
        if (const std::string::size_type at = screen.row(row).find(text); at != std::string::npos)
            return "\x1b[<35;" + std::to_string(at + 2) + ";" + std::to_string(row + 1) + "M";
    ADD_FAILURE() << text << " is not on the screen";
    return std::string();
}

// The screen row that shows `label`, from the label on.
std::string rowFrom(const kytest::TerminalScreen &screen, const std::string &label)
{
    for (int row = 0; row < kRows; ++row)
        if (const std::string::size_type at = screen.row(row).find(label); at != std::string::npos)
            return screen.row(row).substr(at);
    return std::string();
}

class KyasmwinWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        cFolder = fs::canonical(cTemp.path()).string();
        cProgram = cFolder + "/kyasmwin";
        fs::copy_file(kytest::binPath("kyasmwin"), cProgram);
        fs::permissions(cProgram, fs::perms::owner_all);
    }
    std::string settings() const
    {
        return kytest::fileExists(cFolder + "/Kyrandel.INI") ? kytest::readFile(cFolder + "/Kyrandel.INI")
                                                              : std::string();
    }

    kytest::TempDir cTemp;
    std::string cFolder;
    std::string cProgram;
};

TEST_F(KyasmwinWindow, WithoutATerminalPrintsItsUsage)
{
    const kytest::RunResult run = kytest::runProgram(cProgram, {}, cFolder);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err.rfind("Usage: kyasmwin", 0), 0u) << run.err;
    EXPECT_FALSE(kytest::fileExists(cFolder + "/Kyrandel.INI"));
}

TEST_F(KyasmwinWindow, CommandLineModeNeitherReadsNorWritesTheSettings)
{
    kytest::writeFile(cFolder + "/prog.asm", "  PROCESSOR 2R1044\r\n  END\r\n");
    // Settings that would turn the error file off and break the run.
    const std::string kept = "[KYASMWIN]\r\nErrorFile=OFF\r\nExtraOptions=/W9\r\n";
    kytest::writeFile(cFolder + "/Kyrandel.INI", kept);
    const kytest::RunResult run = kytest::runProgram(cProgram, {"/q", "prog"}, cFolder);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(kytest::fileExists(cFolder + "/prog.ERR"));
    EXPECT_EQ(settings(), kept);
}

TEST_F(KyasmwinWindow, AssemblesTheTypedSourceAndKeepsTheSettingsBesideTheProgram)
{
    kytest::writeFile(cFolder + "/prog.asm", "  PROCESSOR 2R1044\r\n  END\r\n");
    kytest::PtyProgram asmwin(cProgram, {}, kRows, kColumns, cFolder);
    ASSERT_TRUE(asmwin.waitFor("KYASM v4.00 - Tessovar Technology, Inc.")) << asmwin.screen().text();
    ASSERT_TRUE(asmwin.waitFor("Source File Name:")) << asmwin.screen().text();
    // The hint of the control under the mouse shows at the bottom.
    asmwin.send(mouseOver(asmwin.screen(), "[Browse...]"));
    ASSERT_TRUE(asmwin.waitFor("Look for a source file name.")) << asmwin.screen().text();
    // From Assemble past Exit and Help round to the source name; after a
    // keyboard move the hint is the focused control's.
    asmwin.send(std::string(kTab) + kTab + kTab);
    ASSERT_TRUE(asmwin.waitFor("Enter your source file name.")) << asmwin.screen().text();
    asmwin.send("prog.asm");
    // On to List File and off with Space.
    for (int i = 0; i < 7; ++i)
        asmwin.send(kTab);
    ASSERT_TRUE(asmwin.waitFor("Generate list file.")) << asmwin.screen().text();
    asmwin.send(" ");
    asmwin.send(kEnter);
    ASSERT_TRUE(asmwin.waitFor("Assembly Successful.")) << asmwin.screen().text();
    ASSERT_TRUE(asmwin.waitFor("Lines Assembled:")) << asmwin.screen().text();
    EXPECT_EQ(rowFrom(asmwin.screen(), "Lines Assembled:").rfind("Lines Assembled:    2 ", 0), 0u)
        << asmwin.screen().text();
    EXPECT_EQ(rowFrom(asmwin.screen(), "Errors:").rfind("Errors:             0 ", 0), 0u) << asmwin.screen().text();
    EXPECT_TRUE(asmwin.screen().contains("PROG.ASM")) << asmwin.screen().text();
    EXPECT_FALSE(asmwin.screen().contains("Source File Name:")) << "the main window is hidden for good";
    asmwin.send(kEnter); // OK
    ASSERT_NO_FATAL_FAILURE(kytest::expectExit(asmwin, 0));
    EXPECT_TRUE(kytest::fileExists(cFolder + "/prog.HEX"));
    EXPECT_FALSE(kytest::fileExists(cFolder + "/prog.LST"));
    const std::string ini = settings();
    EXPECT_EQ(ini.rfind("[KYASMWIN]\r\nSourceFile=prog.asm\r\n", 0), 0u) << ini;
    EXPECT_NE(ini.find("\r\nListFile=OFF\r\n"), std::string::npos) << ini;
    EXPECT_NE(ini.find("\r\nErrorFile=ON\r\n"), std::string::npos) << ini;
}

TEST_F(KyasmwinWindow, CancelDuringALongSourceIsAUserAbort)
{
    // Three nested loops of 256 turns: tens of millions of lines, far more
    // than the test waits for, however fast the machine.
    std::string source = "  PROCESSOR 2R1044\r\ni = 0\r\n  WHILE i < 0x100\r\nj = 0\r\n  WHILE j < 0x100\r\n"
                         "k = 0\r\n  WHILE k < 0x100\r\nk += 1\r\n  ENDW\r\nj += 1\r\n  ENDW\r\ni += 1\r\n  ENDW\r\n"
                         "  END\r\n";
    kytest::writeFile(cFolder + "/long.asm", source);
    kytest::writeFile(cFolder + "/Kyrandel.INI", "[KYASMWIN]\r\nSourceFile=long.asm\r\n");
    kytest::PtyProgram asmwin(cProgram, {}, kRows, kColumns, cFolder);
    ASSERT_TRUE(asmwin.waitFor("long.asm")) << asmwin.screen().text();
    asmwin.send(kEnter); // Assemble has the focus
    ASSERT_TRUE(asmwin.waitFor("Building symbol table...")) << asmwin.screen().text();
    asmwin.send(kEscape); // Cancel
    ASSERT_TRUE(asmwin.waitFor("User Abort.")) << asmwin.screen().text();
    asmwin.send(kEnter); // OK
    ASSERT_NO_FATAL_FAILURE(kytest::expectExit(asmwin, 1));
    EXPECT_FALSE(kytest::fileExists(cFolder + "/long.COD"));
    EXPECT_FALSE(kytest::fileExists(cFolder + "/long.HEX"));
}

TEST_F(KyasmwinWindow, ASourcePathTooLongForTheWindowEndsTheProgram)
{
    const std::string source = std::string(60, 'x') + ".asm";
    kytest::writeFile(cFolder + "/" + source, "  PROCESSOR 2R1044\r\n  END\r\n");
    kytest::writeFile(cFolder + "/Kyrandel.INI", "[KYASMWIN]\r\nSourceFile=" + source + "\r\n");
    kytest::PtyProgram asmwin(cProgram, {}, kRows, kColumns, cFolder);
    ASSERT_TRUE(asmwin.waitFor(source)) << asmwin.screen().text();
    asmwin.send(kEnter); // Assemble
    ASSERT_TRUE(asmwin.waitFor("Source file path may not exceed 62 characters")) << asmwin.screen().text();
    asmwin.send(kEnter); // the box's OK; the program ends without another
    ASSERT_NO_FATAL_FAILURE(kytest::expectExit(asmwin, 1));
    EXPECT_FALSE(kytest::fileExists(cFolder + "/" + std::string(60, 'x') + ".COD"));
}

} // namespace
