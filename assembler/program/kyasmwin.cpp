// kyasmwin: the assembler run from a command line, or from its window when
// started without arguments in a terminal.

#include "AsmPorts.h"
#include "FreshMemory.h"
#include "KYASM.h"
#include "NewTypes.h"
#include "WindowAssembly.h"
#include "WindowShell.h"

#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

int main(int argc, char **argv)
{
    reserveHeap(size_t(256) << 20);
    std::vector<std::string> tokens(argv + (argc > 0 ? 1 : 0), argv + argc);
    if (tokens.empty()) {
        if (windowModeAvailable())
            return runWindowMode(runWindowAssembly);
        // There is no window to open.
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
        st.opt.cCommandLineMode = true;
        runInStatusWindow(st, tokens, std::string());
        exitCode = st.cExitCode;
    }
    if (!quiet)
        std::cerr << status.summary() << std::flush;
    return exitCode;
}
