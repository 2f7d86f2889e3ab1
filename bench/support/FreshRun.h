#ifndef KY_BENCH_FRESHRUN_H
#define KY_BENCH_FRESHRUN_H

// One program run as a fresh process, measured the way a user meets it: the
// wall time from spawn to exit, the CPU time (user + system) and the peak
// resident memory that the kernel reports for the child when it is reaped.
//
// The child is spawned with vfork semantics, and the kernel carries the
// spawning process's peak into the child's figure: keep the process that
// calls this small (make large inputs in a child of its own).

#include <algorithm>
#include <chrono>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace bench {

struct RunTimes
{
    bool ok = false;
    double wall = 0;    // seconds
    double cpu = 0;     // seconds, user + system
    long peakKib = 0;   // peak resident set of the child
    int status = -1;    // exit status, or 128 plus the signal; -1 when not started
};

inline double seconds(const timeval &t)
{
    return double(t.tv_sec) + double(t.tv_usec) / 1e6;
}

// Runs argv[0] (a path, or a name looked up in PATH) in `folder` (empty: the
// current one), its standard output sent to /dev/null unless `out` names a
// file, its standard error to `err` when one is named (give both as full
// paths). ok is false when it could not start or did not exit with status 0.
inline RunTimes freshRun(const std::vector<std::string> &args, const std::string &folder = {},
                         const std::string &out = {}, const std::string &err = {})
{
    RunTimes result;
    std::vector<char *> argv;
    for (const std::string &a : args)
        argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out.empty() ? "/dev/null" : out.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (!folder.empty())
        posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    if (!err.empty())
        posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return result;
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid)
        return result;
    result.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    result.cpu = seconds(usage.ru_utime) + seconds(usage.ru_stime);
    result.peakKib = usage.ru_maxrss;
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    result.ok = result.status == 0;
    return result;
}

// The best of several runs: the least CPU time, the least wall time and the
// least peak, each on its own, so one disturbed run does not count.
inline void keepBest(RunTimes &best, const RunTimes &run, bool first)
{
    if (first) {
        best = run;
        return;
    }
    best.ok = best.ok && run.ok;
    best.wall = std::min(best.wall, run.wall);
    best.cpu = std::min(best.cpu, run.cpu);
    best.peakKib = std::min(best.peakKib, run.peakKib);
}

} // namespace bench

#endif
