/*
 * Keeps the run's diagnostic state in static members shared by all callers. The stream form of
 * report() trims its text and hands it to the string form, which counts, prints and, for a fatal
 * report, goes on to terminate(). Quiet and verbose affect only what is printed: a suppressed
 * message still counts.
 */
#include "UtError.h"

#include "OutputFile.h"

#include <cstdio>
#include <cstdlib>
#include <iostream>

int Error::cErrors = 0;
int Error::cWarnings = 0;
bool Error::cVerbose = false;
bool Error::cQuiet = false;
Error::TerminateHandler Error::cTerminateHandler = nullptr;

Error::TerminateHandler Error::setTerminateHandler(TerminateHandler handler)
{
    TerminateHandler previous = cTerminateHandler;
    cTerminateHandler = handler;
    return previous;
}

void Error::report(Type type, const std::string & /*location*/, const std::string &message, bool fatal)
{
    if (type == warning) {
        ++cWarnings;
        if (!cQuiet && cVerbose)
            std::cout << "Warning - " << message << '\n';
    } else {
        ++cErrors;
        if (!cQuiet)
            std::cout << "Error - " << message << '\n';
    }
    if (!cQuiet)
        std::cout.flush();
    // This holds for warnings too: a fatal one ends the run with status 1, even when nothing was
    // printed.
    if (fatal)
        terminate(1);
}

void Error::report(Type type, const std::string &location, const std::ostringstream &message, bool fatal)
{
    // Callers used to end their text with a NUL; keep only what precedes one.
    std::string text = message.str();
    std::string::size_type nul = text.find('\0');
    if (nul != std::string::npos)
        text.erase(nul);
    report(type, location, text, fatal);
}

bool Error::standardOutputWritten()
{
    std::cout.flush();
    // The flush of std::cout comes first so that its bytes reach stdio before fflush() pushes them
    // out; ferror() and the stream's state also catch a write that failed earlier.
    const bool lost = std::fflush(stdout) != 0 || std::ferror(stdout) || !std::cout;
    if (!lost)
        return true;
    const char *message = "Could not write to standard output.";
    // Not fatal, so the call returns and the caller decides how to end.
    report(error, "Error::standardOutputWritten()", message, false);
    if (!cQuiet)
        std::cerr << "Error - " << message << '\n' << std::flush;
    return false;
}

void Error::terminate(int status)
{
    if (!cQuiet) {
        std::cout.flush();
        std::cout << "Errors    : " << cErrors << '\n';
        if (cVerbose)
            std::cout << "Warnings  : " << cWarnings << '\n';
        std::cout << '\n';
        std::cout.flush();
    }
    // The one way out: outputs still being written never stay behind.
    OutputFile::removeTemporaries();
    if (cTerminateHandler)
        cTerminateHandler(status);
    std::exit(status);
}
