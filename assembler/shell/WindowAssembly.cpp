#include "WindowAssembly.h"

#include "KYASM.h"
#include "NewTypes.h"

#include "tui/Terminal.h"

AssemblyOutcome runWindowAssembly(const std::string &options, const std::string &source, MessageSink &messages,
                          StatusSink &status, AbortPoll &abort)
{
    SystemEnv env;
    AsmState st(messages, status, abort, env);
    st.opt.cCommandLineMode = false;
    runInStatusWindow(st, tokenizeOptionText(options), source);
    // A source name the window cannot take ends the program at once.
    return AssemblyOutcome{st.cExitCode, st.cEndProgram};
}

bool windowModeAvailable()
{
    return kp::tui::Terminal::available();
}
