#ifndef KY_WINDOWSHELL_H
#define KY_WINDOWSHELL_H

#include "AsmPorts.h"
#include "FormMain.h"
#include "FormProgress.h"
#include "WindowMessages.h"

#include <cstdint>
#include <functional>
#include <string>

// What an assembly leaves the window to do: end the program with this exit
// code, at once when the driver refused to start, else once the user is done
// with the status window.
struct AssemblyOutcome
{
    int32_t cExitCode = 1;
    bool cEndAtOnce = false;
};

// Runs one assembly of an option text and a source name with the given
// boxes, status and abort poll.
using AssemblyRunner = std::function<AssemblyOutcome(const std::string &options, const std::string &source,
                                                     MessageSink &messages, StatusSink &status, AbortPoll &abort)>;

// The assembler's windows and the road from the main window through an
// assembly in the status window to the end of the program.
class WindowShell
{
public:
    // `pump` gives the front end its turn while an assembly runs.
    WindowShell(AssemblyRunner runner, std::string iniFile, std::function<void()> pump);
    WindowShell(const WindowShell &) = delete;
    WindowShell &operator=(const WindowShell &) = delete;

    // Window mode's start: caption, processor list and settings.
    void start();

    // Hides the main window for good, runs the assembly with the status
    // window live, then waits for OK (or, when the assembly was quiet and
    // shows no buttons, half a second) and ends the program.
    void RunInStatusWindow(const std::string &options, const std::string &source);

    TFormMain &main() { return cMain; }
    TFormProgress &progress() { return cProgress; }
    MessageSink &messages() { return cMessages; }
    bool ended() const { return cMain.ended(); }
    int32_t exitCode() const { return cMain.exitCode(); }

private:
    // Lets the windows run until the program ends.
    void waitForExit();

    AssemblyRunner cRunner;
    WindowMessages cMessages;
    TFormMain cMain;
    TFormProgress cProgress;
};

// Window mode in the terminal: the main window until Exit or the end of an
// assembly. The program's exit code; 1 when there is no terminal.
int32_t runWindowMode(const AssemblyRunner &runner);

#endif
