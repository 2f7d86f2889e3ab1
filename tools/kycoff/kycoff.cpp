// kycoff: prints one object file in readable form, checks its cross
// references and states its written size.
#include "FreshMemory.h"
#include "Coff.h"
#include "UtError.h"
#include "Version.h"

#include <iostream>
#include <memory>

int main(int argc, char **argv)
{
    reserveHeap(size_t(256) << 20);
    std::cout << Version::coffdump() << std::endl;
    std::cout << Version::notice() << std::endl;
    std::cout << std::endl;

    if (argc != 2) {
        // A wrong command line ends without the error summary.
        std::cout << "Usage: kycoff <coffFile>" << std::endl;
        return 1;
    }

    std::unique_ptr<Coff> coff = Coff::read(argv[1]);
    if (!coff)
        Error::terminate(1);

    coff->print(std::cout);

    // The dump comes first so that a faulty file can still be inspected;
    // a failed check shows in the verdict and the error count only.
    bool passed = coff->verify();
    std::cout << '\n';
    std::cout << (passed ? "Coff::verify() PASSED." : "Coff::verify() FAILED.") << '\n';
    std::cout << "Size=" << coff->size() << '\n';

    coff.reset();
    // A dump that did not reach its reader is no success.
    Error::terminate(Error::standardOutputWritten() ? 0 : 1);
}
