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

namespace {

// The system's clock, unless KYASM_TEST_TIME holds a time in seconds since
// 1970: the tests fix the run's date and time with it, so that whole
// listings compare byte for byte. Anything but plain decimal digits that fit
// 32 bits is ignored.
class ProgramEnv : public SystemEnv
{
public:
    uint32_t now() override
    {
        const char *fixed = std::getenv("KYASM_TEST_TIME");
        if (!fixed || !*fixed)
            return SystemEnv::now();
        uint64_t value = 0;
        for (const char *c = fixed; *c; ++c) {
            if (*c < '0' || *c > '9')
                return SystemEnv::now();
            value = value * 10 + static_cast<uint64_t>(*c - '0');
            if (value > UINT32_MAX)
                return SystemEnv::now();
        }
        return static_cast<uint32_t>(value);
    }
};

} // namespace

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
    ProgramEnv env;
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
