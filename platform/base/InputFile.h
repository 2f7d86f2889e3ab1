#ifndef KY_INPUTFILE_H
#define KY_INPUTFILE_H

#include <cstdio>
#include <string>

// Opens a named input for binary reading, or returns null. Only a regular
// file opens: a folder, a FIFO, a device or a socket is refused as a file
// that cannot be opened, and opening never waits for a writer to appear at
// the other end of a FIFO.
FILE *openInputFile(const std::string &name);

#endif
