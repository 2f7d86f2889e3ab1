/*
 * Turns the librarian's argument vector into one AddCommand call on the client. A single index
 * moves forward through the switches, the command, the library and the members, so their order on
 * the command line is fixed. Bad input leaves through usage() or showHelp(); neither returns, so
 * the code after each check relies on it having passed.
 */
#include "ArParser.h"

#include "CmdLine.h"
#include "FileInfo.h"
#include "UtError.h"
#include "UtMisc.h"

#include <cstdlib>
#include <iostream>
#include <list>

const char *const ArParser::cUsageLine = "Usage:  kylib [/q] /{ctdrx} LIBRARY [MEMBER...] ";

void ArParser::parse(int argc, const char *const argv[], ArParserClient &client)
{
    int i = 1;
    bool haveCommand = false;
    ArParserClient::Command cmd = ArParserClient::create;
    // Only switches may stand before the command; anything else, a file
    // name included, asks for the help.
    for (; i < argc && !haveCommand; ++i) {
        std::string arg = argv[i];
        if (!isOptionArg(arg))
            showHelp();
        // Only the letter after the switch character is folded, so "/R" equals "/r", while a
        // longer word such as "/rx" matches nothing and brings up the help.
        if (arg.size() > 1)
            arg[1] = asciiLower(arg[1]);
        const std::string option = arg.substr(1);
        if (option == "q") {
            Error::quiet(true);
            continue;
        }
        if (option == "c")
            cmd = ArParserClient::create;
        else if (option == "t")
            cmd = ArParserClient::list;
        else if (option == "d")
            cmd = ArParserClient::remove;
        else if (option == "r")
            cmd = ArParserClient::replace;
        else if (option == "x")
            cmd = ArParserClient::extract;
        else
            showHelp(); // "/h", "/?" and every unknown switch
        // The loop still increments before it tests this flag, so `i` ends on the library: for
        // "kylib /q /r a.lib b.o" it stops at 3.
        haveCommand = true;
    }
    if (!haveCommand) {
        if (!Error::isQuiet())
            showHelp();
        return;
    }

    // The count must be tested first, because argv[argc] is a null pointer.
    if (i >= argc || argv[i][0] == '\0' || !isArchiveFile(argv[i]))
        usage("library filename is required");
    const std::string archive = argv[i++];

    // Everything after the library is a member name; switches are no longer
    // recognised, so a late "/q" is an invalid member name.
    std::list<std::string> members;
    // An empty list is passed on as it is; Archiver::cmdExtract takes it to mean every member.
    for (; i < argc; ++i) {
        if (argv[i][0] == '\0' || !isObjectFile(argv[i]))
            usage("invalid object filename");
        members.push_back(argv[i]);
    }

    std::string error;
    // Archiver refuses without filling in `error`, in which case usage() falls back to the usage
    // line.
    if (!client.AddCommand(cmd, archive, members, error))
        usage(error);
}

void ArParser::usage(const std::string &message)
{
    Error::report(Error::error, "ArParser::usage()", message.empty() ? std::string(cUsageLine) : message, false);
    Error::terminate(1);
}

void ArParser::showHelp()
{
    static const char *const lines[] = {
        "Syntax:   kylib [/q] /{ctdrxh} LIBRARY [MEMBER...]  ",
        "  /q      : quiet mode                       ",
        "  /c      : create library LIBRARY           ",
        "  /t      : list library LIBRARY             ",
        "  /d      : delete MEMBER from LIBRARY       ",
        "  /r      : add or replace MEMBER in LIBRARY ",
        "  /x      : extract MEMBER from LIBRARY      ",
        "  /h, /?  : show this help screen            ",
    };
    // Asked for explicitly, the help shows even in quiet mode.
    for (const char *line : lines)
        std::cout << line << '\n';
    std::cout << '\n';
    std::cout.flush();
    std::exit(1);
}

bool ArParser::isQuietOption(const std::string &arg)
{
    // Without the "::" this would call itself forever.
    return ::isQuietOption(arg);
}

bool ArParser::isObjectFile(const std::string &name)
{
    FileInfo info(name);
    // More than two characters means something besides the extension: "a.o" passes, ".o" does not.
    // Archiver::readObject relies on this.
    return info.name().size() > 2 && equalsNoCase(info.ext(), ".o");
}

bool ArParser::isArchiveFile(const std::string &name)
{
    FileInfo info(name);
    return info.name().size() > 4 && equalsNoCase(info.ext(), ".lib");
}

bool ArParser::isFile(const std::string &name)
{
    return !FileInfo(name).name().empty();
}

bool ArParser::isNum(const std::string &text)
{
    // The loop below would accept an empty text.
    if (text.empty())
        return false;
    for (char c : text)
        if (c < '0' || c > '9')
            return false;
    return true;
}
