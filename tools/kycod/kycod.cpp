// kycod: prints one COD file in readable form.
#include "Cod.h"
#include "UtError.h"
#include "Version.h"

#include <iostream>
#include <memory>

int main(int argc, char **argv)
{
    std::cout << Version::coddump() << std::endl;
    std::cout << Version::notice() << std::endl;
    std::cout << std::endl;

    if (argc != 2) {
        // A wrong command line ends without the error summary.
        std::cout << "usage:  kycod <codfile> " << std::endl;
        return 1;
    }

    std::unique_ptr<Cod> cod(Cod::make(argv[1]));
    if (!cod)
        Error::terminate(1);

    cod->print(std::cout);
    // A dump that did not reach its reader is no success.
    Error::terminate(Error::standardOutputWritten() ? 0 : 1);
}
