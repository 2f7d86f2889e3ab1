#ifndef KY_TEXTOUT_H
#define KY_TEXTOUT_H

#include "TextFile.h"

#include <string>

// A text output of the assembler (list, error, cross-reference and hex
// files): collected in a large buffer and handed to the CRLF writer in big
// pieces. The file appears under its name only at close(). Failures throw
// IoFault.
class TextOut
{
public:
    explicit TextOut(const std::string &name) : cName(name), cFile(name) {}

    bool isOpen() const { return cFile.isOpen(); }
    const std::string &name() const { return cName; }
    // Text as it stands; every "\n" in it ends a line.
    void write(const std::string &text);
    void writeLine(const std::string &line);
    void flush();
    // Flushes and puts the file in place.
    void close();

private:
    std::string cName;
    TextFile cFile;
    std::string cBuffer;
};

#endif
