/*
 * Puts the terminal into raw mode on the alternate screen for the life of one Terminal object and
 * puts it back afterwards. The saved modes and flags are file-level, not members, because signal
 * handlers, the atexit hook and the terminate handler must reach them without an object. gRaw
 * guards the restoring: the constructor sets it once the modes have changed, and whichever way out
 * clears it first does the work. SIGWINCH only raises a flag, which resized() polls.
 */
#include "tui/Terminal.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace kp::tui {

namespace {

// Holds usable modes only after the constructor's tcgetattr() succeeded; restoreTerminal() reads
// it only while gRaw was set.
termios gSaved;
std::atomic<bool> gRaw{false};
std::atomic<bool> gResized{false};
struct sigaction gOldInt, gOldTerm, gOldWinch;
bool gAtExitSet = false;

const char kLeave[] = "\x1b[0m\x1b[?1006l\x1b[?1003l\x1b[?25h\x1b[?1049l";

void writeAll(const char *bytes, size_t count)
{
    // write() may take only part of the bytes, so the rest is sent again; an interrupted call is
    // retried, any other failure drops what is left.
    while (count > 0) {
        const ssize_t put = ::write(STDOUT_FILENO, bytes, count);
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            return;
        bytes += put;
        count -= static_cast<size_t>(put);
    }
}

// Only async-signal-safe calls: it also runs in the signal handlers.
void restoreTerminal()
{
    // The exchange lets one caller through, so the atexit hook does nothing after the destructor
    // has already restored.
    if (!gRaw.exchange(false))
        return;
    writeAll(kLeave, sizeof kLeave - 1);
    tcsetattr(STDIN_FILENO, TCSAFLUSH, &gSaved);
}

void onFatalSignal(int signal)
{
    // The signal stays blocked while its handler runs, so the copy raised below acts on return,
    // with the default action and the terminal already restored.
    restoreTerminal();
    ::signal(signal, SIG_DFL);
    ::raise(signal);
}

std::terminate_handler gOldTerminate = nullptr;

// An exception nobody catches ends the program without unwinding.
void onTerminate()
{
    restoreTerminal();
    if (gOldTerminate)
        gOldTerminate();
    std::abort();
}

void onResize(int)
{
    gResized = true;
}

} // namespace

std::string seq::cursorTo(int row, int column)
{
    return "\x1b[" + std::to_string(row + 1) + ";" + std::to_string(column + 1) + "H";
}

bool Terminal::available()
{
    return isatty(STDIN_FILENO) && isatty(STDOUT_FILENO);
}

Terminal::Terminal()
{
    // gRaw is tested before tcgetattr(), so a second object made while one is active cannot
    // overwrite gSaved with raw modes; it stays inactive and its destructor does nothing.
    if (!available() || gRaw || tcgetattr(STDIN_FILENO, &gSaved) != 0)
        return;
    termios raw = gSaved;
    raw.c_iflag &= ~static_cast<tcflag_t>(BRKINT | ICRNL | INPCK | ISTRIP | IXON);
    raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    raw.c_cflag |= CS8;
    // Without ISIG, Ctrl+C arrives as an input byte; the SIGINT handler serves signals sent by
    // other means.
    raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ICANON | IEXTEN | ISIG);
    // With both at zero read() returns at once; the waiting is left to poll() in Terminal::read().
    raw.c_cc[VMIN] = 0;
    raw.c_cc[VTIME] = 0;
    if (tcsetattr(STDIN_FILENO, TCSAFLUSH, &raw) != 0)
        return;
    gRaw = true;
    cActive = true;
    // Done once per process: a second set_terminate() would return onTerminate itself, which would
    // then call itself without end.
    if (!gAtExitSet) {
        std::atexit(restoreTerminal);
        gOldTerminate = std::set_terminate(onTerminate);
        gAtExitSet = true;
    }
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    sigemptyset(&action.sa_mask);
    action.sa_handler = onFatalSignal;
    sigaction(SIGINT, &action, &gOldInt);
    sigaction(SIGTERM, &action, &gOldTerm);
    action.sa_handler = onResize;
    sigaction(SIGWINCH, &action, &gOldWinch);
    const std::string enter = std::string(seq::kAltScreenOn) + seq::kHideCursor + seq::kMouseOn + seq::kEraseScreen;
    writeAll(enter.data(), enter.size());
}

Terminal::~Terminal()
{
    if (!cActive)
        return;
    // The terminal is restored before the old handlers return, so a signal arriving in between
    // still meets onFatalSignal().
    restoreTerminal();
    sigaction(SIGINT, &gOldInt, nullptr);
    sigaction(SIGTERM, &gOldTerm, nullptr);
    sigaction(SIGWINCH, &gOldWinch, nullptr);
}

void Terminal::size(int &rows, int &columns) const
{
    winsize window{};
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &window) == 0 && window.ws_row > 0 && window.ws_col > 0) {
        rows = window.ws_row;
        columns = window.ws_col;
    } else {
        rows = 24;
        columns = 80;
    }
}

bool Terminal::resized()
{
    // Reading clears the flag, so several size changes between two calls count as one.
    return gResized.exchange(false);
}

void Terminal::write(const std::string &bytes)
{
    writeAll(bytes.data(), bytes.size());
}

std::string Terminal::read(int timeoutMs)
{
    pollfd input{STDIN_FILENO, POLLIN, 0};
    // A signal also ends poll(), so a resize can return an empty string before the timeout is
    // over.
    if (poll(&input, 1, timeoutMs) <= 0)
        return std::string();
    char buffer[4096];
    const ssize_t got = ::read(STDIN_FILENO, buffer, sizeof buffer);
    return got > 0 ? std::string(buffer, static_cast<size_t>(got)) : std::string();
}

} // namespace kp::tui
