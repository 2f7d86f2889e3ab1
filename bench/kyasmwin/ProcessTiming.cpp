/*
 * Measures the wall time, CPU time and exit status of a program, run either through
 * bench::freshRun or on a pseudo-terminal. On the terminal, the parent waits for the ready text,
 * lets the output go quiet, sends the keys and times how long the finished text takes to appear.
 * It keeps reading until the program ends, since status and CPU time come from wait4.
 */
#include "ProcessTiming.h"

#include "../support/FreshRun.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

double seconds(Clock::duration d)
{
    return std::chrono::duration<double>(d).count();
}

double cpuSeconds(const rusage &usage)
{
    // The microseconds need no carry: 700,000 user and 600,000 system add up to 1.3 s.
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
        + static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

int exitStatus(int status)
{
    // A death by signal is reported as shells do: SIGKILL (9) gives 137.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

std::vector<char *> argvOf(const std::vector<std::string> &args)
{
    // The pointers lead into args, which must stay alive and unchanged until execv; the null marks
    // the end of the list.
    std::vector<char *> argv;
    for (const std::string &a : args)
        argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    return argv;
}

// Reads what the terminal's master side has within `ms`; false on a
// failure.
bool drain(int master, std::string &seen, int ms)
{
    pollfd p{master, POLLIN, 0};
    // A timeout counts as success with nothing read, so callers must watch their own deadline.
    if (poll(&p, 1, ms) <= 0)
        return true;
    char buffer[65536];
    ssize_t n = read(master, buffer, sizeof buffer);
    if (n <= 0)
        return false;
    seen.append(buffer, static_cast<size_t>(n));
    // Only the tail is searched: keep it short.
    if (seen.size() > (1u << 20))
        seen.erase(0, seen.size() - (1u << 16));
    return true;
}

} // namespace

Timing timeProgram(const std::vector<std::string> &args, const std::string &folder)
{
    const bench::RunTimes run = bench::freshRun(args, folder, folder + "/run.out", folder + "/run.err");
    Timing timing;
    if (run.status < 0)
        return timing;
    timing.cWall = run.wall;
    timing.cCpu = run.cpu;
    timing.cStatus = run.status;
    return timing;
}

Timing timeTerminalProgram(const std::string &program, const std::string &folder, const std::string &ready,
                           const std::string &keys, const std::string &finished, double timeoutSeconds)
{
    Timing timing;
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) {
        if (master >= 0)
            close(master);
        return timing;
    }
    // Copied at once, as ptsname may reuse its buffer.
    const std::string slaveName = ptsname(master);
    // Held open here too, so that the master side reads no end of output
    // before the child has opened its side or after it has ended.
    const int held = open(slaveName.c_str(), O_RDWR | O_NOCTTY);
    winsize size{};
    size.ws_row = 40;
    size.ws_col = 110;
    const std::vector<std::string> args{program};
    std::vector<char *> argv = argvOf(args);
    const pid_t child = fork();
    if (child == 0) {
        // Must come first: only a session leader without a controlling terminal can acquire one
        // through TIOCSCTTY.
        setsid();
        int slave = open(slaveName.c_str(), O_RDWR);
        if (slave < 0 || chdir(folder.c_str()) != 0)
            _exit(127);
        ioctl(slave, TIOCSCTTY, 0);
        ioctl(slave, TIOCSWINSZ, &size);
        dup2(slave, 0);
        dup2(slave, 1);
        dup2(slave, 2);
        close(master);
        close(held);
        // These sizes repeat the winsize values above and must change with them.
        setenv("TERM", "xterm", 1);
        setenv("LINES", "40", 1);
        setenv("COLUMNS", "110", 1);
        execv(argv[0], argv.data());
        // _exit skips the exit handlers and stdio buffers copied from the parent.
        _exit(127);
    }
    if (child < 0) {
        close(held);
        close(master);
        return timing;
    }
    std::string seen;
    Clock::time_point deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                                    std::chrono::duration<double>(timeoutSeconds));
    int status = 0;
    rusage usage{};
    pid_t done = 0;
    // A nonzero done means that wait4 has already reported on the child, so no keys are sent.
    while (seen.find(ready) == std::string::npos && Clock::now() < deadline && drain(master, seen, 50)
           && (done = wait4(child, &status, WNOHANG, &usage)) == 0) {
    }
    // Keys sent while the program is still setting its terminal up could be
    // lost: it is left until it has been quiet for a moment.
    for (size_t before = 0; before != seen.size() && Clock::now() < deadline;) {
        before = seen.size();
        drain(master, seen, 300);
    }
    // Startup is thus left out of cWall, while cCpu covers the child's whole life.
    const Clock::time_point start = Clock::now();
    bool sent = done == 0 && seen.find(ready) != std::string::npos
        && write(master, keys.data(), keys.size()) == static_cast<ssize_t>(keys.size());
    deadline = start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(timeoutSeconds));
    // The program's output is read as it comes, or it would stop at a full
    // terminal.
    seen.clear();
    Clock::time_point end{};
    while (sent && done == 0 && Clock::now() < deadline) {
        done = wait4(child, &status, WNOHANG, &usage);
        if (done != 0)
            break;
        // Searching starts a little before the new bytes, for a text split between two reads: with
        // 100 bytes seen and a text of 6, at 94.
        const size_t from = seen.size() > finished.size() ? seen.size() - finished.size() : 0;
        drain(master, seen, 5);
        if (end == Clock::time_point{} && seen.find(finished, from) != std::string::npos)
            end = Clock::now();
    }
    // If the text was never seen, the time runs to the end of the loop.
    if (end == Clock::time_point{})
        end = Clock::now();
    close(held);
    close(master);
    if (!sent || done != child) {
        // A child already reaped must not be signalled, as its process number may be in use again.
        if (done != child) {
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
        }
        return timing;
    }
    timing.cWall = seconds(end - start);
    timing.cCpu = cpuSeconds(usage);
    timing.cStatus = exitStatus(status);
    return timing;
}

Timing best(const Timing &a, const Timing &b)
{
    if (a.cWall < 0)
        return b;
    if (b.cWall < 0)
        return a;
    // The minima are taken separately, so they may come from different runs; the larger status
    // keeps a failure visible. (1.2, 0.9, 0) and (1.0, 1.1, 1) give (1.0, 0.9, 1).
    return Timing{std::min(a.cWall, b.cWall), std::min(a.cCpu, b.cCpu), std::max(a.cStatus, b.cStatus)};
}

std::string loadAverage()
{
    std::ifstream in("/proc/loadavg");
    std::string one, five, fifteen;
    in >> one >> five >> fifteen;
    return one.empty() ? "unknown" : one + " " + five + " " + fifteen;
}
