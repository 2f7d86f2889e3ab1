/*
 * Runs a program in a child process and, if asked, interferes with it while it writes. The parent
 * polls the folder; once enough temporary files are there it stops the child, counts again, lets
 * the meddling act and resumes the child. runIn() returns whether that happened, and with no
 * action to perform it returns true.
 */
#include "support/HostileRun.h"

#include "support/RunProgram.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <sys/wait.h>
#include <unistd.h>

namespace kytest {

Meddling interrupt(int signal, size_t temporaries)
{
    // The child is stopped when this runs, so a signal such as SIGINT stays pending until the
    // SIGCONT that follows, while SIGKILL works at once.
    return {temporaries, [signal](pid_t pid, const std::string &) { kill(pid, signal); }};
}

size_t countTemporaries(const std::string &folder)
{
    size_t count = 0;
    std::error_code ignored;
    for (const auto &entry : std::filesystem::recursive_directory_iterator(folder, ignored))
        if (entry.path().filename().string().rfind(".ky-tmp-", 0) == 0)
            ++count;
    return count;
}

bool runIn(const std::string &folder, const std::string &program, const std::vector<std::string> &args,
           const std::string &stdoutTo, const Meddling &meddling, Outcome &outcome, rlim_t fileLimit)
{
    kytest::TempDir capture;
    const std::string outPath = stdoutTo.empty() ? capture.file("out") : stdoutTo;
    const std::string errPath = capture.file("err");
    const pid_t pid = fork();
    if (pid == 0) {
        // The files are opened before chdir(), so a relative stdoutTo counts from the caller's
        // directory.
        const int in = open("/dev/null", O_RDONLY);
        const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (in < 0 || out < 0 || err < 0 || chdir(folder.c_str()) != 0)
            _exit(127);
        dup2(in, 0);
        dup2(out, 1);
        dup2(err, 2);
        if (fileLimit != RLIM_INFINITY) {
            const rlimit limit{fileLimit, fileLimit};
            setrlimit(RLIMIT_FSIZE, &limit);
        }
        execProgram(program, args);
    }
    bool caught = !meddling.act;
    int status = 0;
    bool ended = false;
    // A run that takes this long is taken for a hang and ended.
    for (int poll = 0; poll < 600000 && !ended; ++poll) {
        if (!caught && countTemporaries(folder) >= meddling.temporaries) {
            kill(pid, SIGSTOP);
            // Tells a real stop from a child that ended first; in that case this call has already
            // reaped it and status is final.
            if (waitpid(pid, &status, WUNTRACED) == pid && WIFSTOPPED(status)) {
                // Still writing: the temporary outputs have not been renamed.
                caught = countTemporaries(folder) >= meddling.temporaries;
                if (caught)
                    meddling.act(pid, folder);
                kill(pid, SIGCONT);
            } else {
                ended = true;
                break;
            }
        }
        ended = waitpid(pid, &status, WNOHANG) == pid;
        // Over 600000 polls the 1 ms sleeps give a run with nothing left to catch at least ten
        // minutes; the 20 microsecond ones help to catch short-lived files.
        if (!ended)
            usleep(caught ? 1000 : 20);
    }
    if (!ended) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        ADD_FAILURE() << program << " did not end";
    }
    outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    outcome.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    outcome.out = stdoutTo.empty() ? readFile(outPath) : std::string();
    outcome.err = readFile(errPath);
    return caught;
}

} // namespace kytest
