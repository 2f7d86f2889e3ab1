#ifndef KY_INPUTFILE_H
#define KY_INPUTFILE_H

#include <cstdint>
#include <cstdio>
#include <string>

// Opens a named input for binary reading, or returns null. Only a regular
// file opens: a folder, a FIFO, a device or a socket is refused as a file
// that cannot be opened, and opening never waits for a writer to appear at
// the other end of a FIFO. Every file opened is noted as an input of the
// run (RunFiles), so the run's outputs are judged against it.
FILE *openInputFile(const std::string &name);

// The same check and note, for callers that read by position and need no
// stream: an open descriptor of the regular file, or -1. It is left
// non-blocking, which changes nothing for reads of a regular file. `size`
// is the file's length when it was opened.
int openInputDescriptor(const std::string &name, uint64_t &size);

// A binary stream on a descriptor from openInputDescriptor, set back to
// blocking reads; null, with the descriptor closed, when that fails (a
// negative descriptor gives null).
FILE *openInputStream(int fd);

// Reads a whole named input, opened as above, into `bytes`. False when it
// cannot be opened, a read fails, or it holds more than `limit` bytes (then
// `bytes` holds nothing of it).
bool readInputFile(const std::string &name, std::string &bytes, uint64_t limit = UINT64_MAX);

// Reads the next line of `stream` into `line`, without its line feed. False
// at the end of the file with nothing read, or when a read fails.
bool readInputLine(FILE *stream, std::string &line);

// Closes an input opened with openInputFile at the end of a scope.
struct InputFileCloser
{
    void operator()(FILE *stream) const { std::fclose(stream); }
};

#endif
