#include "OutputFile.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <climits>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "FileIdentity.h"
#include "UtAssert.h"

namespace {

// The names of the live temporary files, each a copy of its own that a
// signal handler can read at any moment: a slot is filled only with a
// complete name and emptied before the name is freed.
constexpr size_t SLOTS = 64;
std::atomic<char *> gTemporaries[SLOTS];

const int gSignals[] = {SIGINT, SIGTERM, SIGHUP};

extern "C" void removeAndResignal(int signal)
{
    OutputFile::removeTemporaries();
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

// Installed once, before the first temporary file exists; a signal that
// the process was started to ignore stays ignored.
void installHandlers()
{
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    // A file-size limit reached while writing must be a write error like a
    // full disk, reported and cleaned up, not a silent death by signal.
    std::signal(SIGXFSZ, SIG_IGN);
    for (int signal : gSignals) {
        struct sigaction old {};
        if (sigaction(signal, nullptr, &old) == 0 && old.sa_handler == SIG_IGN)
            continue;
        struct sigaction action {};
        action.sa_handler = removeAndResignal;
        sigemptyset(&action.sa_mask);
        sigaction(signal, &action, nullptr);
    }
}

void enter(const std::string &name)
{
    char *copy = strdup(name.c_str());
    KY_ASSERT(copy != nullptr);
    for (std::atomic<char *> &slot : gTemporaries) {
        char *empty = nullptr;
        if (slot.compare_exchange_strong(empty, copy))
            return;
    }
    // More outputs at once than any program of the suite writes.
    KY_ASSERT(!"too many temporary files at once");
}

void leave(const std::string &name)
{
    for (std::atomic<char *> &slot : gTemporaries) {
        char *held = slot.load();
        if (held && name == held && slot.compare_exchange_strong(held, nullptr)) {
            std::free(held);
            return;
        }
    }
}

// Holds back the signals while a temporary file is created or let go, so
// none comes between the file and its registration.
class SignalsHeld
{
public:
    SignalsHeld()
    {
        sigset_t held;
        sigemptyset(&held);
        for (int signal : gSignals)
            sigaddset(&held, signal);
        sigprocmask(SIG_BLOCK, &held, &cOld);
    }
    ~SignalsHeld() { sigprocmask(SIG_SETMASK, &cOld, nullptr); }
    SignalsHeld(const SignalsHeld &) = delete;
    SignalsHeld &operator=(const SignalsHeld &) = delete;

private:
    sigset_t cOld;
};

mode_t newFileMode()
{
    mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

// The replaced file's permission bits, with its owner and group where the
// process may set them. Where it may not, the group of the new file is not
// the old one's, so the group gets no more than everyone else had.
mode_t keptMode(int fd, const struct stat &old)
{
    mode_t mode = old.st_mode & 0777;
    if (fchown(fd, old.st_uid, old.st_gid) != 0) {
        struct stat now {};
        if (fstat(fd, &now) != 0 || now.st_gid != old.st_gid)
            mode &= ~(0070 & ~((old.st_mode & 0007) << 3));
    }
    return mode;
}

} // namespace

void OutputFile::removeTemporaries() noexcept
{
    for (std::atomic<char *> &slot : gTemporaries)
        if (const char *name = slot.load())
            unlink(name);
}

void OutputFile::installSignalHandlers()
{
    installHandlers();
}

OutputFile::OutputFile(const std::string &target) : cTarget(target)
{
    cDestination = linkDestination(target);
    struct stat old {};
    const bool replacing = !cDestination.empty() && stat(cDestination.c_str(), &old) == 0;
    // Only a regular file is ever replaced: a folder, a device node, a FIFO
    // or a socket at the path cannot be opened as an output.
    if (cDestination.empty() || (replacing && !S_ISREG(old.st_mode)))
        return;
    std::string::size_type sep = cDestination.find_last_of('/');
    std::string folder = sep == std::string::npos ? std::string() : cDestination.substr(0, sep + 1);
    // A name the rename could never create fails now, as a file that
    // cannot be opened, not after the whole output has been written.
    const long nameMax = pathconf(folder.empty() ? "." : folder.c_str(), _PC_NAME_MAX);
    if (cDestination.size() >= PATH_MAX || (nameMax > 0 && cDestination.size() - folder.size() > size_t(nameMax)))
        return;
    std::string pattern = folder + ".ky-tmp-XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    installHandlers();
    SignalsHeld held;
    int fd = mkstemp(name.data());
    if (fd < 0)
        return;
    enter(name.data());
    // mkstemp makes the file private; give it the mode the file it replaces
    // had, or the one an ordinary new file has.
    fchmod(fd, replacing ? keptMode(fd, old) : newFileMode());
    cTempName = name.data();
    cFile = fdopen(fd, "wb");
    if (!cFile) {
        close(fd);
        dropTemporary();
    }
}

OutputFile::~OutputFile()
{
    discard();
}

bool OutputFile::write(const void *bytes, size_t count)
{
    if (!cFile)
        return false;
    if (count && std::fwrite(bytes, 1, count, cFile) != count)
        cFailed = true;
    return !cFailed;
}

bool OutputFile::finish()
{
    if (!cFile)
        return false;
    bool ok = !cFailed && std::fflush(cFile) == 0 && !std::ferror(cFile);
    ok = std::fclose(cFile) == 0 && ok;
    cFile = nullptr;
    return ok;
}

void OutputFile::dropTemporary()
{
    if (cTempName.empty())
        return;
    SignalsHeld held;
    std::remove(cTempName.c_str());
    leave(cTempName);
    cTempName.clear();
}

bool OutputFile::commit()
{
    OutputFile *self = this;
    return commitAll(&self, 1);
}

bool OutputFile::commitAll(OutputFile *const *files, size_t count, size_t *failed)
{
    bool ok = true;
    for (size_t i = 0; i < count; ++i) {
        // Every file is closed, also after one has failed.
        const bool finished = files[i]->finish();
        if (!finished && ok && failed)
            *failed = i;
        ok = ok && finished;
    }
    if (!ok) {
        for (size_t i = 0; i < count; ++i)
            files[i]->dropTemporary();
        return false;
    }
    // No signal may come between the renames: its handler would remove the
    // temporary names, which hold the replaced files until the end.
    SignalsHeld held;
    // How each file went into place, so a later failure can undo it.
    enum Step { exchanged, created, replaced };
    std::vector<Step> steps(count, replaced);
    size_t done = 0;
    for (; done < count; ++done) {
        const OutputFile &file = *files[done];
        // Exchanged, the temporary name keeps the old file until the end.
        if (renameat2(AT_FDCWD, file.cTempName.c_str(), AT_FDCWD, file.cDestination.c_str(), RENAME_EXCHANGE) == 0) {
            steps[done] = exchanged;
            continue;
        }
        // No file there yet, or a file system that cannot exchange.
        steps[done] = errno == ENOENT ? created : replaced;
        if (std::rename(file.cTempName.c_str(), file.cDestination.c_str()) != 0)
            break;
    }
    if (done < count) {
        if (failed)
            *failed = done;
        while (done-- > 0) {
            const OutputFile &file = *files[done];
            if (steps[done] == exchanged)
                renameat2(AT_FDCWD, file.cTempName.c_str(), AT_FDCWD, file.cDestination.c_str(), RENAME_EXCHANGE);
            else if (steps[done] == created)
                std::rename(file.cDestination.c_str(), file.cTempName.c_str());
        }
    }
    for (size_t i = 0; i < count; ++i)
        files[i]->dropTemporary();
    return done == count;
}

void OutputFile::discard()
{
    if (cFile) {
        std::fclose(cFile);
        cFile = nullptr;
    }
    dropTemporary();
}
