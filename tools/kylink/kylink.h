#ifndef KY_KYLINK_H
#define KY_KYLINK_H

#include "CmdLine.h"
#include "Parser.h"
#include "ShownText.h"
#include "UtDebug.h"
#include "UtError.h"
#include "Version.h"

#include <iostream>
#include <string>

// The developer traces that the master switch "debug" turns on, each named
// after the function that tests it.
inline const char *const kylinkTraceSwitches[] = {
    "Coff::preWrite",
    "Linker::mapSections",
    "Linker::allocateAbsAssigned",
    "Linker::allocateAbsUnassigned",
    "Linker::allocateRelUnassigned",
    "Linker::allocateActUnassigned",
    "Linker::allocateRelAssigned",
    "Linker::relocateSymbols",
    "Linker::relocateLineInfo",
    "Coff::fixupAuxFcns",
    "Linker::mergeStringTbls",
    "Linker::replaceStringTbl",
    "Linker::importLibraryMembers",
    "Linker::buildExtSymDef",
    "Linker::resolveExternals",
    "Linker::print",
    "Linker::patchSections",
    "Linker::doPatchENHAR",
    "Linker::doPatchHIVEK",
    "Linker::doPatchTARNA",
    "Linker::doPatchMIDRO",
    "Linker::buildOutputScnNum",
    "Linker::buildOutputSymbolTbl",
    "Linker::buildOutputRawData",
    "Linker::buildOutputLineInfo",
    "Linker::buildOutputHole",
    "MapFile::write",
    "Linker::buildInterferenceGraph",
};

// The whole run of the linker program around its core `LinkerT`: a
// ParserClient that also has `bool run(std::string &error)` and
// `void print(std::ostream &out)`. It ends the process with status 0 after
// a successful link and 1 after any failure.
template <class LinkerT>
[[noreturn]] void kylinkMain(int argc, char *argv[])
{
    // Every trace stays off in a normal run; a developer turns them all on
    // by setting this one level to 1.
    Debug("debug", 0);
    if (Debug("debug"))
        for (const char *name : kylinkTraceSwitches)
            Debug(name, 1);

    LinkerT linker;
    Parser parser;

    // Quiet must be known before the banner, so every argument is looked at
    // first, the program's own name included.
    bool quiet = false;
    for (int i = 0; i < argc; ++i)
        if (isQuietOption(argv[i])) {
            quiet = true;
            Error::quiet(true);
        }
    if (!quiet)
        std::cout << Version::linker() << '\n' << Version::notice() << '\n';
    if (Debug("debug"))
        for (int i = 0; i < argc; ++i)
            std::cout << "_kylink: argv[" << i << "]='" << argv[i] << "'\n";
    std::cout.flush();

    // Returns only with the whole request handed over.
    parser.parse(argc, argv, linker);

    std::string error;
    const bool linked = linker.run(error);
    if (Debug("debug"))
        linker.print(std::cout);
    // An empty text means the failing phase has reported for itself.
    if (!linked && !error.empty())
        Error::report(Error::error, "main()", shownText(error), false);
    Error::terminate(linked ? 0 : 1);
}

#endif
