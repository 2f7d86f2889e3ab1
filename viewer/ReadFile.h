#ifndef KY_VIEWER_READFILE_H
#define KY_VIEWER_READFILE_H

#include <cstddef>
#include <string>

// A file opened for reading by the viewer. Only regular files open: a
// FIFO or a device found in a scanned folder must never block or feed the
// viewer without end.
class ReadFile
{
public:
    ReadFile() = default;
    ~ReadFile();
    ReadFile(const ReadFile &) = delete;
    ReadFile &operator=(const ReadFile &) = delete;

    bool open(const std::string &path);
    bool isOpen() const { return cFd >= 0; }
    // Reads up to `count` bytes, fewer only at the end of the file or on a
    // read error, and appends them to `bytes`. Returns the number read.
    size_t read(std::string &bytes, size_t count);
    void close();

private:
    int cFd = -1;
};

// The first `count` bytes of a file, or false when it does not open.
bool readFileStart(const std::string &path, size_t count, std::string &bytes);

// Bytes as the text they hold: everything before the first zero byte.
std::string textBeforeZero(const std::string &bytes);

#endif
