// SclSink: the receiving SCL file of a conversion or merge.

#include "SclSink.h"

namespace ky::stim {

bool SclSink::open(const std::string &target, const std::string &text)
{
    discard();
    cFile = std::make_unique<TextFile>(target);
    cTarget = target;
    cFailed = !cFile->isOpen() || !cFile->write(text);
    return !cFailed;
}

bool SclSink::append(const std::string &chunk)
{
    if (!cFile)
        return false;
    if (!cFailed && !cFile->write(chunk))
        cFailed = true;
    return !cFailed;
}

bool SclSink::close()
{
    if (!cFile)
        return false;
    // The second line end makes the empty last line.
    const bool done = !cFailed && cFile->write("end testbench;\n\n") && cFile->commit();
    if (!done)
        cFile->discard();
    cFile.reset();
    cFailed = false;
    return done;
}

void SclSink::discard()
{
    if (cFile)
        cFile->discard();
    cFile.reset();
    cFailed = false;
}

} // namespace ky::stim
