#ifndef KY_TEST_RUNPROGRAM_H
#define KY_TEST_RUNPROGRAM_H

#include <string>
#include <vector>

namespace kytest {

struct RunResult
{
    int status = -1;     // exit status, or -1 when the program did not exit normally
    std::string out;     // everything it wrote to standard output
    std::string err;     // everything it wrote to standard error
};

// Runs a program with arguments (no shell involved) in the given folder and
// collects its output and exit status.
RunResult runProgram(const std::string &program, const std::vector<std::string> &args,
                     const std::string &workDir = std::string());

// Runs the built assembler, kyasmwin, the same way.
RunResult runKyasmwin(const std::vector<std::string> &args, const std::string &workDir = std::string());

// Sees every run of runProgram: tests install one to check what the programs
// they start leave behind, whichever test started them. Runs the observer
// itself starts are not shown to it.
class RunObserver
{
public:
    virtual ~RunObserver() = default;
    virtual void beforeRun(const std::string &program, const std::vector<std::string> &args,
                           const std::string &workDir) = 0;
    virtual void afterRun(const std::string &program, const std::vector<std::string> &args,
                          const std::string &workDir, const RunResult &result) = 0;
};

// Installs the observer (null: none); the caller keeps it alive.
void setRunObserver(RunObserver *observer);

// For a forked child: becomes the program, with its path as the first
// argument and `args` after it; a program that cannot start ends the child
// with status 127.
[[noreturn]] void execProgram(const std::string &program, const std::vector<std::string> &args);

// The path of a built program in the build tree.
std::string binPath(const std::string &name);

// A fresh private folder under the system's temporary folder, removed with
// everything in it when the object goes.
class TempDir
{
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir &) = delete;
    TempDir &operator=(const TempDir &) = delete;
    const std::string &path() const { return cPath; }
    std::string file(const std::string &name) const { return cPath + "/" + name; }

private:
    std::string cPath;
};

std::string readFile(const std::string &path);
void writeFile(const std::string &path, const std::string &bytes);
bool fileExists(const std::string &path);

} // namespace kytest

#endif
