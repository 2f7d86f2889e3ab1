#ifndef KY_WINDOWSHELL_H
#define KY_WINDOWSHELL_H

#include "AsmPorts.h"
#include "FormMain.h"
#include "FormProgress.h"
#include "WindowMessages.h"

#include <cstdint>
#include <functional>
#include <string>

// Runs one assembly of an option text and a source name with the given
// boxes, status and abort poll; answers the program's exit code.
using AssemblyRunner = std::function<int32_t(const std::string &options, const std::string &source,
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
