#include "OutputFile.h"

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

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
    std::string::size_type sep = target.find_last_of('/');
    std::string folder = sep == std::string::npos ? std::string() : target.substr(0, sep + 1);
    std::string pattern = folder + ".ky-tmp-XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    installHandlers();
    SignalsHeld held;
    int fd = mkstemp(name.data());
    if (fd < 0)
        return;
    enter(name.data());
    // mkstemp makes the file private; give it the mode an ordinary new file has.
    mode_t mask = umask(0);
    umask(mask);
    fchmod(fd, 0666 & ~mask);
    cTempName = name.data();
    cFile = fdopen(fd, "wb");
    if (!cFile) {
        close(fd);
        std::remove(cTempName.c_str());
        leave(cTempName);
        cTempName.clear();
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

bool OutputFile::commit()
{
    if (!cFile)
        return false;
    bool ok = !cFailed && std::fflush(cFile) == 0 && !std::ferror(cFile);
    ok = std::fclose(cFile) == 0 && ok;
    cFile = nullptr;
    SignalsHeld held;
    if (ok)
        ok = std::rename(cTempName.c_str(), cTarget.c_str()) == 0;
    if (!ok)
        std::remove(cTempName.c_str());
    leave(cTempName);
    cTempName.clear();
    return ok;
}

void OutputFile::discard()
{
    if (cFile) {
        std::fclose(cFile);
        cFile = nullptr;
    }
    if (!cTempName.empty()) {
        SignalsHeld held;
        std::remove(cTempName.c_str());
        leave(cTempName);
        cTempName.clear();
    }
}
