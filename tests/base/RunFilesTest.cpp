// One file judged by device and inode: an output may be no input of the
// run and no other output, whatever name reaches it; only a regular file
// is ever replaced; a file-size limit is a write error.
#include "FileIdentity.h"
#include "InputFile.h"
#include "OutputFile.h"
#include "RunFiles.h"
#include "support/RunProgram.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <string>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// Checks that outputs are matched with inputs and with each other by the file they reach, not by
// the spelling of the path, and that special files are neither read nor replaced. Opening an input
// records it; planOutput then compares a name with the records and, if it accepts the name,
// records it for later calls. These records belong to RunFiles and not to the fixture, so they
// would carry over from test to test without the reset on both sides. The last test runs in a
// child process.
class RunFilesTest : public ::testing::Test
{
protected:
    void SetUp() override { RunFiles::reset(); }
    void TearDown() override { RunFiles::reset(); }
    kytest::TempDir dir;
};

TEST_F(RunFilesTest, EveryNameOfAnInputIsThatInput)
{
    kytest::writeFile(dir.file("in.o"), "input");
    ASSERT_EQ(link(dir.file("in.o").c_str(), dir.file("hard.o").c_str()), 0);
    ASSERT_EQ(symlink("in.o", dir.file("soft.o").c_str()), 0);
    ASSERT_EQ(mkdir(dir.file("sub").c_str(), 0700), 0);
    FILE *in = openInputFile(dir.file("in.o"));
    ASSERT_NE(in, nullptr);
    // The record outlives the handle: the input is closed here and still recognised below.
    std::fclose(in);
    // The hard link is the hardest of these names, since resolving its path never leads to in.o;
    // only the shared inode gives it away.
    for (const std::string &name : {dir.file("in.o"), dir.file("sub/../in.o"), dir.file("hard.o"), dir.file("soft.o")}) {
        RunFiles::Verdict verdict = RunFiles::planOutput(name);
        EXPECT_EQ(verdict.cProblem, RunFiles::Problem::isInput) << name;
        // cOther is the name the input was opened under, which lets a message show both names of
        // the one file.
        EXPECT_EQ(verdict.cOther, dir.file("in.o")) << name;
    }
    EXPECT_TRUE(RunFiles::planOutput(dir.file("out.o")));
    EXPECT_EQ(kytest::readFile(dir.file("in.o")), "input");
}

TEST_F(RunFilesTest, TwoOutputsOnOneFileAreRefusedEvenBeforeItExists)
{
    // "y" is a dangling link to "x": writing either would write x.
    ASSERT_EQ(symlink("x", dir.file("y").c_str()), 0);
    ASSERT_TRUE(RunFiles::planOutput(dir.file("x")));
    // Neither name leads to an existing file yet, so there is no inode to compare, and the match
    // has to come from where the link points.
    RunFiles::Verdict verdict = RunFiles::planOutput(dir.file("y"));
    EXPECT_EQ(verdict.cProblem, RunFiles::Problem::isOutput);
    EXPECT_EQ(verdict.cOther, dir.file("x"));
    EXPECT_TRUE(RunFiles::planOutput(dir.file("z")));
    EXPECT_FALSE(sameFile(dir.file("x"), dir.file("z")));
    EXPECT_TRUE(sameFile(dir.file("x"), dir.file("./x")));
}

TEST_F(RunFilesTest, AnIncludeFoundLaterIsJudgedAgainstThePlannedOutputs)
{
    kytest::writeFile(dir.file("defs.inc"), "; defs");
    ASSERT_EQ(symlink("defs.inc", dir.file("listing").c_str()), 0);
    // Here the output is planned first and the include turns up later, so the question is asked
    // the other way round and answered with the name as planned.
    ASSERT_TRUE(RunFiles::planOutput(dir.file("listing")));
    EXPECT_EQ(RunFiles::plannedOutputFor(dir.file("defs.inc")), dir.file("listing"));
    EXPECT_EQ(RunFiles::plannedOutputFor(dir.file("other.inc")), "");
}

TEST_F(RunFilesTest, OnlyARegularFileIsEverReplaced)
{
    ASSERT_EQ(mkdir(dir.file("folder").c_str(), 0700), 0);
    ASSERT_EQ(mkfifo(dir.file("fifo").c_str(), 0600), 0);
    const int sock = socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(sock, 0);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    const std::string sockName = dir.file("sock");
    // Strictly less leaves room for the final zero, which copy does not write but the zeroed
    // address supplies.
    ASSERT_LT(sockName.size(), sizeof address.sun_path);
    sockName.copy(address.sun_path, sockName.size());
    ASSERT_EQ(bind(sock, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
    ASSERT_EQ(symlink("fifo", dir.file("to-fifo").c_str()), 0);
    for (const char *name : {"folder", "fifo", "sock", "to-fifo"}) {
        EXPECT_EQ(RunFiles::planOutput(dir.file(name)).cProblem, RunFiles::Problem::notRegular) << name;
        OutputFile out(dir.file(name));
        EXPECT_FALSE(out.isOpen()) << name;
    }
    close(sock);
    // /dev/null is a device node that every machine has; as root a
    // replaced node would break the system.
    EXPECT_EQ(RunFiles::planOutput("/dev/null").cProblem, RunFiles::Problem::notRegular);
    EXPECT_FALSE(OutputFile("/dev/null").isOpen());
    struct stat st {};
    ASSERT_EQ(stat("/dev/null", &st), 0);
    EXPECT_TRUE(S_ISCHR(st.st_mode));
    EXPECT_FALSE(OutputFile(dir.file(std::string(300, 'n'))).isOpen()) << "a name too long to create";
}

TEST_F(RunFilesTest, InputsAreReadOnlyFromRegularFiles)
{
    kytest::writeFile(dir.file("text"), "line\r\n");
    std::string bytes;
    EXPECT_TRUE(readInputFile(dir.file("text"), bytes));
    EXPECT_EQ(bytes, "line\r\n");
    // The file has 6 bytes against a limit of 3. A failed read also empties the string, so the
    // text of the read before cannot be taken for this one's.
    EXPECT_FALSE(readInputFile(dir.file("text"), bytes, 3)) << "over the limit";
    EXPECT_EQ(bytes, "");
    ASSERT_EQ(mkfifo(dir.file("fifo").c_str(), 0600), 0);
    // Nobody has the FIFO open for writing, so an ordinary blocking open would hang the test here.
    EXPECT_FALSE(readInputFile(dir.file("fifo"), bytes)) << "a FIFO never blocks the read";
    EXPECT_FALSE(readInputFile("/dev/zero", bytes));
    EXPECT_FALSE(readInputFile(dir.path(), bytes));
}

// A write past the file-size limit fails like a full disk: the process
// lives on to report it and remove its temporary file.
TEST_F(RunFilesTest, AFileSizeLimitIsAWriteError)
{
    // The limit is set in a child because it would otherwise hold for the rest of the test run.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The loop offers 64 blocks of 1024 bytes, 65536 in all, against a limit of 4096.
        rlimit limit {4096, 4096};
        setrlimit(RLIMIT_FSIZE, &limit);
        OutputFile out(dir.file("big"));
        const std::string block(1024, 'x');
        for (int i = 0; i < 64; ++i)
            out.write(block);
        // Exit code 0 means that commit failed, as it should. _exit runs no destructors, so the
        // child does not remove the parent's folder, and the empty listing below shows that the
        // temporary was gone without the help of out's destructor.
        _exit(out.commit() ? 3 : 0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // The default action of SIGXFSZ ends a process that writes past the limit, which would show
    // here as an end by signal.
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    kytest::RunResult r = kytest::runProgram("/bin/ls", {"-A", dir.path()});
    EXPECT_EQ(r.out, "");
}

} // namespace
