// Both stimulus components in kyhost on a pseudo-terminal, by the keyboard
// alone: what the host keeps between runs, the host's keys while a dialog
// is open, the title after a failed save, and the grid's keys (its fixed
// cells, Enter and F2, Space on a check box).

#include "KyhostFixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

namespace {

using namespace kytest;
namespace fs = std::filesystem;

size_t count(const std::string &text, const std::string &what)
{
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size()))
        ++n;
    return n;
}

// The little-endian stream the builder keeps in the host's storage: its workbook's path.
std::string workbookStream(const std::string &path)
{
    std::string bytes(4, '\0');
    for (uint32_t value : {65000u, static_cast<uint32_t>(path.size())})
        for (int i = 0; i < 4; ++i)
            bytes += static_cast<char>((value >> (8 * i)) & 0xFF);
    return bytes + path;
}

class KyhostKeys : public KyhostFixture
{
protected:
    static void closeWithF10(PtyProgram &program)
    {
        program.send(kF10);
        ASSERT_NO_FATAL_FAILURE(kytest::expectExit(program, 0));
    }
};

const char *const kController = "Cadencer.StimCtrlDlg.1";
const char *const kBuilder = "Wavequill.WavequillDlg.1";

// The host saves the component's storage before it asks the component to
// close, so whatever the close does, the next run shows what this one did.
TEST_F(KyhostKeys, ASecondRunRestoresWhatTheFirstShowed)
{
    const std::string space = cFolder + "/controller";
    {
        auto controller = host(kController, space);
        ASSERT_TRUE(controller->waitFor("Opt Edit"));
        // Row 1: the pin RB1 and the action Toggle, from their lists.
        controller->send(kF4);
        ASSERT_TRUE(controller->waitFor("RC2"));
        controller->send(kDown + kEnter + kRight + kF4);
        ASSERT_TRUE(controller->waitFor("Pulse Low"));
        controller->send(kDown + kDown + kEnter);
        ASSERT_TRUE(controller->waitUntil(
            [](const TerminalScreen &s) { return cellUnder(s, "Action", 1) == "Toggle" && !s.contains("Pulse Low"); },
            "Toggle chosen"));
        EXPECT_EQ(cellUnder(controller->screen(), "Pin", 1), "RB1");
        closeWithF10(*controller);
    }
    {
        auto again = host(kController, space);
        ASSERT_TRUE(again->waitUntil(
            [](const TerminalScreen &s) { return cellUnder(s, "Pin", 1) == "RB1" && cellUnder(s, "Action", 1) == "Toggle"; },
            "the restored row"));
        closeWithF10(*again);
    }

    // The builder's workbook path, through a close answered No.
    const std::string bench = cFolder + "/builder";
    const std::string book = bench + "/book.wqk";
    fs::create_directories(bench + "/storage");
    writeFile(book, "## Wavequill Setup File: Do not edit!!\r\n## VERSION: 1.0.0.1\r\n## FORMAT:  v1.20.50\r\n"
                    "## DEVICE:  KX100A\r\n\r\n## PINREGACTIONS\r\ncyc\r\nNo Repeat\r\nRB0\r\n--\r\n10\r\n1\r\n--\r\n&\r\n");
    writeFile(bench + "/storage/WavqilStream", workbookStream(book));
    for (int run = 0; run < 2; ++run) {
        auto builder = host(kBuilder, bench);
        ASSERT_TRUE(builder->waitUntil(
            [](const TerminalScreen &s) { return s.contains("/.../book.wqk") && cellUnder(s, "RB0", 2) == "1"; },
            "the workbook restored"))
            << "run " << run;
        builder->send(kF10);
        ASSERT_TRUE(builder->waitFor("Do you want to save the current SCL workbook " + book + "?"));
        builder->send(kTab + kEnter); // No
        ASSERT_NO_FATAL_FAILURE(kytest::expectExit(*builder, 0));
    }
}

// While a dialog is open the host's keys do nothing: no second dialog on
// the first, no close under it.
TEST_F(KyhostKeys, HostKeysWaitForAnOpenDialog)
{
    auto builder = host(kBuilder, cFolder + "/builder");
    ASSERT_TRUE(builder->waitFor("Repeat"));
    builder->send(kF5); // Load: nothing to overwrite, so the file dialog at once
    ASSERT_TRUE(builder->waitFor("File name:"));
    builder->send(kF5 + kF7 + kF10);
    builder->send(kEscape);
    ASSERT_TRUE(builder->waitUntil(
        [](const TerminalScreen &s) { return !s.contains("File name:") && s.contains("[Untitled]"); },
        "the one dialog gone and the window still there"));
    closeWithF10(*builder);
}

// A save that fails has still named the scenario: the caption says which
// file the next save goes to.
TEST_F(KyhostKeys, AFailedSaveShowsTheFileInUse)
{
    const std::string space = cFolder + "/controller";
    auto controller = host(kController, space);
    ASSERT_TRUE(controller->waitFor("[Untitled]"));
    // From the grid past its last cells and Delete row to Save Scenario.
    controller->send(kTab + kTab + kTab + kTab + kTab + kTab);
    ASSERT_TRUE(controller->waitUntil([](const TerminalScreen &s) { return chosen(s, "[Save Scenario]"); },
                                      "the focus on Save Scenario"));
    controller->send(kEnter);
    ASSERT_TRUE(controller->waitFor("File name:"));
    controller->send(space + "/none/x.stc" + kEnter);
    ASSERT_TRUE(controller->waitFor("Error saving Stimulus Scenario file."));
    controller->send(kEnter);
    ASSERT_TRUE(controller->waitUntil(
        [](const TerminalScreen &s) { return s.contains("/.../x.stc") && !s.contains("Error saving"); },
        "the caption naming the file"));
    EXPECT_FALSE(controller->screen().contains("[Untitled]"));
    closeWithF10(*controller);
}

// The controller's grid by keys: Enter edits a cell, F2 too, and text typed
// into a fresh editor replaces what it held; Left from the first cell
// reaches the row's Fire button, which Enter and Space press once each.
TEST_F(KyhostKeys, TheControllersGridByKeys)
{
    const std::string space = cFolder + "/controller";
    auto controller = host(kController, space);
    ASSERT_TRUE(controller->waitFor("Opt Edit"));
    controller->send(kF4);
    ASSERT_TRUE(controller->waitFor("RC2"));
    controller->send(kDown + kDown + kEnter + kRight + kF4);
    ASSERT_TRUE(controller->waitFor("Pulse Low"));
    controller->send(kDown + kDown + kDown + kEnter); // Pulse High
    ASSERT_TRUE(controller->waitUntil(
        [](const TerminalScreen &s) { return cellUnder(s, "Action", 1) == "Pulse High" && !s.contains("Pulse Low"); },
        "Pulse High chosen"));
    // F2 on the width puts "1" in it; typing replaces the "1".
    controller->send(kRight + kF2);
    ASSERT_TRUE(controller->waitUntil([](const TerminalScreen &s) { return cellUnder(s, "Width", 1) == "1_"; },
                                      "the width's editor"));
    controller->send("25" + kEnter);
    ASSERT_TRUE(controller->waitUntil([](const TerminalScreen &s) { return cellUnder(s, "Width", 1) == "25"; },
                                      "the typed width"));
    EXPECT_EQ(cellUnder(controller->screen(), "Units", 1), "cyc");
    // Enter on the comment edits it; the first key replaces "Opt Edit".
    controller->send(kRight + kRight + kEnter);
    controller->send("go" + kEnter);
    ASSERT_TRUE(controller->waitUntil([](const TerminalScreen &s) { return cellUnder(s, "Comments", 1) == "go"; },
                                      "the new comment"));

    controller->send(kLeft + kLeft + kLeft + kLeft + kLeft);
    ASSERT_TRUE(controller->waitUntil([](const TerminalScreen &s) { return chosen(s, "[         >         ]"); },
                                      "the cursor on row 1's button"));
    const std::string log = space + "/simulator.log";
    const std::string fired = "report \"Asynchronous Stimulus RC2: go fired.\";\n"
                              "if RC2 == '0' then\nRC2 <= '1';\nwait for 25 ic;\nRC2 <= '0';\nend if;\nwait;\n";
    controller->send(kEnter);
    ASSERT_TRUE(controller->waitUntil([&](const TerminalScreen &) { return count(readFile(log), fired) == 1; },
                                      "the row fired by Enter"));
    controller->send(" ");
    ASSERT_TRUE(controller->waitUntil([&](const TerminalScreen &) { return count(readFile(log), fired) == 2; },
                                      "the row fired by Space"));
    // Right goes back into the cells: typing edits the pin, not the button.
    controller->send(kRight);
    ASSERT_TRUE(controller->waitUntil([](const TerminalScreen &s) { return chosen(s, "RC2"); }, "the pin current"));
    closeWithF10(*controller);
    EXPECT_EQ(count(readFile(log), "AppendSCL("), 2u);
}

// The builder's Enable boxes: Space toggles one once.
TEST_F(KyhostKeys, SpaceTogglesACheckBoxCellOnce)
{
    auto builder = host(kBuilder, cFolder + "/builder");
    ASSERT_TRUE(builder->waitFor("Repeat"));
    // The tabs have the focus: to the Advanced page and into its grid.
    builder->send(kRight);
    ASSERT_TRUE(builder->waitFor("Define Triggers"));
    builder->send(kTab + kLeft);
    ASSERT_TRUE(builder->waitUntil([](const TerminalScreen &s) { return chosen(s, "[ ]"); }, "the first Enable box"));
    builder->send(" ");
    ASSERT_TRUE(builder->waitUntil([](const TerminalScreen &s) { return chosen(s, "[x]"); }, "the box checked"));
    builder->send(" ");
    ASSERT_TRUE(builder->waitUntil([](const TerminalScreen &s) { return chosen(s, "[ ]") && !s.contains("[x]"); },
                                   "the box clear again"));
    closeWithF10(*builder);
}

// At the size the README gives, every title and label shows whole.
TEST_F(KyhostKeys, TheBuilderShowsWholeAtItsMinimumSize)
{
    auto builder = host(kBuilder, cFolder + "/builder", 35, 112);
    ASSERT_TRUE(builder->waitFor("Repeat"));
    for (const char *whole : {"Pin / Register Actions", "Advanced Pin / Register", "Clock Stimulus",
                              "Register Injection", "Register Trace", "Time      Click here to Add Signals ", "Time Units cyc", "[ ] Repeat after ",
                              "[Generate SCL From Workbook]", "[Exit]"})
        EXPECT_TRUE(builder->screen().contains(whole)) << whole << "\n" << builder->screen().text();
    builder->send(kRight);
    ASSERT_TRUE(builder->waitFor("Define Triggers"));
    EXPECT_TRUE(builder->screen().contains("Enable Condition")) << builder->screen().text();
    builder->send(kRight);
    ASSERT_TRUE(builder->waitFor("(*) At Start "));
    closeWithF10(*builder);
}

} // namespace
