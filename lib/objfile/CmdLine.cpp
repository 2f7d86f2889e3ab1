/*
 * Sorts arguments by their first character, with a file system lookup settling a leading slash.
 */
#include "CmdLine.h"

#include <sys/stat.h>

#include "UtError.h"

bool isOptionArg(const std::string &arg)
{
    if (arg.empty())
        return false;
    if (arg[0] == '-')
        return true;
    if (arg[0] != '/')
        return false;
    struct stat info;
    return stat(arg.c_str(), &info) != 0;
}

bool isQuietOption(const std::string &arg)
{
    // If a file or folder /q exists, "/q" is a path and fails the second test.
    return (arg == "-q" || arg == "/q" || arg == "-Q" || arg == "/Q") && isOptionArg(arg);
}

void preScanQuiet(int argc, const char *const argv[])
{
    for (int i = 0; i < argc; ++i)
        if (isQuietOption(argv[i]))
            Error::quiet(true);
}
