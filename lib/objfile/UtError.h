#ifndef KY_UTERROR_H
#define KY_UTERROR_H

#include <sstream>
#include <string>

// Diagnostics of every console tool: counts errors and warnings, prints them
// on standard output and ends the run with the closing summary.
class Error
{
public:
    enum Type { error = 0, warning = 1 };

    static void verbose(bool on) { cVerbose = on; }
    static void quiet(bool on) { cQuiet = on; }
    static bool isQuiet() { return cQuiet; }
    static int errors() { return cErrors; }
    static int warnings() { return cWarnings; }

    // `location` names the reporting operation; it is never printed.
    static void report(Type type, const std::string &location, const std::string &message, bool fatal);
    // The stream's text is copied; the caller keeps its stream.
    static void report(Type type, const std::string &location, const std::ostringstream &message, bool fatal);

    // True when everything written to standard output so far got there.
    // Otherwise reports "Could not write to standard output." as an error,
    // on standard error as well, where it can still be read, and is false.
    static bool standardOutputWritten();

    // Prints the summary, removes every live temporary output file and ends
    // the process; with a terminate handler set, that handler is called
    // instead of ending the process. It must not return (a test throws, a
    // fuzz target jumps back); if it does, the process ends all the same.
    [[noreturn]] static void terminate(int status);

    using TerminateHandler = void (*)(int status);
    // Sets the handler (null: end the process) and returns the previous one.
    static TerminateHandler setTerminateHandler(TerminateHandler handler);

private:
    static int cErrors;
    static int cWarnings;
    static bool cVerbose;
    static bool cQuiet;
    static TerminateHandler cTerminateHandler;
};

#endif
