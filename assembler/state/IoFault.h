#ifndef KY_IOFAULT_H
#define KY_IOFAULT_H

#include <stdexcept>

// A read or write failure inside an assembly. It ends the assembly through
// the driver's one fault handler, which shows the code's run-time error text.
class IoFault : public std::runtime_error
{
public:
    explicit IoFault(int code);
    int code() const { return cCode; }

private:
    int cCode;
};

// The run-time error code for an errno value: 2 for a missing file, 5 for a
// refused one, 101 for a full disk, otherwise 100 for a read and 101 for a
// write.
int ioFaultCode(int error, bool writing);

// Throws the fault for the current errno.
[[noreturn]] void throwIoFault(bool writing);

#endif
