/*
 * Runs a program in a child process and hands back its exit status and output, with the file and
 * folder helpers that tests need around such runs. A call to runProgram first saves a copy of the
 * inputs if asked to, tells the installed observer, and lets runOnce fork, wait and collect.
 * Output goes to temporary files instead of pipes, so the parent can wait first and read
 * afterwards without a full pipe stalling the child. The observer pointer and its guard flag are
 * plain globals shared by all runs in the process.
 */
#include "RunProgram.h"

#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

namespace kytest {

namespace {

std::string slurpFd(int fd)
{
    std::string text;
    char buffer[4096];
    // The child wrote through a duplicate of this descriptor, which shares its offset, so the
    // offset stands at the end of the output; without the rewind the first read would return
    // nothing.
    lseek(fd, 0, SEEK_SET);
    for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;)
        text.append(buffer, static_cast<size_t>(n));
    return text;
}

int tempFd()
{
    char name[] = "/tmp/kytest-out-XXXXXX";
    int fd = mkstemp(name);
    // The name goes at once; the file lives on until its last descriptor closes, even if the test
    // dies midway.
    if (fd >= 0)
        unlink(name);
    return fd;
}

// With KY_CAPTURE_KYASMWIN naming a folder, every kyasmwin run keeps a copy
// of its working folder as it was before the run and of its arguments (the
// folder's path written as @DIR@), so that a later build can be run on the
// very same inputs and its outputs compared.
void captureKyasmwinRun(const std::string &program, const std::vector<std::string> &args,
                        const std::string &workDir)
{
    namespace fs = std::filesystem;
    const char *root = std::getenv("KY_CAPTURE_KYASMWIN");
    if (!root || !*root || workDir.empty() || fs::path(program).filename() != "kyasmwin")
        return;
    // Process id and counter keep parallel test processes and repeated runs apart: process 812
    // writes run-812-0, then run-812-1.
    static unsigned counter = 0;
    fs::path folder = fs::path(root) / ("run-" + std::to_string(getpid()) + "-" + std::to_string(counter++));
    std::error_code error;
    fs::create_directories(folder / "dir", error);
    for (auto it = fs::recursive_directory_iterator(workDir, error); !error && it != fs::end(it);
         it.increment(error)) {
        fs::path target = folder / "dir" / fs::relative(it->path(), workDir);
        if (it->is_directory())
            fs::create_directories(target, error);
        else if (it->is_regular_file())
            fs::copy_file(it->path(), target, error);
        error.clear();
    }
    std::ofstream list(folder / "args", std::ios::binary);
    for (std::string arg : args) {
        // With workDir "/tmp/kytest-a", the argument "-o/tmp/kytest-a/x.obj" is listed as
        // "-o@DIR@/x.obj".
        for (size_t at = 0; (at = arg.find(workDir, at)) != std::string::npos;)
            arg.replace(at, workDir.size(), "@DIR@");
        list << arg << '\n';
    }
}

RunObserver *gObserver = nullptr;
bool gObserving = false; // the observer's own runs are not observed

RunResult runOnce(const std::string &program, const std::vector<std::string> &args, const std::string &workDir)
{
    RunResult result;
    int outFd = tempFd();
    int errFd = tempFd();
    if (outFd < 0 || errFd < 0)
        return result;
    pid_t pid = fork();
    if (pid == 0) {
        // Changing folder in the child leaves the test's own folder alone; a relative program path
        // is therefore resolved from workDir.
        if (!workDir.empty() && chdir(workDir.c_str()) != 0)
            _exit(127);
        // Standard input is empty, so a program that reads it meets end of file instead of waiting
        // for the test's terminal.
        int nullFd = open("/dev/null", O_RDONLY);
        dup2(nullFd, 0);
        dup2(outFd, 1);
        dup2(errFd, 2);
        execProgram(program, args);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.out = slurpFd(outFd);
    result.err = slurpFd(errFd);
    close(outFd);
    close(errFd);
    return result;
}

} // namespace

void setRunObserver(RunObserver *observer)
{
    gObserver = observer;
}

void execProgram(const std::string &program, const std::vector<std::string> &args)
{
    std::vector<char *> argv{const_cast<char *>(program.c_str())};
    for (const std::string &a : args)
        argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    // Returns only on failure; _exit then skips the exit handlers and buffered output inherited
    // from the test.
    execv(program.c_str(), argv.data());
    _exit(127);
}

RunResult runProgram(const std::string &program, const std::vector<std::string> &args, const std::string &workDir)
{
    captureKyasmwinRun(program, args, workDir);
    if (!gObserver || gObserving)
        return runOnce(program, args, workDir);
    // Raised just around the callbacks: a runProgram call made inside one goes straight to runOnce
    // instead of calling the observer again.
    gObserving = true;
    gObserver->beforeRun(program, args, workDir);
    gObserving = false;
    RunResult result = runOnce(program, args, workDir);
    gObserving = true;
    gObserver->afterRun(program, args, workDir, result);
    gObserving = false;
    return result;
}

RunResult runKyasmwin(const std::vector<std::string> &args, const std::string &workDir)
{
    return runProgram(binPath("kyasmwin"), args, workDir);
}

std::string binPath(const std::string &name)
{
    return std::string(KY_TEST_BIN_DIR) + "/" + name;
}

namespace {

// Dates in outputs are compared as UTC, and the programs the tests start
// inherit the setting.
struct UtcForEveryTest
{
    UtcForEveryTest()
    {
        setenv("TZ", "UTC", 1);
        tzset();
    }
} utcForEveryTest;

} // namespace

TempDir::TempDir()
{
    char name[] = "/tmp/kytest-XXXXXX";
    if (mkdtemp(name))
        cPath = name;
}

TempDir::~TempDir()
{
    if (!cPath.empty()) {
        // With an error code, a failed removal is dropped instead of thrown out of the destructor.
        std::error_code ignored;
        std::filesystem::remove_all(cPath, ignored);
    }
}

// A file that cannot be opened gives an empty string, just like an empty file.
std::string readFile(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void writeFile(const std::string &path, const std::string &bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

bool fileExists(const std::string &path)
{
    return access(path.c_str(), F_OK) == 0;
}

} // namespace kytest
