#include "InputFile.h"

#include "RunFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

int openInputDescriptor(const std::string &name, uint64_t &size)
{
    // A device is not even opened: opening some has effects of its own.
    struct stat st {};
    if (stat(name.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return -1;
    // Non-blocking, so a FIFO put in the file's place meanwhile cannot hold
    // the open up; the type is checked again on what was opened.
    const int fd = open(name.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        return -1;
    }
    RunFiles::noteInput(name, uint64_t(st.st_dev), uint64_t(st.st_ino));
    size = uint64_t(st.st_size);
    return fd;
}

FILE *openInputStream(int fd)
{
    if (fd < 0)
        return nullptr;
    // Back to blocking reads for the stream. Of the flags F_SETFL can
    // change, the open set only O_NONBLOCK, so clearing them all asks the
    // system once, not twice.
    FILE *stream = fcntl(fd, F_SETFL, 0) == 0 ? fdopen(fd, "rb") : nullptr;
    if (!stream)
        close(fd);
    return stream;
}

FILE *openInputFile(const std::string &name)
{
    uint64_t size = 0;
    return openInputStream(openInputDescriptor(name, size));
}

bool readInputFile(const std::string &name, std::string &bytes, uint64_t limit)
{
    bytes.clear();
    FILE *stream = openInputFile(name);
    if (!stream)
        return false;
    bool ok = true;
    char buffer[65536];
    for (;;) {
        const size_t got = std::fread(buffer, 1, sizeof buffer, stream);
        if (got > limit - bytes.size()) {
            ok = false;
            break;
        }
        bytes.append(buffer, got);
        if (got < sizeof buffer) {
            ok = !std::ferror(stream);
            break;
        }
    }
    std::fclose(stream);
    if (!ok)
        bytes.clear();
    return ok;
}

bool readInputLine(FILE *stream, std::string &line)
{
    line.clear();
    int c = getc_unlocked(stream);
    if (c == EOF)
        return false;
    for (; c != EOF && c != '\n'; c = getc_unlocked(stream))
        line.push_back(char(c));
    return !std::ferror(stream);
}
