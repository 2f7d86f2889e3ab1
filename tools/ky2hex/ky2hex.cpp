// ky2hex: converts a linked object file to Intel HEX for a device programmer.

#include "FreshMemory.h"
#include "CmdLine.h"
#include "Coff.h"
#include "Hexfile.h"
#include "RunFiles.h"
#include "UtError.h"
#include "UtMisc.h"
#include "Version.h"
#include "coff2hex.h"

#include <cstdlib>
#include <iostream>
#include <list>
#include <memory>
#include <string>
#include <vector>

namespace {

// Holds the settings of one run; INHX32 applies unless /a says otherwise, and an empty range list
// selects everything.
struct CommandLine
{
    Hex::HexFormat format = Hex::INHX32;
    std::vector<AddrRange> ranges;
    std::string coffName;
    bool hasName = false;
};

void printUsage()
{
    // Quiet mode hides the text only; stopWithUsage() still exits with status 1.
    if (Error::isQuiet())
        return;
    std::cout << "Usage: ky2hex [/a <hexformat>] [/r 0xBBBB-0xEEEE]... [/q] <coffFile>\n"
              << "   where, <hexformat> is {INHX32, INHX8S, INHX8M} \n"
              << "          0xBBBB is the beginning program memory address of a range to include\n"
              << "          0xEEEE is the ending program memory address of a range to include\n"
              << "   If no /r option is present, all rom sections will be included.\n"
              << "\n";
}

// Command-line mistakes end the run at once, without the error summary.
[[noreturn]] void stopWithUsage()
{
    printUsage();
    std::cout.flush();
    std::exit(1);
}

[[noreturn]] void stopWithMessage(const char *message)
{
    if (!Error::isQuiet())
        std::cout << message << '\n';
    std::cout.flush();
    std::exit(1);
}

// "B-E": exactly two pieces, E not below B.
bool parseRange(const std::string &text, AddrRange &range)
{
    const std::list<std::string> pieces = split(text, '-');
    if (pieces.size() != 2)
        return false;
    const uint32_t start = str2ul(pieces.front());
    const uint32_t end = str2ul(pieces.back());
    // Equal ends pass, so "B-B" selects a single word address.
    if (end < start)
        return false;
    range = AddrRange(start, end);
    return true;
}

CommandLine parseCommandLine(int argc, char **argv)
{
    CommandLine line;
    for (int i = 1; i < argc; ++i) {
        // Works on a copy, so a file name taken later from argv[i] keeps its case. Only the letter
        // after the dash or slash is lowered: "/R" works as "/r". Clearing the copy sends any
        // argument that is no option past the option tests to the file-name branch.
        std::string option = argv[i];
        if (isOptionArg(option) && option.size() > 1)
            option[1] = asciiLower(option[1]);
        else
            option.clear();
        if (option == "-r" || option == "/r") {
            // Stepping i here consumes the value too, so the loop does not read it as an option or
            // file name.
            if (++i >= argc)
                stopWithUsage();
            AddrRange range;
            if (!parseRange(argv[i], range))
                stopWithMessage("/r requires 0xBBBB-0xEEEE where 0xEEEE >= 0xBBBB");
            line.ranges.push_back(range);
        } else if (option == "-q" || option == "/q") {
            // Taken by the scan before the banner.
        } else if (option == "-v" || option == "/v") {
            Error::verbose(true);
        } else if (option == "-a" || option == "/a") {
            // A missing value matches none of the format names and ends in the same message as a
            // wrong one. The names are compared exactly, in upper case.
            const std::string value = ++i < argc ? argv[i] : "";
            if (value == "INHX8M")
                line.format = Hex::INHX8M;
            else if (value == "INHX8S")
                line.format = Hex::INHX8S;
            else if (value == "INHX32")
                line.format = Hex::INHX32;
            else
                stopWithMessage("-a switch requires {INHX32, INHX8S, INHX8M}");
        } else if (!line.hasName) {
            // Even an empty name is the object's name: it gets the open message.
            line.coffName = argv[i];
            line.hasName = true;
        } else {
            stopWithUsage();
        }
    }
    if (!line.hasName)
        stopWithUsage();
    return line;
}

// An output that is the object (by name, through a link or as a second
// name of it) would be replaced by its own conversion; two outputs that are
// one file would overwrite each other.
bool checkOutputNames(const Hex &hex, Hex::HexFormat format, const std::string &coffName)
{
    // Walks the same names that write() will open, so INHX8S has both halves of its pair checked.
    // The first conflict ends the check.
    for (const std::string &name : hex.fileNames(format)) {
        const RunFiles::Verdict verdict = RunFiles::planOutput(name);
        if (verdict.cProblem == RunFiles::Problem::isInput || verdict.cProblem == RunFiles::Problem::isOutput) {
            Error::report(Error::error, "main()",
                          "Hex file '" + name + "' would overwrite the " +
                              (verdict.cProblem == RunFiles::Problem::isInput ? "Coff file '" + coffName
                                                                              : "hex file '" + verdict.cOther) +
                              "'.",
                          false);
            return false;
        }
    }
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    reserveHeap(size_t(256) << 20);
    // The banner comes before the full parse, so /q has to be found by a scan of its own or it
    // would come too late to silence it.
    preScanQuiet(argc, argv);
    if (!Error::isQuiet())
        std::cout << Version::coff2hex() << '\n' << Version::notice() << '\n';

    const CommandLine line = parseCommandLine(argc, argv);

    std::unique_ptr<Coff> coff = Coff::read(line.coffName);
    // The null test has to come first, and the width has to be checked before transform(), which
    // asserts a valid one.
    if (!coff || !coff2hex::checkRomWidth(*coff))
        Error::terminate(1);
    // The split format puts the low and high byte of each word in separate files. At 8 bits a word
    // is a single byte, so there is no such pair to split.
    if (line.format == Hex::INHX8S && coff->cOptHdr.rom_width_bits == 8)
        Error::report(Error::error, "main()", "split hex file format not supported for this family", true);

    coff2hex builder;
    Hex *hex = builder.transform(*coff, line.ranges);
    // The order matters: the file names come from the built image, and they are checked before
    // write() opens anything. The image lives inside builder, which therefore has to outlast this
    // call.
    if (!hex || !checkOutputNames(*hex, line.format, line.coffName) || !hex->write(line.format))
        Error::terminate(1);
    // Released by hand because terminate() is relied on not to return, so main never reaches the
    // end of its scope.
    coff.reset();
    Error::terminate(0);
}
