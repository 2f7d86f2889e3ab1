#ifndef KY_RUNFILES_H
#define KY_RUNFILES_H

#include <cstdint>
#include <string>

// The files one run of a program reads and writes, so that no output of the
// run is one of its inputs or another of its outputs. Every input opened
// through openInputFile is noted here by device and inode; outputs are
// planned here before anything is written, and each is judged against every
// input read so far and every output planned before it. An input found
// later (an include file) is judged against the planned outputs with
// plannedOutputFor().
namespace RunFiles {

enum class Problem
{
    none,
    isInput,       // the output is a file the run reads
    isOutput,      // the output is a file another output of the run writes
    notRegular,    // something other than a regular file stands at the path
    unknown        // the path cannot be judged: a loop of links
};

struct Verdict
{
    Problem cProblem = Problem::none;
    std::string cOther; // the input's or the other output's name

    explicit operator bool() const { return cProblem == Problem::none; }
};

void noteInput(const std::string &name, uint64_t device, uint64_t inode);
// Notes a file read by a path (for inputs not opened through openInputFile).
void noteInput(const std::string &name);

// Judges an output path and, when it is sound, notes it as planned.
Verdict planOutput(const std::string &path);

// The name of the planned output that is the same file as `input`, or an
// empty string.
std::string plannedOutputFor(const std::string &input);

// Forgets every input and output (for a second run in one process).
void reset();

} // namespace RunFiles

#endif
