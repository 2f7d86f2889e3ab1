// Runs one diagnostics scenario named on the command line.
#include "OutputFile.h"
#include "UtError.h"

#include <csignal>
#include <cstdlib>
#include <sstream>
#include <string>

int main(int argc, char **argv)
{
    // Without an argument the scenario is empty, matches no branch and reaches the final return.
    const std::string scenario = argc > 1 ? argv[1] : "";
    if (scenario == "plain") {
        Error::terminate(0);
    } else if (scenario == "mixed") {
        Error::report(Error::warning, "main()", "a warning", false);
        Error::report(Error::error, "main()", "first", false);
        std::ostringstream text;
        text << "second " << 2 << '\0' << "ignored";
        // The stream itself keeps the characters after the zero byte; the report is what stops
        // there, printing "second 2".
        Error::report(Error::error, "main()", text, false);
        Error::terminate(0);
    } else if (scenario == "verbose") {
        Error::verbose(true);
        Error::report(Error::warning, "main()", "a warning", false);
        Error::report(Error::error, "main()", "an error", false);
        Error::terminate(1);
    } else if (scenario == "fatal") {
        Error::report(Error::error, "main()", "stop here", true);
        // This text would show up in the output if the fatal report above ever returned.
        Error::report(Error::error, "main()", "never reached", false);
    } else if (scenario == "fatal-quiet") {
        Error::verbose(true);
        Error::quiet(true);
        Error::report(Error::error, "main()", "stop here", true);
    } else if (scenario == "fatal-during-write" && argc > 2) {
        // Ends through the fatal report while an output is half written.
        OutputFile out(std::string(argv[2]) + "/out.bin");
        out.write("half written");
        // The output object is still in scope here. Leaving through std::exit does not run
        // destructors of main's locals, so removing the half-written file cannot depend on this
        // object's destructor.
        Error::report(Error::error, "main()", "stop here", true);
    } else if (scenario == "signal-during-write" && argc > 3) {
        // A signal arrives while an output is half written.
        OutputFile out(std::string(argv[2]) + "/out.bin");
        out.write("half written");
        // The number comes from the third argument. The raise happens in this process, while the
        // output is still open.
        std::raise(std::atoi(argv[3]));
    } else if (scenario == "fatal-warning") {
        Error::report(Error::warning, "main()", "only a warning", true);
    } else if (scenario == "fatal-warning-verbose") {
        Error::verbose(true);
        Error::report(Error::warning, "main()", "only a warning", true);
    }
    // No expected result uses 99, so this status exposes an unknown scenario, too few arguments or
    // an ending call that came back.
    return 99;
}
