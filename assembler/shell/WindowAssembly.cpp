#include "WindowAssembly.h"

#include "KYASM.h"
#include "NewTypes.h"

#include "tui/Terminal.h"

int32_t runWindowAssembly(const std::string &options, const std::string &source, MessageSink &messages,
                          StatusSink &status, AbortPoll &abort)
{
    SystemEnv env;
    AsmState st(messages, status, abort, env);
    st.cCommandLineMode = false;
    runInStatusWindow(st, tokenizeOptionText(options), source);
    return st.cExitCode;
}

bool windowModeAvailable()
{
    return kp::tui::Terminal::available();
}
