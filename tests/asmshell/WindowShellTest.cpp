// The road through an assembly: the main window hands its options to the
// driver, the status window runs live and the program ends through OK, the
// quiet pause, or Exit.

#include "ShellFixture.h"

#include "FormHelpDlg.h"
#include "WindowShell.h"

#include "ui/FakeClock.h"
#include "ui/Gestures.h"

#include <stdexcept>

namespace {

using namespace kp::ui;
using shelltest::ShellTest;

// A driver stand-in: records what it was given and plays an assembly on
// the status sink, polling the abort flag once per "line".
struct FakeAssembly
{
    // Runs cLines turns of count, hook and poll, then reports the end as a front end would:
    // progress, buttons unless quiet, closing text and totals. With the default three lines and no
    // abort, cLinesDone is 3 and the status window shows "3" lines.
    AssemblyOutcome operator()(const std::string &options, const std::string &source, MessageSink &, StatusSink &status,
                       AbortPoll &abort)
    {
        cOptions = options;
        cSource = source;
        status.setStatusText("Assembling...");
        status.setCurrentFile(source);
        bool aborted = false;
        // An abort ends the loop after the line whose poll reported it, so that line is still
        // counted in cLinesDone.
        for (int line = 1; line <= cLines && !aborted; ++line) {
            ++cLinesDone;
            // The hook runs before the poll, so time it lets pass is already visible to the poll
            // of the same line.
            if (cEachLine)
                cEachLine();
            aborted = abort.abortRequested();
        }
        status.setProgress(100);
        // A quiet run leaves the buttons hidden, so nobody can press OK and the shell has to end
        // by itself.
        if (!cQuiet)
            status.showButtons();
        status.setStatusText(aborted ? "User Abort." : "Assembly Successful.");
        status.showTotals(0, 0, 0, 0, 0, static_cast<uint32_t>(cLinesDone));
        // An abort gives exit code 1 whatever cExitCode says. The false lets the status window
        // stay up after the run; the test of a refusing driver returns true there and the program
        // ends at once.
        return AssemblyOutcome{aborted ? 1 : cExitCode, false};
    }

    int cLines = 3;
    bool cQuiet = false;
    int32_t cExitCode = 0;
    // Counts on over repeated calls, as the call operator does not reset it. Tests also read it
    // from the pump while an assembly is running.
    int cLinesDone = 0;
    // Called once per line when set; left empty, the lines pass without any effect on the clock.
    std::function<void()> cEachLine;
    std::string cOptions;
    std::string cSource;
};

class WindowShellTest : public ShellTest
{
protected:
    WindowShell &start(std::function<void()> pump = {}, AssemblyRunner runner = {})
    {
        if (!runner)
            runner = std::ref(cAssembly);
        cShell = std::make_unique<WindowShell>(std::move(runner), cIni, std::move(pump));
        cShell->start();
        pumpUntilIdle();
        return *cShell;
    }
    // Types the source name and presses Assemble. The assembly and the wait in the status window
    // happen within the click, so the tests can check the shell's end right after this returns.
    void assemble(WindowShell &shell, const std::string &source)
    {
        shell.main().cSourceFile->setText(source);
        gesture::click(*shell.main().form().item(TFormMain::kAssemble));
    }

    // Declared before cShell so that it is destroyed after it: the shell may hold a reference to
    // this object.
    FakeAssembly cAssembly;
    std::unique_ptr<WindowShell> cShell;
};

TEST_F(WindowShellTest, AssembleRunsTheDriverInTheStatusWindowUntilOK)
{
    WindowShell &shell = start();
    cDriver.then([&](Window &modal) {
        EXPECT_EQ(&modal, &shell.progress().form());
        EXPECT_FALSE(shell.main().form().isVisible());
        EXPECT_TRUE(shell.progress().form().isVisible());
        EXPECT_EQ(shell.progress().control(TFormProgress::kCurrentOperation).text(), "Assembly Successful.");
        // The window shows the file name in capitals, while the driver is handed the name as
        // typed; cSource is checked for that below.
        EXPECT_EQ(shell.progress().control(TFormProgress::kCurrentFile).text(), "PROG.ASM");
        EXPECT_EQ(shell.progress().control(TFormProgress::kNumLines).text(), "3");
        EXPECT_FALSE(shell.ended());
        gesture::keyDown(VK_RETURN); // OK has the focus
    });
    assemble(shell, "prog.asm");
    EXPECT_TRUE(shell.ended());
    EXPECT_EQ(shell.exitCode(), 0);
    // The option string begins with the source name, gives the switches their defaults and ends in
    // a space.
    EXPECT_EQ(cAssembly.cOptions, "prog.asm /c+ /y- /e+ /l+ /x- /o- /t8 ");
    EXPECT_EQ(cAssembly.cSource, "prog.asm");
    EXPECT_TRUE(shell.main().form().ended());
    EXPECT_NE(kytest::readFile(cIni).find("SourceFile=prog.asm\r\n"), std::string::npos);
}

TEST_F(WindowShellTest, TheExitCodeOfTheAssemblyEndsTheProgram)
{
    cAssembly.cExitCode = 1;
    WindowShell &shell = start();
    // With saving switched off, the settings file must be missing or empty afterwards, which the
    // last expectation checks.
    shell.main().cSaveSettings->setChecked(false);
    cDriver.then([&](Window &) { gesture::click(shell.progress().control(TFormProgress::kOK)); });
    assemble(shell, "bad.asm");
    EXPECT_TRUE(shell.ended());
    EXPECT_EQ(shell.exitCode(), 1);
    EXPECT_FALSE(kytest::fileExists(cIni) && !kytest::readFile(cIni).empty());
}

TEST_F(WindowShellTest, CancelStopsTheAssemblyBetweenLines)
{
    // Each line takes a millisecond; the user presses Cancel once 100 have
    // passed, and the front end sees it at its next turn.
    FakeClock clock;
    cAssembly.cLines = 1000;
    cAssembly.cEachLine = [&] { clock.advance(1); };
    int pressedAt = 0;
    // The pump is built before start() has returned the shell, so it goes through this pointer. It
    // is not followed while still null, because the pump first asks for 100 finished lines and
    // none are done before assemble().
    WindowShell *shell = nullptr;
    WindowShell &started = start([&] {
        // pressedAt doubles as the flag that Cancel was pressed, which keeps later turns of the
        // pump from pressing it again.
        if (cAssembly.cLinesDone >= 100 && !pressedAt) {
            pressedAt = cAssembly.cLinesDone;
            gesture::click(shell->progress().control(TFormProgress::kCancel));
        }
    });
    shell = &started;
    cDriver.then([&](Window &) {
        EXPECT_EQ(shell->progress().control(TFormProgress::kCurrentOperation).text(), "User Abort.");
        gesture::click(shell->progress().control(TFormProgress::kOK));
    });
    assemble(started, "long.asm");
    // Seen within 50 ms and one reading of the clock, and acted on at once.
    EXPECT_GE(pressedAt, 100);
    EXPECT_LE(pressedAt, 100 + TFormProgress::kPumpIntervalMs + TFormProgress::kPollsPerClockRead);
    // The poll that ran the pump must itself report the abort; one more line done would make the
    // two numbers differ.
    EXPECT_EQ(cAssembly.cLinesDone, pressedAt);
    EXPECT_EQ(started.exitCode(), 1);
}

TEST_F(WindowShellTest, QuietAssemblyEndsAfterHalfASecond)
{
    FakeClock clock;
    cAssembly.cQuiet = true;
    WindowShell &shell = start();
    cDriver.then([&](Window &) {
        EXPECT_FALSE(shell.progress().control(TFormProgress::kOK).isVisible());
        // The pause is 500 ms: after 499 the window must still be up with its closing text, and
        // the one millisecond after that must end the program inside this very step.
        clock.advance(499);
        EXPECT_FALSE(shell.ended());
        EXPECT_EQ(shell.progress().control(TFormProgress::kCurrentOperation).text(), "Assembly Successful.");
        clock.advance(1);
        EXPECT_TRUE(shell.ended());
    });
    assemble(shell, "q.asm");
    EXPECT_TRUE(shell.ended());
    EXPECT_EQ(shell.exitCode(), 0);
    // The timer has to be gone once the pause is over, or it could fire again for a window that
    // has ended.
    EXPECT_FALSE(hasTimer(&shell.progress().form(), 1));
}

TEST_F(WindowShellTest, HelpOpensTheFaqFromTheStatusWindowAndTheIntroductionFromTheMain)
{
    WindowShell &shell = start();
    cDriver.then([](Window &modal) {
        auto &help = dynamic_cast<Dialog &>(modal);
        EXPECT_EQ(TFormHelpDlg::tabSet(help).curSel(), 0);
        gesture::keyDown(VK_ESCAPE);
    });
    gesture::click(*shell.main().form().item(TFormMain::kHelp));
    EXPECT_FALSE(shell.ended());

    // This step opens the help dialog over the status window. The following step gets the help
    // dialog, and the one after it the status window again.
    cDriver.then([&](Window &) { gesture::click(shell.progress().control(TFormProgress::kHelp)); });
    cDriver.then([](Window &modal) {
        auto &help = dynamic_cast<Dialog &>(modal);
        EXPECT_EQ(TFormHelpDlg::tabSet(help).curSel(), TFormHelpDlg::kFaqPage);
        // Pages count from 0, so 6 is the last of the seven, the FAQ.
        EXPECT_EQ(TFormHelpDlg::notebook(help).activePage(), 6);
        gesture::click(*help.item(TFormHelpDlg::kOKBtn));
    });
    // Back in the status window, which still waits for OK.
    cDriver.then([&](Window &modal) {
        EXPECT_EQ(&modal, &shell.progress().form());
        EXPECT_FALSE(shell.ended());
        gesture::click(shell.progress().control(TFormProgress::kOK));
    });
    assemble(shell, "h.asm");
    EXPECT_TRUE(shell.ended());
}

// No modal step is queued here, because the program must end without waiting in the status window.
// The true in the outcome decides that, even though the runner has asked for the buttons.
TEST_F(WindowShellTest, ADriverThatRefusesToStartEndsTheProgramAtOnce)
{
    WindowShell &shell =
        start({}, [](const std::string &, const std::string &, MessageSink &messages, StatusSink &status,
                     AbortPoll &) {
            messages.showError("Source file path may not exceed 62 characters");
            status.showButtons();
            return AssemblyOutcome{1, true};
        });
    cBoxes.expect("Source file path may not exceed 62 characters", IDOK);
    assemble(shell, "x.asm");
    EXPECT_TRUE(shell.ended());
    EXPECT_EQ(shell.exitCode(), 1);
    // No way out the user chose: the settings stay as they were.
    EXPECT_EQ(kytest::readFile(cIni), "");
}

// Shows the boxes straight through the shell's message sink, without an assembly. The expected
// caption and flags tell the two kinds apart: an error icon for one, a warning icon for the other.
TEST_F(WindowShellTest, BoxesOfTheDriverAreErrorAndWarningBoxes)
{
    WindowShell &shell = start();
    cBoxes.expect("Error in parameter \"/W3\".", IDOK, std::string("Error"), MB_OK | MB_ICONERROR);
    cBoxes.expect("Warning: something", IDOK, std::string("Warning"), MB_OK | MB_ICONWARNING);
    shell.messages().showError("Error in parameter \"/W3\".");
    shell.messages().showWarning("Warning: something");
}

// An exception from the runner is turned into a message box, the text "Assembler Error." and exit
// code 1. The status window still waits for OK, as after an ordinary assembly.
TEST_F(WindowShellTest, AFaultThatEscapesTheDriverFailsTheAssemblyNotTheWindow)
{
    WindowShell &shell =
        start({}, [](const std::string &, const std::string &, MessageSink &, StatusSink &, AbortPoll &) -> AssemblyOutcome {
            throw std::runtime_error("boom");
        });
    cBoxes.expect("Unknown Error", IDOK);
    cDriver.then([&](Window &) {
        EXPECT_EQ(shell.progress().control(TFormProgress::kCurrentOperation).text(), "Assembler Error.");
        gesture::click(shell.progress().control(TFormProgress::kOK));
    });
    assemble(shell, "x.asm");
    EXPECT_TRUE(shell.ended());
    EXPECT_EQ(shell.exitCode(), 1);
}

} // namespace
