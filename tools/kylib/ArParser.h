#ifndef KY_ARPARSER_H
#define KY_ARPARSER_H

#include "ArParserClient.h"

#include <string>

// The librarian's command line: an optional quiet switch, one command, the
// library and the member names. Usage errors and the help end the program.
class ArParser
{
public:
    // Hands at most one command to `client`; returns without one only in
    // quiet mode when the arguments name no command.
    void parse(int argc, const char *const argv[], ArParserClient &client);

    // Reports `message` (the usage line when empty) and ends with status 1.
    [[noreturn]] static void usage(const std::string &message);
    // Prints the help text and ends with status 1, without the summary.
    [[noreturn]] static void showHelp();

    // True for the exact quiet switches "-q", "/q", "-Q" and "/Q".
    static bool isQuietOption(const std::string &arg);

    static bool isObjectFile(const std::string &name);
    static bool isArchiveFile(const std::string &name);
    static bool isFile(const std::string &name);
    static bool isNum(const std::string &text);

    static const char *const cUsageLine;
};

#endif
