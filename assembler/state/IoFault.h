#ifndef KY_IOFAULT_H
#define KY_IOFAULT_H

#include <memory>
#include <stdexcept>

class OutputFile;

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

// Puts a prepared output in place on its own: false when there is none
// (its preparation failed and said so), the fault when the commit fails.
bool commitOrFault(std::unique_ptr<OutputFile> out);

#endif
