// kyasmwin from the command line: options, output names, the outputs a run
// leaves behind, the final status on standard error, and an interrupted run.

#include "support/RunProgram.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// Starts kyasmwin with different command lines in new folders and checks three things: the exit
// status, the text on standard error and the names of the files left in the folder.
// processorAndEnd() supplies the smallest source that assembles without error, filesIn() gives the
// folder's content in a fixed order, and totals() builds the counts that follow the result line.
// The last test starts the program with fork and exec instead of the helper, because it needs the
// process id to interrupt the run.
const char *const kP14 = "3D1039LV"; // a 14-bit core part

// Two lines and no data, which is why the totals expect 2 assembled lines for it.
std::string processorAndEnd()
{
    return std::string("\tPROCESSOR ") + kP14 + "\n\tEND\n";
}

// The names in a folder, sorted.
std::vector<std::string> filesIn(const std::string &dir)
{
    std::vector<std::string> names;
    for (const auto &entry : std::filesystem::directory_iterator(dir))
        names.push_back(entry.path().filename().string());
    // The directory iterator has no defined order. Sorting is by character code, so capitals come
    // first: prog.COD stands before prog.asm, and the expected lists must be written that way.
    std::sort(names.begin(), names.end());
    return names;
}

// Fits only runs without warnings and messages, as their counts are fixed at 0.
std::string totals(int errors, int lines)
{
    return "Errors: " + std::to_string(errors) + "\nWarnings: 0 reported, 0 suppressed\n"
        + "Messages: 0 reported, 0 suppressed\nLines Assembled: " + std::to_string(lines) + "\n";
}

TEST(Kyasmwin, AssemblesWithoutErrorAndListFilesInBothSourceCases)
{
    for (const char *name : {"prog.ASM", "prog.asm"}) {
        kytest::TempDir dir;
        kytest::writeFile(dir.file(name), processorAndEnd());
        kytest::RunResult run = kytest::runKyasmwin({"/e-", "/l-", "prog"}, dir.path());
        EXPECT_EQ(run.status, 0) << name;
        EXPECT_EQ(run.err, "Assembly Successful.\n" + totals(0, 2));
        std::vector<std::string> expected = {"prog.COD", "prog.HEX", name};
        // The place of the source depends on its case: prog.ASM sorts before prog.COD, prog.asm
        // after prog.HEX.
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(filesIn(dir.path()), expected);
        // No data: the address record and the end record.
        EXPECT_EQ(kytest::readFile(dir.file("prog.HEX")), ":020000040000FA\r\n:00000001FF\r\n");
    }
}

TEST(Kyasmwin, ObjectModeWritesOnlyTheObjectFile)
{
    kytest::TempDir dir;
    kytest::writeFile(dir.file("prog.asm"), processorAndEnd());
    kytest::RunResult run = kytest::runKyasmwin({"/o", "/e-", "/l-", "prog"}, dir.path());
    EXPECT_EQ(run.status, 0) << run.err;
    // Neither a hex nor a COD file may appear beside the object file.
    EXPECT_EQ(filesIn(dir.path()), (std::vector<std::string>{"prog.O", "prog.asm"}));
}

TEST(Kyasmwin, BadOptionsStopBeforeAnyFileIsTouched)
{
    // The bad option stands just before the source name in each row, and the check below relies on
    // that. In the last row five /D options are accepted and the sixth, /Df, is the one refused.
    // Three rows name an output that would fall on the source or on another output file.
    const std::vector<std::vector<std::string>> cases = {
        {"/W3", "prog"}, {"/W1x", "prog"},       {"/R=HEX", "prog"}, {"/Ex", "prog"},
        {"/E=prog.asm", "prog"}, {"-Z", "prog"}, {"/L=prog.ERR", "prog"}, {"/X=prog.COD", "prog"},
        {"/Pnosuchpart", "prog"}, {"/T0", "prog"}, {"/D=3", "prog"},  {"/Dx=", "prog"},
        {"/Da", "/Db", "/Dc", "/Dd", "/De", "/Df", "prog"},
    };
    for (const std::vector<std::string> &args : cases) {
        kytest::TempDir dir;
        kytest::writeFile(dir.file("prog.asm"), processorAndEnd());
        kytest::RunResult run = kytest::runKyasmwin(args, dir.path());
        const std::string &bad = args[args.size() - 2];
        EXPECT_EQ(run.status, 1) << bad;
        EXPECT_EQ(run.err, "Error in parameter \"" + bad + "\".\nAssembler Error.\n") << bad;
        // Apart from the exit status and the message, the run must leave no trace: no output file,
        // and the source with its old content.
        EXPECT_EQ(filesIn(dir.path()), std::vector<std::string>{"prog.asm"}) << bad;
        EXPECT_EQ(kytest::readFile(dir.file("prog.asm")), processorAndEnd());
    }
}

TEST(Kyasmwin, AcceptsTheDocumentedOptionForms)
{
    // The rows mix capital and small letters, "/" and "-", and values with and without "=". The
    // ENV: arguments have no option sign and still must not be taken for the source name.
    const std::vector<std::vector<std::string>> cases = {
        {"/Rhex"}, {"/W=2"}, {"-l-"}, {"/rDEC", "/w1", "/c-", "/m-", "/t4", "/T=8"},
        {"/A=INHX8M"}, {"/aINHX32"}, {"/Dname", "/DVALUE=3", "/P3D1039LV"}, {"ENV:ignored", "env:X"},
        {"/y-"}, {"/x+"},
    };
    for (const std::vector<std::string> &options : cases) {
        kytest::TempDir dir;
        kytest::writeFile(dir.file("prog.asm"), processorAndEnd());
        std::vector<std::string> args = options;
        args.push_back("prog");
        kytest::RunResult run = kytest::runKyasmwin(args, dir.path());
        EXPECT_EQ(run.status, 0) << options[0] << ": " << run.err;
    }
}

TEST(Kyasmwin, SourceNamesAreTakenAsGiven)
{
    kytest::TempDir dir;
    // The content would assemble; only the extension .lst makes the name illegal, and no output
    // may be made from it.
    kytest::writeFile(dir.file("prog.lst"), processorAndEnd());
    kytest::RunResult run = kytest::runKyasmwin({"prog.lst"}, dir.path());
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "Illegal source file name \"prog.lst\".\nAssembler Error.\n");
    EXPECT_EQ(filesIn(dir.path()), std::vector<std::string>{"prog.lst"});

    kytest::TempDir dotted;
    kytest::writeFile(dotted.file("prog.v2.asm"), processorAndEnd());
    run = kytest::runKyasmwin({"/l-", "prog.v2.asm"}, dotted.path());
    EXPECT_EQ(run.status, 0) << run.err;
    // Output names are cut at the first dot, so prog.v2.asm gives prog.HEX and not prog.v2.HEX.
    // The error file is there even though the run found no errors.
    EXPECT_EQ(filesIn(dotted.path()), (std::vector<std::string>{"prog.COD", "prog.ERR", "prog.HEX", "prog.v2.asm"}));

    // Absolute paths: as the source (also without its extension) and in /E=.
    kytest::TempDir absolute;
    kytest::writeFile(absolute.file("prog.asm"), processorAndEnd());
    // The working folder is a different one, so the outputs must follow the source's folder. The
    // name in /E= replaces prog.ERR.
    run = kytest::runKyasmwin({"/l-", "/E=" + absolute.file("errors.txt"), absolute.file("prog")}, dir.path());
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(filesIn(absolute.path()),
              (std::vector<std::string>{"errors.txt", "prog.COD", "prog.HEX", "prog.asm"}));

    kytest::TempDir none;
    run = kytest::runKyasmwin({"/q-"}, none.path());
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "Parameter Error.  No source file specified.\nAssembler Error.\n");
    run = kytest::runKyasmwin({"missing"}, none.path());
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "DOS Error: File not found.\nAssembler Error.\n");
    // Neither of the two failed runs may leave an output file behind.
    EXPECT_TRUE(filesIn(none.path()).empty());
}

TEST(Kyasmwin, EndAndProcessorDecideTheOutcome)
{
    kytest::TempDir dir;
    // END without a processor: no hex file, an older one removed too.
    kytest::writeFile(dir.file("e.asm"), "\tEND\n");
    // The old file proves that the run removes it; without it the check could pass just because
    // nothing was written.
    kytest::writeFile(dir.file("e.HEX"), "old");
    kytest::RunResult run = kytest::runKyasmwin({"e"}, dir.path());
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "Errors Found.\n" + totals(1, 1));
    EXPECT_FALSE(kytest::fileExists(dir.file("e.HEX")));
    EXPECT_EQ(kytest::readFile(dir.file("e.ERR")),
              "Error[131]   " + dir.file("e.asm") + " 1 : Processor type is undefined\r\n");

    // No END: reported on the last line; the COD file stays.
    kytest::writeFile(dir.file("n.asm"), std::string("\tPROCESSOR ") + kP14 + "\n\n");
    run = kytest::runKyasmwin({"n"}, dir.path());
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(kytest::readFile(dir.file("n.ERR")), "Error[129]   " + dir.file("n.asm") + " 2 : Expected (END)\r\n");
    EXPECT_TRUE(kytest::fileExists(dir.file("n.COD")));
    EXPECT_FALSE(kytest::fileExists(dir.file("n.HEX")));

    // A failed object run leaves no object file, an older one removed.
    kytest::writeFile(dir.file("o.asm"), "\tEND\n");
    kytest::writeFile(dir.file("o.O"), "old");
    run = kytest::runKyasmwin({"/o", "o"}, dir.path());
    EXPECT_EQ(run.status, 1);
    EXPECT_FALSE(kytest::fileExists(dir.file("o.O")));
    EXPECT_FALSE(kytest::fileExists(dir.file("o.COD")));
}

TEST(Kyasmwin, AssignmentsListTheirValues)
{
    kytest::TempDir dir;
    // The values build on each other: 5 + 3 = 8, 8 << 2 = 32 or 20 hex, and ++ makes 21 hex. NEW
    // has no value before +=, which is the error that gives status 1.
    kytest::writeFile(dir.file("a.asm"), std::string("CNT = 5\r\nCNT += 3\r\nCNT <<= 2\r\nCNT ++\r\nNEW += 1\r\n")
                                             + "\tPROCESSOR " + kP14 + "\r\n\tEND\r\n");
    kytest::RunResult run = kytest::runKyasmwin({"a"}, dir.path());
    EXPECT_EQ(run.status, 1);
    std::string list = kytest::readFile(dir.file("a.LST"));
    for (const char *line : {"  00000008            00002 CNT += 3\r\n", "  00000020            00003 CNT <<= 2\r\n",
                             "  00000021            00004 CNT ++\r\n",
                             "Error[113]  : Symbol not previously defined (NEW)\r\n"})
        EXPECT_NE(list.find(line), std::string::npos) << line;
}

TEST(Kyasmwin, QuietGoodRunPrintsNothing)
{
    kytest::TempDir dir;
    kytest::writeFile(dir.file("prog.asm"), processorAndEnd());
    // The option stands after the source name here, and it must work there as well.
    kytest::RunResult run = kytest::runKyasmwin({"prog", "/q"}, dir.path());
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    // /W9 is a bad option, but quiet mode hides that message too, so the exit status is the only
    // sign of the failure.
    run = kytest::runKyasmwin({"-Q", "/W9", "prog"}, dir.path());
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "");
}

// SIGINT while pass 1 runs: the run stops as a user abort and leaves no
// COD file (an older one removed too), no temporary file, and no error file
// that would read as an assembly without errors.
TEST(Kyasmwin, InterruptInPass1IsAUserAbort)
{
    kytest::TempDir dir;
    std::string source;
    // 400000 assignments keep pass 1 busy long enough to be interrupted, while only 1000 different
    // names are used: i % 1000 starts again at V0.
    for (int i = 0; i < 400000; ++i)
        source += "V" + std::to_string(i % 1000) + " = " + std::to_string(i) + "\n";
    kytest::writeFile(dir.file("big.asm"), source + "\tEND\n");
    kytest::writeFile(dir.file("big.COD"), "old");
    std::string errName = dir.file("stderr.txt");

    pid_t pid = fork();
    // Must stop the test on failure: kill() with -1 would signal every process it is allowed to
    // reach.
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // The folder and the redirected standard error are inherited by the program started below.
        // _exit() ends the child without running the test program's exit handlers or flushing its
        // copied buffers.
        if (chdir(dir.path().c_str()) != 0 || !freopen(errName.c_str(), "w", stderr))
            _exit(127);
        std::string program = kytest::binPath("kyasmwin");
        execl(program.c_str(), program.c_str(), "/l-", "big", static_cast<char *>(nullptr));
        // Reached only if execl() failed, since it does not return otherwise.
        _exit(127);
    }
    // The error file's temporary name shows that the handler is in place and
    // pass 1 is about to start.
    bool started = false;
    // Waits at least 10 seconds in all, 2000 times 5 ms, before giving up. A signal sent before
    // the handler is set would end the process by default.
    for (int i = 0; i < 2000 && !started; ++i) {
        for (const std::string &name : filesIn(dir.path()))
            started = started || name.rfind(".ky-tmp-", 0) == 0;
        if (!started)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // Does not stop the test, so the child is still signalled and waited for.
    EXPECT_TRUE(started);
    kill(pid, SIGINT);
    int status = 0;
    waitpid(pid, &status, 0);
    // The program must handle the signal and exit by itself. Death by SIGINT fails here, and
    // WEXITSTATUS has a meaning only after a normal exit.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_EQ(kytest::readFile(errName), "User Abort.\n");
    // stderr.txt is the test's own file. big.COD, big.ERR and the temporary files must all be
    // gone.
    EXPECT_EQ(filesIn(dir.path()), (std::vector<std::string>{"big.asm", "stderr.txt"}));
}

} // namespace
