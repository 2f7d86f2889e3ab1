/*
 * Owns one POSIX descriptor per ReadFile, from a successful open until close or destruction, with
 * -1 for none; the free functions use it to fetch a file's head and cut bytes at a zero.
 */
#include "ReadFile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

ReadFile::~ReadFile()
{
    close();
}

bool ReadFile::open(const std::string &path)
{
    close();
    // Non-blocking, so that opening a FIFO returns at once; the type test
    // then refuses it.
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat info;
    // The type is taken from the descriptor, not the path, so it is that of the very file to be
    // read.
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return false;
    }
    cFd = fd;
    return true;
}

size_t ReadFile::read(std::string &bytes, size_t count)
{
    if (cFd < 0)
        return 0;
    const size_t start = bytes.size();
    // Room for the whole request is made first and trimmed afterwards: with 10 bytes held, 100
    // asked and 30 read, the size goes to 110, then 40.
    bytes.resize(start + count);
    size_t done = 0;
    while (done < count) {
        ssize_t got = ::read(cFd, bytes.data() + start + done, count - done);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        done += size_t(got);
    }
    bytes.resize(start + done);
    return done;
}

void ReadFile::close()
{
    if (cFd >= 0)
        ::close(cFd);
    cFd = -1;
}

bool readFileStart(const std::string &path, size_t count, std::string &bytes)
{
    ReadFile file;
    if (!file.open(path))
        return false;
    bytes.clear();
    file.read(bytes, count);
    return true;
}

std::string textBeforeZero(const std::string &bytes)
{
    return bytes.substr(0, bytes.find('\0'));
}
