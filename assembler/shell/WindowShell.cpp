/*
 * Connects the main window, the status window and the assembly runner through callbacks, and
 * carries window mode from opening the terminal to the exit code. A run asked for by the main
 * window comes back through cRunInStatusWindow; the runner then gets the status form both as its
 * sink and as its abort poll. Afterwards the shell waits until the main form reports that it has
 * ended.
 */
#include "WindowShell.h"

#include "FormHelpDlg.h"

#include "tui/FrontEnd.h"
#include "ui/Ui.h"

#include <cstdio>
#include <exception>

using namespace kp::ui;

namespace {

// The quiet end: the outcome stays on the screen this long.
constexpr uint32_t kQuietMs = 500;
constexpr uintptr_t kQuietTimer = 1;

} // namespace

WindowShell::WindowShell(AssemblyRunner runner, std::string iniFile, std::function<void()> pump)
    : cRunner(std::move(runner)), cMain(cMessages, std::move(iniFile))
{
    cProgress.cPump = std::move(pump);
    cProgress.cOnExit = [this] { cMain.ExitProgram(); };
    cProgress.cOnHelp = [this] { TFormHelpDlg::ShowModal(&cProgress.form(), TFormHelpDlg::kFaqPage); };
    cMain.cShowHelp = [this](int page) { TFormHelpDlg::ShowModal(&cMain.form(), page); };
    cMain.cRunInStatusWindow = [this](const std::string &options, const std::string &source) {
        RunInStatusWindow(options, source);
    };
}

void WindowShell::start()
{
    cMain.FormCreate();
}

void WindowShell::RunInStatusWindow(const std::string &options, const std::string &source)
{
    cProgress.clearCancel();
    cMain.form().show(false);
    cProgress.showForm();
    cProgress.resetCounts();
    AssemblyOutcome outcome;
    try {
        outcome = cRunner(options, source, cMessages, cProgress, cProgress);
    } catch (const std::exception &) {
        // The driver catches the faults of an assembly itself; whatever
        // still gets here ends the assembly as a failure, not the window.
        cMessages.showError("Unknown Error");
        cProgress.setStatusText("Assembler Error.");
        cProgress.setStatusColour(StatusSink::Colour::Failure);
        cProgress.showButtons();
    }
    // After an exception outcome still has its defaults, so the exit code is 1 and the window
    // stays for the user. The code is set before any of the ways out below.
    cMain.setExitCode(outcome.cExitCode);
    if (outcome.cEndAtOnce) {
        cMain.EndAtOnce();
        return;
    }
    // OK is still hidden when showButtons was never called, so the timer has to end the program.
    if (!cProgress.control(TFormProgress::kOK).isVisible())
        setTimer(&cProgress.form(), kQuietTimer, kQuietMs, [this](Window *window, uintptr_t id) {
            killTimer(window, id);
            cMain.ExitProgram();
        });
    waitForExit();
}

void WindowShell::waitForExit()
{
    while (!cMain.ended()) {
        pumpUntilIdle();
        if (cMain.ended())
            break;
        // Nothing more can come (no one to press OK): the program ends.
        ModalDriver *driver = modalDriver();
        if (!driver || !driver->idle(cProgress.form()))
            cMain.ExitProgram();
    }
    // The user may close the form before the half second is up, which leaves the timer pending.
    killTimer(&cProgress.form(), kQuietTimer);
}

int32_t runWindowMode(const AssemblyRunner &runner)
{
    kp::tui::FrontEnd frontEnd;
    if (!frontEnd.open()) {
        std::fprintf(stderr, "kyasmwin: there is no terminal to show the window in.\n");
        return 1;
    }
    int32_t exitCode = 0;
    {
        // The shell's pump refers to frontEnd, so the inner scope destroys the shell before the
        // front end closes; the exit code is copied out first.
        WindowShell shell(runner, IniFileName(), [&frontEnd] { frontEnd.pump(); });
        shell.start();
        frontEnd.run(shell.main().form());
        pumpUntilIdle();
        exitCode = shell.exitCode();
    }
    frontEnd.close();
    return exitCode;
}
