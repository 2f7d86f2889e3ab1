#ifndef KY_TEXTFILE_H
#define KY_TEXTFILE_H

#include "OutputFile.h"

#include <string>

// A text file whose lines end in carriage return and line feed, whatever
// the host's convention. Written through OutputFile, so it appears under its
// name only when commit() succeeds.
class TextFile
{
public:
    explicit TextFile(const std::string &target) : cOut(target) {}

    bool isOpen() const { return cOut.isOpen(); }
    // Writes text as it stands; every "\n" in it becomes "\r\n".
    bool write(const std::string &text);
    // Writes one line and its line end.
    bool writeLine(const std::string &line) { return write(line) && cOut.write("\r\n", 2); }
    bool commit() { return cOut.commit(); }
    void discard() { cOut.discard(); }
    // The file underneath, to commit it together with others.
    OutputFile &output() { return cOut; }

private:
    OutputFile cOut;
};

// The same conversion for text built in memory.
std::string toCrLf(const std::string &text);

#endif
