#ifndef KY_TEXTOUT_H
#define KY_TEXTOUT_H

#include "OutputFile.h"

#include <cstring>
#include <memory>
#include <string>
#include <string_view>

// A text output of the assembler (list, error, cross-reference and hex
// files): its lines are collected with their carriage return and line feed
// in one large buffer, which goes to the file in big pieces. The file
// appears under its name only at close(). Failures throw IoFault.
class TextOut
{
public:
    explicit TextOut(const std::string &name);

    bool isOpen() const { return cFile.isOpen(); }
    const std::string &name() const { return cName; }
    // Text as it stands; every "\n" in it ends a line.
    void write(std::string_view text);
    // The line and its line end; a "\n" inside it ends a line too.
    void writeLine(std::string_view line)
    {
        // Every list line comes here: one copy when it fits and holds no
        // line end of its own.
        size_t size = line.size();
        if (size + 2 <= kBufferSize - cUsed && (size == 0 || std::memchr(line.data(), '\n', size) == nullptr)) {
            char *to = cData.get() + cUsed;
            if (size != 0)
                std::memcpy(to, line.data(), size);
            to[size] = '\r';
            to[size + 1] = '\n';
            cUsed += size + 2;
            return;
        }
        write(line);
        put("\r\n", 2);
    }
    void flush();
    // Flushes and puts the file in place.
    void close();
    // Flushes and hands over the file, still under its temporary name, for
    // a commit together with the run's other outputs.
    OutputFile &finished()
    {
        flush();
        return cFile;
    }

private:
    static constexpr size_t kBufferSize = 256 * 1024;

    void put(const char *bytes, size_t count);

    std::string cName;
    OutputFile cFile;
    std::unique_ptr<char[]> cData;
    size_t cUsed = 0;
};

#endif
