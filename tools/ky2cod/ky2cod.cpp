// ky2cod: converts a linked object file to a COD debug file and writes its
// absolute listing, both beside the object file.

#include "FreshMemory.h"
#include "Coff.h"
#include "CmdLine.h"
#include "Coff2Cod.h"
#include "UtError.h"
#include "UtMisc.h"
#include "Version.h"

#include <climits>
#include <iostream>
#include <memory>
#include <string>
#include <unistd.h>

namespace {

struct CommandLine
{
    int32_t pageLength = 0;
    bool pageLengthGiven = false;
    bool noListing = false;
    std::string coffName;
};

// An argument that starts with "/" but names an existing file or folder is
// an absolute path, not an option.
// Leading blanks, an optional sign and the digits that follow; anything
// else reads 0. Values beyond 32 bits are held at the nearest limit.
int32_t readNumber(const std::string &text)
{
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    int64_t value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
        value = std::min<int64_t>(value * 10 + (text[i] - '0'), int64_t(INT32_MAX) + 1);
    value = negative ? -value : value;
    return int32_t(std::max<int64_t>(INT32_MIN, std::min<int64_t>(INT32_MAX, value)));
}

// Command-line mistakes end the run at once, without the error summary.
[[noreturn]] void stopWithUsage()
{
    if (!Error::isQuiet())
        std::cout << "Usage: ky2cod [-n, /n <listingPageLength>] [-d, /d] [-q, /q] <coffFile>" << std::endl;
    std::cout.flush();
    std::exit(1);
}

CommandLine parseCommandLine(int argc, char **argv)
{
    CommandLine line;
    for (int i = 1; i < argc; ++i) {
        std::string option = argv[i];
        if (isOptionArg(option) && option.size() > 1)
            option[1] = asciiLower(option[1]);
        else
            option.clear();
        if (option == "-n" || option == "/n") {
            if (++i >= argc)
                stopWithUsage();
            line.pageLength = readNumber(argv[i]);
            line.pageLengthGiven = true;
        } else if (option == "-q" || option == "/q") {
            // Taken by the scan before the banner.
        } else if (option == "-v" || option == "/v") {
            Error::verbose(true);
        } else if (option == "-d" || option == "/d") {
            line.noListing = true;
        } else if (line.coffName.empty()) {
            line.coffName = argv[i];
        } else {
            stopWithUsage();
        }
    }
    if (line.coffName.empty())
        stopWithUsage();
    return line;
}

} // namespace

int main(int argc, char **argv)
{
    reserveHeap(size_t(256) << 20);
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (isQuietOption(arg))
            Error::quiet(true);
    }
    if (!Error::isQuiet()) {
        std::cout << Version::coff2cod() << '\n';
        std::cout << Version::notice() << '\n';
    }

    const CommandLine line = parseCommandLine(argc, argv);
    if (line.noListing && line.pageLengthGiven)
        Error::report(Error::warning, "main()", "no listing file generated: /n switch ignored", false);

    std::unique_ptr<Coff> coff = Coff::read(line.coffName);
    if (!coff)
        Error::terminate(1);

    Coff2Cod converter;
    if (!converter.transform(*coff, line.pageLength, line.noListing))
        Error::terminate(1);
    converter.preWrite();
    if (!converter.write(Coff2Cod::codFileName(coff->cName)))
        Error::terminate(1);

    coff.reset();
    Error::terminate(0);
}
