// kydis: prints the code sections of one object file as assembler text.
#include "FreshMemory.h"
#include "Coff.h"
#include "Disasm.h"
#include "UtError.h"
#include "Version.h"

#include <iostream>
#include <memory>

int main(int argc, char **argv)
{
    reserveHeap(size_t(256) << 20);
    std::cout << Version::disasm() << '\n' << Version::notice() << '\n' << '\n';

    if (argc != 2) {
        // A wrong command line ends without the error summary.
        std::cout << "Usage: kydis <coffFile>" << std::endl;
        return 1;
    }

    std::unique_ptr<Coff> coff = Coff::read(argv[1]);
    if (!coff)
        Error::terminate(1);
    // The listing trusts the section numbers and symbol indexes that
    // verification checks.
    if (!coff->verify())
        Error::terminate(1);

    // Written as it is decoded: a large object's listing is never held.
    Disasm::list(std::cout, *coff);
    coff.reset();
    // An entry reported on the way does not stop the listing, but the run
    // still counts as failed.
    // A listing that did not reach its reader is no success either.
    const bool written = Error::standardOutputWritten();
    Error::terminate(written && Error::errors() == 0 ? 0 : 1);
}
