// kylib: creates, lists and edits library files of relocatable objects.
#include "FreshMemory.h"
#include "ArParser.h"
#include "Archiver.h"
#include "CmdLine.h"
#include "UtError.h"
#include "Version.h"

#include <iostream>

int main(int argc, char *argv[])
{
    reserveHeap(size_t(256) << 20);
    // Quiet must be known before the banner, so every argument is looked
    // at first, the program's own name included.
    preScanQuiet(argc, argv);

    if (!Error::isQuiet()) {
        std::cout << Version::librarian() << '\n' << Version::notice() << '\n' << '\n';
        std::cout.flush();
    }

    Archiver archiver;
    ArParser parser;
    parser.parse(argc, argv, archiver);
    const bool done = archiver.run();
    // A listing that did not reach its reader is no success.
    Error::terminate(Error::standardOutputWritten() && done ? 0 : 1);
}
