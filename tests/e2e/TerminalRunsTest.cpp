// The window programs driven in a pseudo-terminal the way a user drives
// them, keys and clicks, each step waited for on the screen: the viewer,
// the assembler's window, and both stimulus components hosted by kyhost.
// Each run has its own folder, platform folder and workspace.

#include "KyhostFixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <thread>

namespace {

using namespace kytest;
namespace fs = std::filesystem;


std::string rowWith(const TerminalScreen &screen, const std::string &text)
{
    const Spot spot = spotOf(screen, text);
    return spot.row < 0 ? std::string() : screen.row(spot.row);
}

// Whether the grid cell under `header`, `below` rows down, is the current one.
bool currentUnder(const TerminalScreen &screen, const std::string &header, int below)
{
    const Spot spot = spotOf(screen, header);
    return spot.row >= 0 && screen.reverseAt(spot.row + below, spot.column);
}

// Whether `text` shows at or right of `column` on some row.
bool shownFrom(const TerminalScreen &screen, const std::string &text, int column)
{
    for (int row = 0; row < kRows; ++row) {
        const size_t at = screen.row(row).find(text, static_cast<size_t>(std::max(0, column)));
        if (at != std::string::npos)
            return true;
    }
    return false;
}

// A press and release of the left button in the middle of `text`.
[[maybe_unused]] bool clickOn(PtyProgram &program, const std::string &text)
{
    if (!program.waitFor(text))
        return false;
    const Spot spot = spotOf(program.screen(), text);
    const std::string at = std::to_string(spot.column + static_cast<int>(text.size()) / 2 + 1) + ";" +
                           std::to_string(spot.row + 1);
    return program.send("\x1b[<0;" + at + "M") && program.send("\x1b[<0;" + at + "m");
}

// A file another process writes: polled until it holds `text`, or a failure.
bool waitForFileText(const std::string &path, const std::string &text)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(kPtyWaitMs);
    while (!fileExists(path) || readFile(path).find(text) == std::string::npos) {
        if (std::chrono::steady_clock::now() >= end) {
            ADD_FAILURE() << path << " does not hold \"" << text << "\" after " << kPtyWaitMs << " ms";
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

void putFile(const std::string &path, const std::string &bytes)
{
    fs::create_directories(fs::path(path).parent_path());
    writeFile(path, bytes);
}

// The viewer copied into a tree of its own, with a stand-in for the
// desktop opener that only records what it was asked to open.
TEST(TerminalRuns, LeafglassShowsBothListsAndHandsTheChosenHelpFileToTheOpener)
{
    TempDir temp;
    const std::string root = fs::canonical(temp.path()).string() + "/app";
    fs::create_directories(root + "/Viewer");
    fs::copy_file(binPath("leafglass"), root + "/Viewer/leafglass");
    putFile(root + "/rel.txt", "Release Notes for Kyrandel(R) IDE 8.0\r\nFixed everything.\r\n");
    putFile(root + "/READMES/a.txt", "README\r\nRead me first.\r\n");
    putFile(root + "/Docs/help.html",
            "<html><head><title>Help Page</title></head><body><P>Welcome to help</P></body></html>");
    putFile(root + "/Docs/other.htm", "<TITLE>Other Page</TITLE><P>Other body text");
    const std::string opened = temp.file("opened.txt");
    putFile(temp.file("stub/xdg-open"),
            "#!/bin/sh\n{ echo \"$#\"; for a in \"$@\"; do printf '%s\\n' \"$a\"; done; } > '" + opened +
                ".tmp'\n/bin/mv '" + opened + ".tmp' '" + opened + "'\n");
    chmod(temp.file("stub/xdg-open").c_str(), 0755);

    // Only the stand-in can be found: the real opener is never reached.
    PtyProgram viewer(root + "/Viewer/leafglass", {}, kRows, kColumns, temp.path(), {"PATH=" + temp.file("stub")});
    ASSERT_TRUE(viewer.waitFor("Kyrandel IDE Document Viewer, v1.00.09"));
    for (const char *shown : {"README", "IDE 8.0", "Help Page", "Other Page", "Read me first."})
        ASSERT_TRUE(viewer.waitFor(shown));

    viewer.send(kDown);
    ASSERT_TRUE(viewer.waitFor("Fixed everything."));
    viewer.send(kTab);
    ASSERT_TRUE(viewer.waitFor("Welcome to help"));
    viewer.send(kDown);
    ASSERT_TRUE(viewer.waitFor("Other body text"));
    viewer.send(kUp);
    ASSERT_TRUE(viewer.waitUntil(
        [](const TerminalScreen &s) { return s.contains("Welcome to help") && !s.contains("Other body"); },
        "the first help file again"));
    viewer.send(kTab);
    viewer.send(kEnter);
    ASSERT_TRUE(waitForFileText(opened, "help.html"));
    EXPECT_EQ(readFile(opened), "1\n" + root + "/Docs/help.html\n");

    viewer.send(kEscape);
    ASSERT_NO_FATAL_FAILURE(kytest::expectExit(viewer, 0));
    EXPECT_TRUE(sameModes(viewer.modesBefore(), viewer.modesNow()));
}

// The assembler's window from a fresh folder: options chosen with Tab,
// arrows and Space, the assembly read off the status window, and the
// settings written beside the program as the window left them.
TEST(TerminalRuns, KyasmwinAssemblesWithTheEditedSettingsAndSavesThem)
{
    TempDir temp;
    const std::string folder = fs::canonical(temp.path()).string();
    fs::copy_file(binPath("kyasmwin"), folder + "/kyasmwin");
    fs::permissions(folder + "/kyasmwin", fs::perms::owner_all);
    writeFile(folder + "/prog.asm", "  DATA 10\r\n  END\r\n");

    PtyProgram asmwin(folder + "/kyasmwin", {}, kRows, kColumns, folder);
    ASSERT_TRUE(asmwin.waitFor("KYASM v4.00 - Tessovar Technology, Inc."));
    ASSERT_TRUE(asmwin.waitFor("Source File Name:"));
    // Assemble has the focus; past Exit and Help round to the source name.
    asmwin.send(kTab + kTab + kTab);
    ASSERT_TRUE(asmwin.waitFor("Enter your source file name."));
    asmwin.send("prog.asm");
    asmwin.send(kTab + kTab);
    ASSERT_TRUE(asmwin.waitFor("Override source file radix."));
    asmwin.send(kDown); // Hexadecimal
    ASSERT_TRUE(asmwin.waitFor("(*) Hexadecimal"));
    asmwin.send(kTab + kTab);
    ASSERT_TRUE(asmwin.waitFor("Override source file hex format."));
    asmwin.send(kDown + kDown + kDown); // INHX32
    ASSERT_TRUE(asmwin.waitFor("(*) INHX32"));
    asmwin.send(kTab + kTab + kTab + kTab);
    ASSERT_TRUE(asmwin.waitFor("Generate cross reference file."));
    asmwin.send(" ");
    ASSERT_TRUE(asmwin.waitFor("[x] Cross Reference File"));
    asmwin.send(kTab + kTab + kTab + kTab);
    ASSERT_TRUE(asmwin.waitFor("Override source file processor."));
    // In place of "Default", a listed name in lower case.
    asmwin.send(std::string(7, '\x7f') + "2r1044");
    // Leaving the box turns the name into the listed one.
    asmwin.send(kTab);
    ASSERT_TRUE(asmwin.waitFor("Set list file tab size."));
    ASSERT_TRUE(asmwin.waitFor("2R1044"));
    asmwin.send(kEnter);

    ASSERT_TRUE(asmwin.waitFor("Assembly Successful."));
    ASSERT_TRUE(asmwin.waitFor("Lines Assembled:"));
    const TerminalScreen &status = asmwin.screen();
    EXPECT_NE(rowWith(status, "Lines Assembled:").find("Lines Assembled:    2 "), std::string::npos) << status.text();
    EXPECT_NE(rowWith(status, "Errors:").find("Errors:             0 "), std::string::npos) << status.text();
    EXPECT_NE(rowWith(status, "PROG.ASM"), "") << status.text();
    asmwin.send(kEnter); // OK
    int code = -1;
    ASSERT_TRUE(asmwin.waitForExit(code));
    EXPECT_EQ(code, 0);

    EXPECT_TRUE(fileExists(folder + "/prog.XRF"));
    EXPECT_TRUE(fileExists(folder + "/prog.LST"));
    EXPECT_TRUE(fileExists(folder + "/prog.HEX"));
    EXPECT_EQ(readFile(folder + "/Kyrandel.INI"), "[KYASMWIN]\r\n"
                                                  "SourceFile=prog.asm\r\n"
                                                  "Radix=1\r\n"
                                                  "WarningLevel=0\r\n"
                                                  "HexOutput=3\r\n"
                                                  "ErrorFile=ON\r\n"
                                                  "ListFile=ON\r\n"
                                                  "XrefFile=ON\r\n"
                                                  "ObjectFile=OFF\r\n"
                                                  "CaseSensitive=ON\r\n"
                                                  "EnhancedMode=OFF\r\n"
                                                  "MacroExpansion=0\r\n"
                                                  "Processor=2R1044\r\n"
                                                  "TabSize=8\r\n"
                                                  "ExtraOptions=\r\n"
                                                  "Top=184\r\n"
                                                  "Left=212\r\n");
}

// Both stimulus components, registered with the real kyregsvr and hosted by
// kyhost and driven by the keyboard alone: the builder writes an SCL file
// and keeps its workbook in the host's storage; the controller attaches that
// file and fires a row.
class KyhostRuns : public KyhostFixture
{
};

TEST_F(KyhostRuns, TheBuilderGeneratesAnSclFileThatTheControllerFires)
{
    const std::string builderSpace = cFolder + "/builder";
    const std::string scl = builderSpace + "/stim.scl";
    {
        auto builder = host("Wavequill.WavequillDlg.1", builderSpace);
        ASSERT_TRUE(builder->waitFor("Repeat"));
        // The tabs have the focus; Tab goes into the page's grid, Up from
        // its first row reaches the titles, and Space presses one.
        builder->send(kTab + kUp);
        builder->send(" ");
        ASSERT_TRUE(builder->waitFor("Available Signals"));
        const int selected = spotOf(builder->screen(), "Selected Signal(s)").column;
        // The first available signal is chosen; one down is RB0.
        builder->send(kTab + kDown);
        ASSERT_TRUE(builder->waitUntil([](const TerminalScreen &s) { return chosen(s, "RB0"); }, "RB0 chosen"));
        builder->send(kTab + kEnter); // Add
        ASSERT_TRUE(builder->waitUntil([&](const TerminalScreen &s) { return shownFrom(s, "RB0", selected); },
                                       "RB0 among the selected signals"));
        builder->send(kBackTab + kDown);
        ASSERT_TRUE(builder->waitUntil([](const TerminalScreen &s) { return chosen(s, "RC2"); }, "RC2 chosen"));
        builder->send(kTab + kEnter);
        ASSERT_TRUE(builder->waitUntil([&](const TerminalScreen &s) { return shownFrom(s, "RC2", selected); },
                                       "RC2 among the selected signals"));
        // Back in the list, Enter is the dialog's default button, OK.
        builder->send(kBackTab + kEnter);
        ASSERT_TRUE(builder->waitUntil(
            [](const TerminalScreen &s) { return !s.contains("Available Signals") && s.contains("(bin)"); },
            "the two signal columns"));
        EXPECT_EQ(cellUnder(builder->screen(), "RB0", 1), "(bin)");
        EXPECT_EQ(cellUnder(builder->screen(), "RC2", 1), "(bin)");

        // A row typed in: the time, then a value per signal.
        builder->send(kDown + kLeft + kLeft + kLeft);
        ASSERT_TRUE(builder->waitUntil([](const TerminalScreen &s) { return currentUnder(s, "Time", 2); },
                                       "the first time cell current"));
        builder->send("10" + kEnter + kRight);
        ASSERT_TRUE(builder->waitUntil([](const TerminalScreen &s) { return currentUnder(s, "RB0", 2); },
                                       "the RB0 cell current"));
        builder->send("1" + kEnter + kRight);
        ASSERT_TRUE(builder->waitUntil([](const TerminalScreen &s) { return currentUnder(s, "RC2", 2); },
                                       "the RC2 cell current"));
        builder->send("0" + kEnter);
        ASSERT_TRUE(builder->waitUntil([](const TerminalScreen &s) { return cellUnder(s, "RC2", 2) == "0"; },
                                       "the typed row"));
        EXPECT_EQ(cellUnder(builder->screen(), "Time", 2), "10");
        EXPECT_EQ(cellUnder(builder->screen(), "RB0", 2), "1");

        // Tab walks the row's last cell and the empty row below, then the
        // unit grid and "Repeat after", to the builder's own buttons.
        builder->send(kTab + kTab + kTab + kTab + kTab + kTab + kTab + kTab);
        ASSERT_TRUE(builder->waitUntil([](const TerminalScreen &s) { return chosen(s, "[Generate SCL"); },
                                       "the focus on Generate"));
        builder->send(kEnter);
        ASSERT_TRUE(builder->waitFor("File name:"));
        builder->send("stim.scl" + kEnter);
        // The workbook is named after the SCL file, and the title shows it.
        ASSERT_TRUE(builder->waitFor("/.../stim.wqk"));
        builder->send(kF10);
        ASSERT_TRUE(builder->waitFor("Do you want to save the current SCL workbook " + builderSpace + "/stim.wqk?"));
        builder->send(kEnter); // Yes
        ASSERT_NO_FATAL_FAILURE(kytest::expectExit(*builder, 0));
    }
    EXPECT_EQ(maskDates(readFile(scl)), "// \r\n"
                                        "// " + scl + "\r\n"
                                        "// Generated by Ordenmark ver. 1.0.0.1\r\n"
                                        "// <date>\r\n"
                                        "// \r\n"
                                        "\r\n"
                                        "\r\n"
                                        "configuration for \"kx100a\" is\r\n"
                                        "end configuration;\r\n"
                                        "\r\n"
                                        "\r\n"
                                        "testbench for \"kx100a\" is\r\n"
                                        "begin\r\n"
                                        "    process is\r\n"
                                        "    begin\r\n"
                                        "        wait for 10 ic;\r\n"
                                        "        report \"Stimulus actions after 10 ic\";\r\n"
                                        "        RB0 <= '1';\r\n"
                                        "        RC2 <= '0';\r\n"
                                        "        wait;\r\n"
                                        "    end process;\r\n"
                                        "\r\n"
                                        "end testbench;\r\n"
                                        "\r\n");
    const std::string workbook = readFile(builderSpace + "/stim.wqk");
    EXPECT_NE(workbook.find("## DEVICE:  KX100A\r\n\r\n## PINREGACTIONS\r\ncyc\r\nNo Repeat\r\n"
                            "RB0\r\nRC2\r\n--\r\n10\r\n1\r\n0\r\n--\r\n&\r\n"),
              std::string::npos)
        << workbook;
    // The host's storage names the workbook; a second run restores it.
    const std::string stream = readFile(builderSpace + "/storage/WavqilStream");
    EXPECT_EQ(stream.substr(stream.size() - (builderSpace.size() + 9)), builderSpace + "/stim.wqk");
    {
        auto again = host("Wavequill.WavequillDlg.1", builderSpace);
        ASSERT_TRUE(again->waitUntil(
            [](const TerminalScreen &s) { return s.contains("/.../stim.wqk") && cellUnder(s, "RC2", 2) == "0"; },
            "the restored workbook"));
        // Pages with content are offered for saving on every close.
        again->send(kF10);
        ASSERT_TRUE(again->waitFor("Do you want to save the current SCL workbook"));
        again->send(kTab + kEnter); // No
        ASSERT_NO_FATAL_FAILURE(kytest::expectExit(*again, 0));
    }

    const std::string controllerSpace = cFolder + "/controller";
    auto controller = host("Cadencer.StimCtrlDlg.1", controllerSpace);
    ASSERT_TRUE(controller->waitFor("Opt Edit"));
    // The grid has the focus; back from it is Attach (Detach and
    // Import/Merge are off while nothing is attached).
    controller->send(kBackTab);
    ASSERT_TRUE(controller->waitUntil([](const TerminalScreen &s) { return chosen(s, "[Attach"); },
                                      "the focus on Attach"));
    controller->send(kEnter);
    ASSERT_TRUE(controller->waitFor("File name:"));
    controller->send(scl + kEnter);
    ASSERT_TRUE(controller->waitUntil(
        [&](const TerminalScreen &s) { return s.contains(scl) && !s.contains("File name:"); }, "the attached file"));

    // Past Attach, Detach and Import/Merge into the grid, on row 1's pin.
    controller->send(kTab + kTab + kTab);
    ASSERT_TRUE(controller->waitUntil([](const TerminalScreen &s) { return currentUnder(s, "Pin", 1); },
                                      "row 1's pin cell current"));
    controller->send(kF4);
    ASSERT_TRUE(controller->waitFor("RB1"));
    controller->send(kDown + kDown + kEnter);
    ASSERT_TRUE(controller->waitUntil(
        [](const TerminalScreen &s) { return !s.contains("RB1") && cellUnder(s, "Pin", 1) == "RC2"; }, "RC2 chosen"));
    controller->send(kRight);
    ASSERT_TRUE(controller->waitUntil([](const TerminalScreen &s) { return currentUnder(s, "Action", 1); },
                                      "row 1's action cell current"));
    // Opening the action's list fills in "Set High", the first of five.
    controller->send(kF4);
    ASSERT_TRUE(controller->waitFor("Pulse Low"));
    EXPECT_EQ(cellUnder(controller->screen(), "Action", 1), "Set High");
    controller->send(kDown + kDown + kEnter);
    ASSERT_TRUE(controller->waitUntil(
        [](const TerminalScreen &s) { return !s.contains("Pulse Low") && cellUnder(s, "Action", 1) == "Toggle"; },
        "Toggle chosen"));
    // The Fire buttons sit in the grid's fixed first column: Left from the
    // pin reaches the row's button, and Space presses it.
    ASSERT_TRUE(controller->waitFor("[         >         ]"));
    controller->send(kLeft + kLeft);
    ASSERT_TRUE(controller->waitUntil([](const TerminalScreen &s) { return chosen(s, "[         >         ]"); },
                                      "the cursor on row 1's button"));
    controller->send(" ");
    const std::string log = controllerSpace + "/simulator.log";
    ASSERT_TRUE(waitForFileText(log, "end testbench;\n)"));

    // The host keeps the scenario in its storage: closing asks nothing.
    controller->send(kF10);
    ASSERT_NO_FATAL_FAILURE(kytest::expectExit(*controller, 0));
    // The comment row 1 starts with is the report's message.
    EXPECT_EQ(readFile(log), "GetStimNames(7)\n"
                             "AttachSCL(" + scl + ")\n"
                             "AppendSCL(testbench for\"kx100a\" is\n"
                             "begin\n"
                             "process is\n"
                             "begin\n"
                             "report \"Asynchronous Stimulus RC2: Opt Edit fired.\";\n"
                             "RC2 <= not RC2;\n"
                             "wait;\n"
                             "end process;\n"
                             "end testbench;\n"
                             ")\n"
                             "DetachSCL()\n");
}

} // namespace
