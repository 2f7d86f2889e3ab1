/*
 * Walks the command line once from left to right, passing input files and option values to the
 * client as they are met and reading each linker script on the spot. Options that concern only
 * listing and hex output are remembered and compared after the walk. Every fault goes through
 * usage() or fatal() to endRun(), which does not return, so the code after such a call can rely on
 * the tested condition. The small classifiers at the end judge a text mostly by its form and are
 * shared with the script reader.
 */
#include "Parser.h"

#include "CmdLine.h"

#include "FileInfo.h"
#include "ShownText.h"
#include "UtError.h"
#include "UtMisc.h"

#include <cstdlib>
#include <iostream>
#include <sys/stat.h>

namespace {

// The options "/a", "/n", "/w" and "/x" only ever warn about each other: no
// listing, hex or COD file is written by the linker.
struct IgnoredOptions
{
    bool hexFormat = false;
    bool pageLength = false;
    bool noCod = false;
    bool noHex = false;
};

// The comparison is exact, so a format written in lower case is refused.
bool isHexFormat(const std::string &text)
{
    return text == "INHX8M" || text == "INHX8S" || text == "INHX32";
}

} // namespace

// Order matters to the caller: a folder given with "/k" is searched only for scripts named after
// it, because a script is located and read the moment its argument is reached.
void Parser::parse(int argc, const char *const argv[], ParserClient &client)
{
    IgnoredOptions ignored;
    bool cmdFileGiven = false;
    std::string error;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (!isOption(arg)) {
            if (isObjectFile(arg)) {
                if (!client.AddObjectFile(arg, error))
                    usage(error);
            } else if (isLibraryFile(arg)) {
                if (!client.AddLibraryFile(arg, error))
                    usage(error);
            } else if (isCmdFile(arg)) {
                // Read at once, so its directives come before the items of
                // later arguments.
                parseCmdFile(arg, client);
                cmdFileGiven = true;
            } else {
                usage("unrecognized input: " + arg);
            }
            continue;
        }

        // The value of an option follows its letter, or is the next
        // argument, taken whatever it looks like.
        auto value = [&]() -> std::string {
            // With "/oprog" the value is "prog"; with "/o" alone the next argument is consumed by
            // moving the loop's own index, so the walk does not see it again. When no argument is
            // left the value is empty, and it is up to the caller to refuse it. Call this only
            // once per option, since a second call could consume another argument.
            if (arg.size() > 2)
                return arg.substr(2);
            return i + 1 < argc ? std::string(argv[++i]) : std::string();
        };
        // A lone "-" has no letter and ends up in the default case as an unknown switch.
        const char letter = arg.size() > 1 ? asciiLower(arg[1]) : '\0';
        switch (letter) {
        case 'h':
        case '?':
            // Does not return, so control cannot run on into the next case.
            showHelp();
        case 'o': {
            const std::string name = value();
            if (!isFile(name))
                usage("-o switch requires <filename>");
            if (!client.AddOutputFile(name, error))
                usage(error);
            break;
        }
        case 'm': {
            const std::string name = value();
            if (!isFile(name))
                usage("-m switch requires <filename>");
            if (!client.AddMapFile(name, error))
                usage(error);
            break;
        }
        case 'l': {
            const std::list<std::string> dirs = split(value(), ';');
            if (dirs.empty())
                usage("-l switch requires <pathlist>");
            for (const std::string &dir : dirs) {
                if (!isDir(dir))
                    usage("-l switch requires <pathlist>");
                if (!client.AddLibPath(dir, error))
                    usage(error);
            }
            break;
        }
        case 'k': {
            const std::list<std::string> dirs = split(value(), ';');
            if (dirs.empty())
                usage("-k switch requires <pathlist>");
            for (const std::string &dir : dirs) {
                if (!isDir(dir))
                    usage("-k switch requires <pathlist>");
                cCmdFileSearchDirs.push_back(dir);
            }
            break;
        }
        case 'n':
            ignored.pageLength = true;
            // The value has no further use, but it must still be fetched: otherwise the "60" of
            // "/n 60" would be taken for an input file and refused.
            if (!isNum(value()))
                usage("-n switch requires <length>");
            break;
        case 'a':
            ignored.hexFormat = true;
            if (!isHexFormat(value()))
                usage("-a switch requires <hexformat>");
            break;
        case 'd':
            break;
        case 'w':
            ignored.noCod = true;
            break;
        case 'x':
            ignored.noHex = true;
            break;
        case 'q':
            Error::quiet(true);
            break;
        case 'v':
            Error::verbose(true);
            break;
        case 's':
            if (!client.AddStrip(true, error))
                usage(error);
            break;
        default: {
            std::string shown = arg;
            // The letter is shown in lower case, as it was compared; a lone "-" has no second
            // character to replace.
            if (shown.size() > 1)
                shown[1] = letter;
            usage("unknown switch: " + shown);
        }
        }
    }

    // Tested before the missing script, so that a run without arguments shows the help instead of
    // an error.
    if (argc < 2)
        showHelp();
    // Only scripts named on the command line count here. The client has already received all other
    // items by the time this ends the run.
    if (!cmdFileGiven)
        usage("linker command file required.");
    // Compared after the loop, so the warning comes whichever of the two options was given first.
    if (ignored.hexFormat && ignored.noHex)
        Error::report(Error::warning, "main()", "'/a' command line option ignored with '/x'", false);
    if (ignored.pageLength && ignored.noCod)
        Error::report(Error::warning, "main()", "'/n' command line option ignored with '/w'", false);
}

void Parser::usage(const std::string &message)
{
    fatal("Parser::usage()", message);
}

void Parser::showHelp()
{
    static const char *const lines[] = {
        "Syntax:   kylink { cmdfile | [objfile] | [libfile] | [option] } ...  ",
        "  'cmdfile' is the name of a linker command file.              ",
        "       All linker command files must have the extension '.lkr' ",
        "  'objfile' is the name of an assembler or compiler generated object file. ",
        "       All object files must have the extension '.o'.          ",
        "  'libfile' is the name of a librarian created library file.   ",
        "       All library files must have the extension '.lib'.       ",
        "  'option'  is a linker command line option described below.   ",
        "",
        "Linker command line options:                                   ",
        "   /o <filename>   : specify output file 'filename', default is 'a.out'  ",
        "   /m <filename>   : create map file 'filename'                          ",
        "   /l <pathlist>   : list of directories to search for library/object files",
        "   /k <pathlist>   : list of directories to search for linker command files",
        "   /n <length>     : number of lines per listing page (0 = no pagination)",
        "   /h, /?          : show this help screen                   ",
        "   /a <hexformat>  : specify format of hex programming file  ",
        "                     valid formats are INHX8M, INHX8S, INHX32",
        "   /d              : do not create listing file              ",
        "   /w              : do not invoke KY2COD (no .COD or .LST file)",
        "   /x              : do not invoke KY2HEX (no .HEX, .HXL, or .HXH file)",
        "   /q              : quiet mode operation (display no warnings or errors)",
        "   /v              : verbose mode operation (display all warnings and errors)",
    };
    // Asked for explicitly, the help shows even in quiet mode.
    for (const char *line : lines)
        std::cout << line << '\n';
    std::cout.flush();
    // Status 1 even though the help was asked for; a caller cannot take a help run for a finished
    // link.
    endRun(1, false);
}

void Parser::fatal(const std::string &origin, const std::string &message)
{
    // A message may echo any bytes of a script; none reaches the terminal raw.
    Error::report(Error::error, origin, shownText(message), false);
    endRun(1, true);
}

// The single way out for help and errors alike. The fuzzing build throws, which unwinds the
// callers and destroys their locals; std::exit() does not unwind, so an open script is not closed
// by its owner there. The exit call also follows the summary, which keeps the promise not to
// return whatever terminate() does.
void Parser::endRun(int status, bool summary)
{
#ifdef FUZZING_BUILD_MODE_UNSAFE_FOR_PRODUCTION
    (void)summary;
    throw RunEnded{status};
#else
    if (summary)
        Error::terminate(status);
    std::exit(status);
#endif
}

bool Parser::isDir(const std::string &text)
{
    // Whether the folder exists is left to whoever searches it.
    return !text.empty();
}

bool Parser::isFile(const std::string &text)
{
    // Only asks that the path has a file name part; whether the file exists or can be written is
    // not looked at here.
    return !FileInfo(text).name().empty();
}

// Accepts plain decimal digits only: "60" passes, while "-1", "0x3C" and an empty text do not. The
// size of the number is not limited.
bool Parser::isNum(const std::string &text)
{
    if (text.empty())
        return false;
    for (char c : text)
        if (c < '0' || c > '9')
            return false;
    return true;
}

bool Parser::isObjectFile(const std::string &text)
{
    const FileInfo info(text);
    // The length test refuses a bare ".o", which is an extension with no name before it. The
    // library and script tests below do the same for their longer extensions, and none of the
    // three opens the file.
    return info.name().size() > 2 && equalsNoCase(info.ext(), ".o");
}

bool Parser::isLibraryFile(const std::string &text)
{
    const FileInfo info(text);
    return info.name().size() > 4 && equalsNoCase(info.ext(), ".lib");
}

bool Parser::isCmdFile(const std::string &text)
{
    const FileInfo info(text);
    return info.name().size() > 4 && equalsNoCase(info.ext(), ".lkr");
}

bool Parser::isOption(const std::string &arg)
{
    return isOptionArg(arg);
}
