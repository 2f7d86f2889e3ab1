/*
 * Turns errno values into the assembler's run-time error codes and throws them as IoFault.
 */
#include "IoFault.h"

#include "OutputFile.h"

#include <cerrno>
#include <string>

IoFault::IoFault(int code) : std::runtime_error("I/O fault " + std::to_string(code)), cCode(code)
{
}

int ioFaultCode(int error, bool writing)
{
    switch (error) {
    case ENOENT:
        return 2;
    case EACCES:
        return 5;
    case ENOSPC:
        return 101;
    default:
        return writing ? 101 : 100;
    }
}

void throwIoFault(bool writing)
{
    throw IoFault(ioFaultCode(errno, writing));
}

bool commitOrFault(std::unique_ptr<OutputFile> out)
{
    if (!out)
        return false;
    // Clears a stale errno; a commit that fails without setting one then gives 101.
    errno = 0;
    if (!out->commit())
        throwIoFault(true);
    return true;
}
