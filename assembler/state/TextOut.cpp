/*
 * Collects outgoing text in a fixed buffer, turning each line feed into a carriage return and line
 * feed, and hands the buffer to the file when the next piece does not fit; close() commits the
 * file only after the last flush has succeeded.
 */
#include "TextOut.h"

#include "IoFault.h"

#include <cerrno>

TextOut::TextOut(const std::string &name) : cName(name), cFile(name), cData(new char[kBufferSize])
{
}

void TextOut::put(const char *bytes, size_t count)
{
    // cUsed stays within kBufferSize, so this subtraction cannot wrap.
    if (count > kBufferSize - cUsed) {
        flush();
        // Longer than the whole buffer: straight to the file.
        if (count > kBufferSize) {
            errno = 0;
            if (!cFile.write(bytes, count))
                throwIoFault(true);
            return;
        }
    }
    if (count != 0)
        std::memcpy(cData.get() + cUsed, bytes, count);
    cUsed += count;
}

void TextOut::write(std::string_view text)
{
    const char *end;
    while (!text.empty() && (end = static_cast<const char *>(std::memchr(text.data(), '\n', text.size()))) != nullptr) {
        size_t size = static_cast<size_t>(end - text.data());
        put(text.data(), size);
        put("\r\n", 2);
        text.remove_prefix(size + 1);
    }
    put(text.data(), text.size());
}

void TextOut::flush()
{
    if (cUsed == 0)
        return;
    errno = 0;
    bool ok = cFile.write(cData.get(), cUsed);
    // Emptied before the throw, so a later flush or close does not write the same bytes again.
    cUsed = 0;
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
