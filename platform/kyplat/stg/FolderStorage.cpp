/*
 * Presents a folder as a COM storage in which each stream is one regular file. openFolderStorage()
 * checks or creates the folder and hands out the storage, whose two stream calls both end in
 * openFile(). The stream made there owns its file descriptor and keeps its own position, passing
 * it to each read and write instead of using the descriptor's offset. Errors are reported as
 * storage HRESULTs.
 */
#include "com/Boundary.h"
#include "com/ComObject.h"
#include "com/TaskMem.h"
#include "com/Text16.h"
#include "stg/Storage.h"
#include "stg/StreamPosition.h"
#include "sys/PlatformRoot.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kp::stg {

using namespace com;

namespace {

// A stream kept in one file, read and written in place.
class FileStream : public IStream
{
public:
    // Takes over `fd`, which the destructor closes; the caller must not close it after this.
    FileStream(std::u16string name, int fd, uint32_t mode) : cName(std::move(name)), cFd(fd), cMode(mode) {}
    ~FileStream() { ::close(cFd); }

    // Repeats short reads until `count` bytes are there or the file ends. Reaching the end is
    // still S_OK, with fewer bytes in `read`. After a read error the position has not moved and
    // `read` is 0, even if part of the buffer was filled.
    HRESULT Read(void *buffer, uint32_t count, uint32_t *read) override
    {
        if (read)
            *read = 0;
        if (!buffer && count)
            return STG_E_INVALIDPOINTER;
        uint32_t done = 0;
        while (done < count) {
            const ssize_t got = ::pread(cFd, static_cast<char *>(buffer) + done, count - done,
                                        static_cast<off_t>(cPosition + done));
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0)
                return STG_E_READFAULT;
            if (got == 0)
                break;
            done += static_cast<uint32_t>(got);
        }
        cPosition += done;
        if (read)
            *read = done;
        return S_OK;
    }

    HRESULT Write(const void *buffer, uint32_t count, uint32_t *written) override
    {
        if (written)
            *written = 0;
        if (!buffer && count)
            return STG_E_INVALIDPOINTER;
        // Checked against the mode the caller asked for, since the descriptor can allow more:
        // CreateStream() opens for writing whatever the mode.
        if (!(cMode & (STGM_WRITE | STGM_READWRITE)))
            return STG_E_ACCESSDENIED;
        // Refused before the first byte, so a write that would pass the limit changes nothing;
        // ending exactly on it is allowed.
        if (cPosition + count > kMaxStreamBytes)
            return STG_E_WRITEFAULT;
        uint32_t done = 0;
        while (done < count) {
            const ssize_t put = ::pwrite(cFd, static_cast<const char *>(buffer) + done, count - done,
                                         static_cast<off_t>(cPosition + done));
            if (put < 0 && errno == EINTR)
                continue;
            // Zero counts as failure too, or the loop could go round without progress. Unlike
            // Read(), a failed write moves the position past the bytes that did reach the file and
            // reports their number.
            if (put <= 0) {
                cPosition += done;
                if (written)
                    *written = done;
                return STG_E_WRITEFAULT;
            }
            done += static_cast<uint32_t>(put);
        }
        cPosition += done;
        if (written)
            *written = done;
        return S_OK;
    }

    HRESULT Seek(int64_t move, uint32_t origin, uint64_t *position) override
    {
        int64_t base;
        if (origin == STREAM_SEEK_SET)
            base = 0;
        else if (origin == STREAM_SEEK_CUR)
            base = static_cast<int64_t>(cPosition);
        else if (origin == STREAM_SEEK_END) {
            // The size is asked for at each call, because the file may have grown since it was
            // opened.
            struct stat info;
            if (fstat(cFd, &info) != 0)
                return STG_E_READFAULT;
            base = info.st_size;
        } else
            return STG_E_INVALIDFUNCTION;
        return moveStreamPosition(base, move, cPosition, position);
    }

    // Fills in size, mode and, unless STATFLAG_NONAME is given, a copy of the name that the caller
    // has to free. The other fields keep their defaults.
    HRESULT Stat(STATSTG *stat, uint32_t flags) override
    {
        if (!stat)
            return STG_E_INVALIDPOINTER;
        *stat = STATSTG();
        struct stat info;
        if (fstat(cFd, &info) != 0)
            return STG_E_READFAULT;
        stat->size = static_cast<uint64_t>(info.st_size);
        stat->mode = cMode;
        if (!(flags & STATFLAG_NONAME)) {
            stat->name = taskStrDup(cName);
            if (!stat->name)
                return E_OUTOFMEMORY;
        }
        return S_OK;
    }

private:
    std::u16string cName;
    int cFd;
    uint32_t cMode;
    uint64_t cPosition = 0;
};

class FolderStorage : public IStorage
{
public:
    explicit FolderStorage(std::string folder) : cFolder(std::move(folder)) {}

    HRESULT CreateStream(const char16_t *name, uint32_t mode, IStream **stream) override
    {
        // An existing stream of that name is emptied, not refused. STGM_CREATE stays in the
        // stream's mode, so Stat() reports it.
        return openFile(name, mode | STGM_CREATE, O_CREAT | O_TRUNC, stream);
    }

    HRESULT OpenStream(const char16_t *name, uint32_t mode, IStream **stream) override
    {
        return openFile(name, mode, 0, stream);
    }

private:
    HRESULT openFile(const char16_t *name, uint32_t mode, int extraFlags, IStream **stream)
    {
        if (!stream)
            return STG_E_INVALIDPOINTER;
        *stream = nullptr;
        // The name becomes the last part of a file path, so it is checked before any path is
        // built.
        if (!name || !isValidStreamName(name))
            return STG_E_INVALIDNAME;
        // The two low bits choose read (0), write (1) or both (2); 3 is no access mode.
        if ((mode & 3u) == 3u)
            return STG_E_INVALIDFLAG;
        KP_COM_TRY
        const bool writes = (mode & (STGM_WRITE | STGM_READWRITE)) != 0;
        // A file is a stream only when it is one: never follow a link out of the folder.
        const int access = writes || extraFlags ? O_RDWR : O_RDONLY;
        const std::string path = cFolder + "/" + toUtf8(name);
        const int fd = ::open(path.c_str(), access | extraFlags | O_CLOEXEC | O_NOFOLLOW, 0666);
        // Other errors count as not found, among them ELOOP, which O_NOFOLLOW causes when the name
        // is a symbolic link.
        if (fd < 0)
            return errno == ENOENT ? STG_E_FILENOTFOUND : errno == EACCES ? STG_E_ACCESSDENIED : STG_E_FILENOTFOUND;
        struct stat info;
        // Asks about the open descriptor instead of the path, so the answer concerns the very file
        // that was opened. A folder can be opened for reading, and is turned away here.
        if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
            ::close(fd);
            return STG_E_FILENOTFOUND;
        }
        // Until the stream exists nothing else owns `fd`, so an exception on the way must close it
        // before travelling on to KP_COM_CATCH.
        try {
            *stream = ComObject<FileStream, IStream>::create(std::u16string(name), fd, mode).detach();
        } catch (...) {
            ::close(fd);
            throw;
        }
        return S_OK;
        KP_COM_CATCH
    }

    std::string cFolder;
};

} // namespace

// On success the caller receives one reference and must release it. `storage` is set to null
// before anything can fail, so after an error it holds no stale pointer.
HRESULT openFolderStorage(const std::string &folder, bool create, IStorage **storage)
{
    if (!storage)
        return STG_E_INVALIDPOINTER;
    *storage = nullptr;
    KP_COM_TRY
    struct stat info;
    // stat() follows links, so the folder itself may be reached through one, unlike the files in
    // it. With `create` missing parents are made too, but a path that names a file is refused
    // either way.
    if (stat(folder.c_str(), &info) != 0) {
        if (!create)
            return STG_E_PATHNOTFOUND;
        if (!sys::makeFolders(folder))
            return STG_E_ACCESSDENIED;
    } else if (!S_ISDIR(info.st_mode)) {
        return STG_E_PATHNOTFOUND;
    }
    *storage = ComObject<FolderStorage, IStorage>::create(folder).detach();
    return S_OK;
    KP_COM_CATCH
}

} // namespace kp::stg
