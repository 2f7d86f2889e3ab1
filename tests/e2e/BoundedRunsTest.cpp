// Tiny inputs that once made the programs work without bound, and outputs
// the readers could not read: each is refused with one message before
// anything is built or written, or handled in bounded memory.
#include "support/CoffBuilder.h"
#include "support/RunProgram.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using kytest::readFile;
using kytest::writeFile;

constexpr uint16_t kMidro = 0x5A1B;  // 14-bit words: two bytes a location

size_t count(const std::string &text, const std::string &what)
{
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

struct Measured
{
    int status = -1;
    std::string out;
    long maxKb = 0;  // the run's largest resident size
};

// Runs a program in `folder` with standard output to `stdoutTo` (or
// captured), and measures its memory.
Measured measure(const std::string &folder, const std::string &program, const std::vector<std::string> &args,
                 const std::string &stdoutTo = "")
{
    kytest::TempDir capture;
    const std::string outPath = stdoutTo.empty() ? capture.file("out") : stdoutTo;
    const pid_t pid = fork();
    if (pid == 0) {
        const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (out < 0 || chdir(folder.c_str()) != 0)
            _exit(127);
        dup2(out, 1);
        kytest::execProgram(program, args);
    }
    Measured m;
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    m.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    m.out = stdoutTo.empty() ? readFile(outPath) : std::string();
    m.maxKb = usage.ru_maxrss;
    return m;
}

std::string module(int sections)
{
    kytest::CoffBuilder b;
    b.procType(kMidro);
    for (int i = 0; i < sections; ++i)
        b.section("s" + std::to_string(i), STYP_TEXT, {0, 0});
    return b.image();
}

const std::string dataBank = "DATABANK NAME=gpr START=0x20 END=0x6F\n";

TEST(BoundedRuns, LinkerRefusesWhatNoReaderCouldReadBeforeWriting)
{
    kytest::TempDir dir;
    writeFile(dir.file("one.o"), module(1));
    struct Case
    {
        const char *name;
        std::string script;
        std::string object;
        std::string message;
    };
    const std::vector<Case> cases = {
        // Section numbers in symbols are signed 16-bit: with the table the
        // linker adds, 32767 input sections make one too many.
        {"sections", "CODEPAGE NAME=page START=0 END=0xFFFF\n" + dataBank, module(32767),
         "output file 'out.o' would have 32768 sections, more than an object file can hold (32767)."},
        // Byte addresses of program memory are 32-bit.
        {"byte addresses", "CODEPAGE NAME=high START=0x80000000 END=0x80000001\n" + dataBank, module(1),
         "memory 'high' is too large: its byte addresses, up to 0x100000003, do not fit in 32 bits"},
        // Fill sections for every free location make an image of 4 GiB or
        // more: refused before their contents are made.
        {"fill", "CODEPAGE NAME=low START=0 END=0x3FFFFFFF FILL=0x3FFF\n"
                 "CODEPAGE NAME=high START=0x40000000 END=0x7FFFFFFF FILL=0\n" + dataBank,
         module(1), "Coff file 'out.o' is too large to be written (4 GiB or more)."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(dir.file("app.lkr"), c.script);
        writeFile(dir.file("in.o"), c.object);
        const Measured run = measure(dir.path(), kytest::binPath("kylink"), {"app.lkr", "in.o", "/o", "out.o"});
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(count(run.out, "Error - "), 1u) << run.out;
        EXPECT_NE(run.out.find("Error - " + c.message + "\n"), std::string::npos) << run.out;
        EXPECT_FALSE(kytest::fileExists(dir.file("out.o")));
        EXPECT_LT(run.maxKb, 1L << 20) << "KB";
    }
}

// 16 MB of zeros list as 8 M lines: written as they are made, never held.
TEST(BoundedRuns, DisassemblerWritesAsItGoes)
{
    kytest::TempDir dir;
    kytest::CoffBuilder b;
    b.procType(kMidro);
    b.section(".code", STYP_TEXT | STYP_ABS, std::vector<uint8_t>(16u << 20, 0), 0);
    writeFile(dir.file("big.o"), b.image());
    const Measured run = measure(dir.path(), kytest::binPath("kydis"), {"big.o"}, "/dev/null");
    EXPECT_EQ(run.status, 0);
    // The object itself is 16 MB; its listing would be 300 MB.
    EXPECT_LT(run.maxKb, 200L << 10) << "KB";
}

} // namespace
