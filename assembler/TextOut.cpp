/*
 * Gathers text in memory, passes it to the file at 256 KiB or on flush(), and commits on close().
 */
#include "TextOut.h"

#include "IoFault.h"

#include <cerrno>

namespace {
const std::string::size_type kBufferSize = 256 * 1024;
}

void TextOut::write(const std::string &text)
{
    cBuffer += text;
    if (cBuffer.size() >= kBufferSize)
        flush();
}

void TextOut::writeLine(const std::string &line)
{
    cBuffer += line;
    cBuffer += '\n';
    if (cBuffer.size() >= kBufferSize)
        flush();
}

void TextOut::flush()
{
    if (cBuffer.empty())
        return;
    errno = 0;
    bool ok = cFile.write(cBuffer);
    // Emptied before the check, so a flush() after a failed write does not send the text again.
    cBuffer.clear();
    if (!ok)
        throwIoFault(true);
}

void TextOut::close()
{
    flush();
    errno = 0;
    if (!cFile.commit())
        throwIoFault(true);
}
