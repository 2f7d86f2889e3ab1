#ifndef KY_TEST_HOSTILERUN_H
#define KY_TEST_HOSTILERUN_H

#include <cstddef>
#include <functional>
#include <string>
#include <sys/resource.h>
#include <sys/types.h>
#include <vector>

// A program run in a folder of its own as a hostile or clumsy user would
// run it: standard input empty, output and errors captured, perhaps a
// file-size limit, perhaps meddled with while it still writes.
namespace kytest {

struct Outcome
{
    int status = -1;  // exit status, -1 when ended by a signal
    int signal = 0;   // the signal that ended it
    std::string out;
    std::string err;
};

// Something done to a run while it holds `temporaries` temporary outputs:
// the program is stopped, `act` runs, and the program goes on.
struct Meddling
{
    size_t temporaries = 0;
    std::function<void(pid_t, const std::string &folder)> act;
};

// A signal sent while the run holds `temporaries` temporary outputs.
Meddling interrupt(int signal, size_t temporaries = 1);

// The temporary outputs below `folder`.
size_t countTemporaries(const std::string &folder);

// Runs `program` in `folder`; standard output goes to `stdoutTo` when one
// is named (then `outcome.out` stays empty). With a meddling, false when
// the run ended before it could be caught writing.
bool runIn(const std::string &folder, const std::string &program, const std::vector<std::string> &args,
           const std::string &stdoutTo, const Meddling &meddling, Outcome &outcome,
           rlim_t fileLimit = RLIM_INFINITY);

} // namespace kytest

#endif
