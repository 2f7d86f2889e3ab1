#ifndef KY_PARSER_H
#define KY_PARSER_H

#include "MemTarg.h"
#include "ParserClient.h"
#include "SecDesc.h"
#include "StkDesc.h"

#include <cstdint>
#include <istream>
#include <list>
#include <string>

// Turns the linker's command line, and every linker script it names, into
// calls on a ParserClient. It never returns an error: a fault of the
// command line or of a script, and every item the client refuses, is
// reported and ends the run with status 1.
class Parser
{
public:
    // Hands the request of arguments 1 to argc - 1 to `client`; returns only
    // when all of it, every script included, has been taken.
    void parse(int argc, const char *const argv[], ParserClient &client);

    // Locates and reads one linker script (and the scripts it includes),
    // handing each directive to `client` as soon as its line is read.
    void parseCmdFile(const std::string &name, ParserClient &client);

    // The directive parsers read the rest of one script line from `in`;
    // `script` and `line` place their messages.
    Memory parseMemory(std::istream &in, const std::string &keyword, const std::string &script, uint64_t line,
                       MemType type);
    SectionDesc parseSection(std::istream &in, const std::string &script, uint64_t line);
    StackDesc parseStack(std::istream &in, const std::string &script, uint64_t line);
    uint32_t parseHeap(std::istream &in, const std::string &script, uint64_t line);

    // Reports `message` as an error and ends the run with status 1.
    [[noreturn]] static void usage(const std::string &message);
    // Prints the help screen, quiet or not, and ends with status 1 without
    // the error summary.
    [[noreturn]] static void showHelp();

    // Cuts `line` at its first "//".
    static void eatComments(std::string &line);

    static bool isDir(const std::string &text);
    static bool isFile(const std::string &text);
    static bool isNum(const std::string &text);
    static bool isObjectFile(const std::string &text);
    static bool isLibraryFile(const std::string &text);
    static bool isCmdFile(const std::string &text);

    // True when `arg` is an option: it starts with "-", or with "/" and
    // names nothing that exists (an existing "/..." is an absolute path).
    static bool isOption(const std::string &arg);

#ifdef FUZZING_BUILD_MODE_UNSAFE_FOR_PRODUCTION
    // Fuzzing reads many scripts in one process, so the end of a run is
    // thrown there instead of ending the process.
    struct RunEnded
    {
        int status;
    };
#endif

private:
    // Reports `message` as a fatal error from `origin` and ends the run.
    [[noreturn]] static void fatal(const std::string &origin, const std::string &message);
    [[noreturn]] static void endRun(int status, bool summary);

    // The name under which the script `name` is found, or an empty text.
    std::string locateCmdFile(const std::string &name) const;
    void parseDirectives(std::istream &in, const std::string &script, uint64_t line, ParserClient &client);

    // Scripts read so far, named as found; each may be read once per run.
    std::list<std::string> cIncludedCmdFiles;
    // Folders searched for scripts, from "/k" options and LKRPATH directives.
    std::list<std::string> cCmdFileSearchDirs;
};

#endif
