#ifndef KY_TEST_PARSERHARNESS_H
#define KY_TEST_PARSERHARNESS_H

// Runs the linker's parser in a child process, since every error ends the
// run, and records what it hands over: the client writes one line per call
// on standard output, so the calls and the parser's own messages come back
// as one transcript in the order they happened.

#include "Parser.h"
#include "UtMisc.h"

#include <cstdio>
#include <functional>
#include <iostream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace kytest {

struct Outcome
{
    int status = -1; // exit status, or -1 when the child did not exit
    std::string out; // everything the child wrote on standard output

    bool operator==(const Outcome &other) const { return status == other.status && out == other.out; }
};

inline std::ostream &operator<<(std::ostream &out, const Outcome &o)
{
    return out << "status " << o.status << ", output:\n" << o.out;
}

// Runs `body` in a child whose standard output is captured; a body that
// returns ends the child with status 0 after the line "returned".
inline Outcome runForked(const std::function<void()> &body, const std::string &workDir = std::string())
{
    std::cout.flush();
    std::fflush(stdout);
    int fds[2];
    if (pipe(fds) != 0)
        return Outcome();
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        dup2(fds[1], 1);
        close(fds[1]);
        if (!workDir.empty() && chdir(workDir.c_str()) != 0)
            _exit(127);
        body();
        std::cout << "returned\n";
        std::cout.flush();
        _exit(0);
    }
    close(fds[1]);
    Outcome outcome;
    char buffer[4096];
    for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) > 0;)
        outcome.out.append(buffer, static_cast<size_t>(n));
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return outcome;
}

// A client that writes every call it gets and takes everything, except the
// operation named in cRefuse, which it refuses with "refused <item>".
struct Recorder : ParserClient
{
    std::string cRefuse;

    bool take(const std::string &operation, const std::string &item, std::string &error)
    {
        std::cout << operation << ' ' << item << '\n';
        std::cout.flush();
        if (operation != cRefuse)
            return true;
        error = "refused " + item;
        return false;
    }

    static std::string memory(const Memory &m)
    {
        return m.getName() + " " + hexPrint(m.getPhysicalStart(), 4) + "-" + hexPrint(m.getPhysicalEnd(), 4) + " "
               + (m.type() == rom ? "rom" : "ram") + (m.isProtected() ? " protected" : "")
               + (m.hasFill() ? " fill=" + m.getFill() : "");
    }

    bool AddMinHeapSize(uint32_t size, std::string &error) override
    {
        return take("AddMinHeapSize", hexPrint(size, 4), error);
    }
    bool AddMapFile(const std::string &name, std::string &error) override { return take("AddMapFile", name, error); }
    bool AddOutputFile(const std::string &name, std::string &error) override
    {
        return take("AddOutputFile", name, error);
    }
    bool AddObjectFile(const std::string &name, std::string &error) override
    {
        return take("AddObjectFile", name, error);
    }
    bool AddLibraryFile(const std::string &name, std::string &error) override
    {
        return take("AddLibraryFile", name, error);
    }
    bool AddCodePage(const Memory &m, std::string &error) override { return take("AddCodePage", memory(m), error); }
    bool AddDataBank(const Memory &m, std::string &error) override { return take("AddDataBank", memory(m), error); }
    bool AddShareBank(const Memory &m, std::string &error) override
    {
        return take("AddShareBank", memory(m), error);
    }
    bool AddAccessBank(const Memory &m, std::string &error) override
    {
        return take("AddAccessBank", memory(m), error);
    }
    bool AddSectionDesc(const SectionDesc &s, std::string &error) override
    {
        return take("AddSectionDesc", s.getName() + " rom=" + s.getLoadMemory() + " ram=" + s.getRunMemory(), error);
    }
    bool AddStackDesc(const StackDesc &s, std::string &error) override
    {
        return take("AddStackDesc", hexPrint(s.getSize(), 4) + " ram=" + s.getRunMemory(), error);
    }
    bool AddLibPath(const std::string &dir, std::string &error) override { return take("AddLibPath", dir, error); }
    bool AddStrip(bool strip, std::string &error) override { return take("AddStrip", strip ? "1" : "0", error); }
};

// argv for `args`, with the program's name in front.
struct Argv
{
    explicit Argv(const std::vector<std::string> &args) : cArgs(args)
    {
        cArgs.insert(cArgs.begin(), "kylink");
        for (std::string &a : cArgs)
            cPointers.push_back(a.data());
        cPointers.push_back(nullptr);
    }
    int argc() const { return static_cast<int>(cArgs.size()); }
    char **argv() { return cPointers.data(); }

    std::vector<std::string> cArgs;
    std::vector<char *> cPointers;
};

// Parses `args` in `workDir` with a Recorder that refuses `refuse`.
inline Outcome parseArgs(const std::vector<std::string> &args, const std::string &workDir = std::string(),
                         const std::string &refuse = std::string())
{
    return runForked(
        [&] {
            Recorder client;
            client.cRefuse = refuse;
            Argv argv(args);
            Parser parser;
            parser.parse(argv.argc(), argv.argv(), client);
        },
        workDir);
}

// What a run that ends with one error prints after its earlier output.
inline std::string errorEnd(const std::string &message)
{
    return "Error - " + message + "\nErrors    : 1\n\n";
}

} // namespace kytest

#endif
