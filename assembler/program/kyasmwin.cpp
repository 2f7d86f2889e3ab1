// kyasmwin: the assembler run from a command line.

#include "AsmPorts.h"
#include "KYASM.h"
#include "NewTypes.h"

#include <iostream>
#include <string>
#include <vector>

int main(int argc, char **argv)
{
    std::vector<std::string> tokens(argv + (argc > 0 ? 1 : 0), argv + argc);
    if (tokens.empty()) {
        std::cerr << "Usage: kyasmwin [options] source\n";
        return 1;
    }
    // Quiet mode is known before anything could be shown.
    bool quiet = quietRequested(tokens);
    SignalAbortPoll::install();

    ConsoleMessageSink boxes(quiet);
    ConsoleStatusSink status;
    SignalAbortPoll abort;
    SystemEnv env;
    int32_t exitCode;
    {
        AsmState st(boxes, status, abort, env);
        st.cCommandLineMode = true;
        runInStatusWindow(st, tokens, std::string());
        exitCode = st.cExitCode;
    }
    if (!quiet)
        std::cerr << status.summary() << std::flush;
    return exitCode;
}
