#ifndef KY_BENCH_PROCESSTIMING_H
#define KY_BENCH_PROCESSTIMING_H

// Whole-program timing for the assembler's benchmarks: each run is a fresh
// process, timed by the wall clock and by the CPU time the kernel charged
// to it (user and system).

#include <string>
#include <vector>

struct Timing
{
    double cWall = -1;
    double cCpu = -1;
    int cStatus = -1; // exit status, or 128 plus the signal
};

// Runs args[0] with its arguments in the folder, standard output and error
// into run.out and run.err there.
Timing timeProgram(const std::vector<std::string> &args, const std::string &folder);

// Starts the program without arguments on a pseudo-terminal of 40 by 110
// in the folder, waits for `ready` on its screen output, sends `keys` and
// times the wall clock from there to the first output that holds
// `finished` (empty: to the program's end). The CPU time is the whole
// process's, which must end by itself. Each wait ends after
// `timeoutSeconds` (the program is then killed and the status is -1).
Timing timeTerminalProgram(const std::string &program, const std::string &folder, const std::string &ready,
                           const std::string &keys, const std::string &finished, double timeoutSeconds);

// The smaller of each figure.
Timing best(const Timing &a, const Timing &b);

std::string loadAverage();

#endif
