// kyasmwin's inputs and outputs used as a clumsy user or an attacker would:
// outputs that name an input, an include file, a link, a folder, a device
// or a FIFO; a file-size limit while the files are written; sources whose
// few bytes would write gigabytes or an object no reader takes. Each case
// states the status, the message, what became of every file, and that no
// temporary file is left.

#include "assembler/TestParts.h"
#include "support/RunProgram.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

using testparts::P14;
using testparts::P16;

const std::string kOld = "old\r\n"; // an output an earlier run left
// A valid source line, so a file with this text can be included and also stand at an output's name
// without an assembly error of its own.
const std::string kIncluded = "X EQU 1\n";

// Puts the body between a PROCESSOR line and an END line and ends each line with a newline. The
// body lines bring their own leading tab; a line that begins with a label, such as "i = 0", must
// come without one.
std::string program(const char *part, const std::vector<std::string> &body)
{
    std::string text = std::string("\tPROCESSOR ") + part + "\n";
    for (const std::string &line : body)
        text += line + "\n";
    return text + "\tEND\n";
}

// The main source of most cases: it includes defs.inc.
const std::string kWithInclude = program(P14, {"\tINCLUDE \"defs.inc\"", "\tNOP"});

// A file of the case folder as a test sees it after the run.
enum class Is { Same, Missing, Replaced, Folder, Fifo, Device };

// The state one name must be in after the run. The name is relative to the case's folder and is
// looked at without following a link.
struct Expect
{
    std::string cName;
    Is cState;
};

// What a case starts from: files with their texts; links and others are
// made by `setUp`.
struct SafeIoCase
{
    const char *cWhat;
    std::vector<std::pair<std::string, std::string>> cFiles;
    // May be null. Runs after cFiles are written, so a hard link can be made to one of them.
    void (*cSetUp)(const std::string &dir);
    // The arguments without the program's own name. The run's working directory is the case's
    // folder, so relative names lead there.
    std::vector<std::string> cArgs;
    int cStatus;
    std::string cMessage; // a piece of standard error
    // Names left out of this list are not checked, apart from temporary files, which runCase looks
    // for in every case it runs.
    std::vector<Expect> cAfter;
    bool cRootOnly = false;
};

// Asks for the effective user, since that is the one whose rights decide whether mknod may make a
// device node.
bool isRoot()
{
    return geteuid() == 0;
}

// Searches subfolders too, because a temporary file may lie beside an output in another folder.
// The rfind from position 0 matches at the start of the name alone: ".ky-tmp1" counts, "a.ky-tmp"
// does not. Full paths are returned so that a failed comparison shows what was left.
std::vector<std::string> temporaries(const std::string &dir)
{
    std::vector<std::string> found;
    for (const auto &entry : fs::recursive_directory_iterator(dir))
        if (entry.path().filename().string().rfind(".ky-tmp", 0) == 0)
            found.push_back(entry.path().string());
    return found;
}

// `before` is the text the case gave the file, or empty if the name is not among its cFiles. A
// failed ASSERT leaves this function but not runCase, so the case's other files are still checked.
void checkFile(const std::string &dir, const Expect &expect, const std::string &before)
{
    const std::string path = dir + "/" + expect.cName;
    struct stat st{};
    // lstat looks at the name itself: a dangling link counts as present, and a link to a folder or
    // device does not pass for one. It also opens nothing, which matters for a FIFO, where opening
    // for reading would wait for a writer.
    const bool there = lstat(path.c_str(), &st) == 0;
    switch (expect.cState) {
    case Is::Same:
        ASSERT_TRUE(there) << expect.cName;
        EXPECT_EQ(kytest::readFile(path), before) << expect.cName;
        break;
    case Is::Missing:
        EXPECT_FALSE(there) << expect.cName;
        break;
    case Is::Replaced:
        ASSERT_TRUE(there) << expect.cName;
        EXPECT_TRUE(S_ISREG(st.st_mode)) << expect.cName;
        EXPECT_NE(kytest::readFile(path), before) << expect.cName;
        break;
    case Is::Folder:
        EXPECT_TRUE(there && S_ISDIR(st.st_mode)) << expect.cName;
        break;
    case Is::Fifo:
        EXPECT_TRUE(there && S_ISFIFO(st.st_mode)) << expect.cName;
        break;
    case Is::Device:
        EXPECT_TRUE(there && S_ISCHR(st.st_mode)) << expect.cName;
        break;
    }
}

void runCase(const SafeIoCase &c)
{
    SCOPED_TRACE(c.cWhat);
    // Returns from this one case so that the rest of the table still runs. GTEST_SKIP would mark
    // the whole test as skipped.
    if (c.cRootOnly && !isRoot()) {
        std::cout << "[ SKIPPED  ] " << c.cWhat << ": device nodes need root\n";
        return;
    }
    kytest::TempDir dir;
    for (const auto &file : c.cFiles)
        kytest::writeFile(dir.file(file.first), file.second);
    // An ASSERT that fails inside a set-up function leaves that function alone; the test is marked
    // failed, but the run below still takes place.
    if (c.cSetUp)
        c.cSetUp(dir.path());
    kytest::RunResult run = kytest::runProgram(kytest::binPath("kyasmwin"), c.cArgs, dir.path());
    EXPECT_EQ(run.status, c.cStatus) << run.err;
    EXPECT_NE(run.err.find(c.cMessage), std::string::npos) << run.err;
    // Finds the text each expected file started with, for checkFile to compare with. Names made by
    // cSetUp are not in cFiles and keep the empty text, so they suit the states that do not
    // compare contents.
    for (const Expect &expect : c.cAfter) {
        std::string before;
        for (const auto &file : c.cFiles)
            if (file.first == expect.cName)
                before = file.second;
        checkFile(dir.path(), expect, before);
    }
    EXPECT_EQ(temporaries(dir.path()), std::vector<std::string>());
}

void linkSourceAsLnk(const std::string &dir)
{
    // The relative target is resolved from the link's own folder, so the link leads to the source
    // whatever the working directory is.
    fs::create_symlink("incl-ok.asm", dir + "/lnk");
}

// Both names belong to one inode and neither is a link that could be resolved, so comparing paths
// cannot show that they are the same file; their device and inode numbers can.
void hardLinkSourceAsList(const std::string &dir)
{
    fs::create_hard_link(dir + "/incl-ok.asm", dir + "/incl-ok.LST");
}

void linkIncludeAsErr(const std::string &dir)
{
    // Takes the name the error file gets by default, so writing through it would overwrite the
    // include file.
    fs::create_symlink("defs.inc", dir + "/incl-ok.ERR");
}

void danglingListToObject(const std::string &dir)
{
    // The list would be written where the object goes.
    fs::create_symlink("incl-ok.O", dir + "/out.lst");
}

void folderBuild(const std::string &dir)
{
    fs::create_directory(dir + "/build");
}

// The file inside keeps the folder from being removed by a plain remove or rmdir, which take empty
// folders only. The case that uses it expects no nop.HXL either: the two hex files are written
// together or not at all.
void folderHxh(const std::string &dir)
{
    fs::create_directory(dir + "/nop.HXH");
    kytest::writeFile(dir + "/nop.HXH/x", "");
}

// Opening a FIFO for writing normally waits until a reader opens it, so a run that simply opened
// its list file here would hang instead of reporting an error.
void fifoList(const std::string &dir)
{
    ASSERT_EQ(mkfifo((dir + "/incl-ok.LST").c_str(), 0600), 0);
}

void nullNode(const std::string &dir)
{
    // Character device 1, 3 is the null device on Linux. Making a node needs root's rights, hence
    // cRootOnly in the case that uses this.
    ASSERT_EQ(mknod((dir + "/null3").c_str(), S_IFCHR | 0666, makedev(1, 3)), 0);
}

// Built on the first call, after the strings at namespace scope that it copies. The messages
// follow a pattern: an output that would share a file with an input or another output is an "Error
// in parameter" if an option named it and "Couldn't open" if it has its default name. A folder, a
// FIFO or a device gives "Couldn't open" even when an option named it.
const std::vector<SafeIoCase> &safeIoCases()
{
    static const std::vector<SafeIoCase> cases = {
        {"an include file named as the list",
         {{"incl-ok.asm", kWithInclude}, {"defs.inc", kIncluded}},
         nullptr,
         {"/l=defs.inc", "incl-ok.asm"},
         1,
         "Error in parameter \"/l=defs.inc\".",
         {{"defs.inc", Is::Same}, {"incl-ok.ERR", Is::Missing}, {"incl-ok.COD", Is::Missing},
          {"incl-ok.HEX", Is::Missing}}},
        {"an include file named as the object of a run with errors",
         {{"incl-ok.asm", kWithInclude}, {"defs.inc", kIncluded}},
         nullptr,
         {"/o=defs.inc", "incl-ok.asm"},
         1,
         "Error in parameter \"/o=defs.inc\".",
         {{"defs.inc", Is::Same}, {"incl-ok.ERR", Is::Missing}, {"incl-ok.LST", Is::Missing}}},
        {"an include file reached through a link at a default output name",
         {{"incl-ok.asm", kWithInclude}, {"defs.inc", kIncluded}, {"incl-ok.LST", kOld}},
         linkIncludeAsErr,
         {"incl-ok.asm"},
         1,
         "Couldn't open error file \"incl-ok.ERR\".",
         {{"defs.inc", Is::Same}, {"incl-ok.LST", Is::Same}, {"incl-ok.COD", Is::Missing}}},
        {"a default output that is the include file itself",
         {{"incl-ok.asm", program(P14, {"\tINCLUDE \"incl-ok.LST\"", "\tNOP"})}, {"incl-ok.LST", kIncluded},
          {"incl-ok.ERR", kOld}},
         nullptr,
         {"incl-ok.asm"},
         1,
         "Couldn't open list file \"",
         {{"incl-ok.LST", Is::Same}, {"incl-ok.ERR", Is::Same}, {"incl-ok.COD", Is::Missing}}},
        {"a symbolic link to the source named as the list",
         {{"incl-ok.asm", kWithInclude}, {"defs.inc", kIncluded}},
         linkSourceAsLnk,
         {"/l=lnk", "incl-ok.asm"},
         1,
         "Error in parameter \"/l=lnk\".",
         {{"incl-ok.asm", Is::Same}, {"incl-ok.ERR", Is::Missing}}},
        {"a hard link to the source at the default list name",
         {{"incl-ok.asm", kWithInclude}, {"defs.inc", kIncluded}},
         hardLinkSourceAsList,
         {"incl-ok.asm"},
         1,
         "Couldn't open list file \"incl-ok.LST\".",
         {{"incl-ok.asm", Is::Same}, {"incl-ok.ERR", Is::Missing}}},
        {"the source named as the source's own list through \"./\"",
         {{"incl-ok.asm", kWithInclude}, {"defs.inc", kIncluded}},
         nullptr,
         {"/l=./incl-ok.asm", "incl-ok.asm"},
         1,
         "Error in parameter \"/l=./incl-ok.asm\".",
         {{"incl-ok.asm", Is::Same}}},
        {"a dangling link that leads where another output goes",
         {{"incl-ok.asm", kWithInclude}, {"defs.inc", kIncluded}},
         danglingListToObject,
         {"/o", "/l=out.lst", "incl-ok.asm"},
         1,
         "Error in parameter \"/l=out.lst\".",
         {{"incl-ok.O", Is::Missing}}},
        {"a folder named as the object",
         {{"nop.asm", program(P14, {"\tNOP"})}},
         folderBuild,
         {"/o=build", "nop.asm"},
         1,
         "Couldn't open object file \"build\".",
         {{"build", Is::Folder}, {"nop.ERR", Is::Missing}}},
        {"a folder where a hex file goes: the older outputs stay",
         {{"nop.asm", program(P14, {"\tNOP"})}, {"nop.COD", kOld}, {"nop.LST", kOld}, {"nop.ERR", kOld}},
         folderHxh,
         {"/a=INHX8S", "nop.asm"},
         1,
         "Couldn't open hex file \"",
         {{"nop.HXH", Is::Folder}, {"nop.COD", Is::Same}, {"nop.LST", Is::Same}, {"nop.ERR", Is::Same},
          {"nop.HXL", Is::Missing}}},
        {"a FIFO at the default list name",
         {{"incl-ok.asm", kWithInclude}, {"defs.inc", kIncluded}},
         fifoList,
         {"incl-ok.asm"},
         1,
         "Couldn't open list file \"incl-ok.LST\".",
         {{"incl-ok.LST", Is::Fifo}, {"incl-ok.ERR", Is::Missing}}},
        {"a device node named as the object of a run with errors",
         {{"nop.asm", program(P14, {"\tNOP"})}},
         nullNode,
         {"/o=null3", "nop.asm"},
         1,
         "Couldn't open object file \"null3\".",
         {{"null3", Is::Device}},
         true},
    };
    return cases;
}

TEST(KyasmwinSafeIo, OutputsThatAreNoOutputsAreRefusedAndTouchNothing)
{
    for (const SafeIoCase &c : safeIoCases())
        runCase(c);
}

// Runs kyasmwin in `dir` under a file-size limit of `kib` KiB (bash counts
// the limit in KiB).
kytest::RunResult runLimited(const kytest::TempDir &dir, int kib, const std::string &args)
{
    // The limit set in the shell passes through exec to the program, and exec makes the status the
    // program's own rather than the shell's. The program's path is quoted, but `args` goes in as
    // it is and is split by the shell.
    return kytest::runProgram("/bin/bash", {"-c", "ulimit -f " + std::to_string(kib) + "; exec '" +
                                                    kytest::binPath("kyasmwin") + "' " + args},
                              dir.path());
}

// Moves on by one character after each find, so overlapping pieces count too: "aa" is found twice
// in "aaa".
size_t count(const std::string &text, const std::string &piece)
{
    size_t n = 0;
    for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1))
        ++n;
    return n;
}

TEST(KyasmwinSafeIo, AFileSizeLimitIsAWriteErrorThatLeavesNothing)
{
    // 40 KiB is 40960 bytes, about 20 for each of the 2000 NOP lines. A list line, with its
    // address, code and line number columns, takes more than that.
    kytest::TempDir dir;
    std::string source = std::string("\tPROCESSOR ") + P14 + "\n";
    for (int i = 0; i < 2000; ++i)
        source += "\tNOP\n";
    kytest::writeFile(dir.file("big.asm"), source + "\tEND\n");
    // The list file passes 40 KiB.
    kytest::RunResult run = runLimited(dir, 40, "big.asm");
    EXPECT_EQ(run.status, 1);
    // Passing the limit raises SIGXFSZ, which by default ends the process at once. Finding this
    // message shows that the program lived to see the write fail.
    EXPECT_NE(run.err.find("I/O Error: Disk write error.\n"), std::string::npos) << run.err;
    std::vector<std::string> names;
    for (const auto &entry : fs::directory_iterator(dir.path()))
        names.push_back(entry.path().filename().string());
    // Compares the whole folder, so a partial output fails the test just as a temporary file does.
    EXPECT_EQ(names, std::vector<std::string>{"big.asm"});
}

TEST(KyasmwinSafeIo, AHexFileThatCannotBeWrittenKeepsTheOlderCodAndSaysWhy)
{
    kytest::TempDir dir;
    // 128 KiB of code: its COD file fits in 250 KiB, its hex file does not.
    kytest::writeFile(dir.file("h.asm"), program("ENHAR", {"\tFILL 0, 0x20000"}));
    kytest::writeFile(dir.file("h.COD"), kOld);
    kytest::writeFile(dir.file("h.HEX"), kOld);
    kytest::writeFile(dir.file("h.ERR"), kOld);
    // 250 KiB is 256000 bytes. The code is 0x20000 = 131072 bytes, and a hex file spells each byte
    // as two digits, so its data alone takes 262144.
    kytest::RunResult run = runLimited(dir, 250, "h.asm");
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("I/O Error: Disk write error.\n"), std::string::npos) << run.err;
    // The new COD file would have fitted, yet the old one must stay: a COD file from this run
    // beside a hex file from an earlier one would not match.
    EXPECT_EQ(kytest::readFile(dir.file("h.COD")), kOld);
    EXPECT_EQ(kytest::readFile(dir.file("h.HEX")), kOld);
    // Unlike the COD and hex files, the error and list files are written by the failed run, since
    // they carry the reason.
    const std::string err = kytest::readFile(dir.file("h.ERR"));
    EXPECT_NE(err.find(" : Cannot open file (hex file \"h.HEX\": I/O Error: Disk write error.)\r\n"), std::string::npos)
        << err;
    EXPECT_NE(kytest::readFile(dir.file("h.LST")).find("Cannot open file (hex file"), std::string::npos);
    EXPECT_EQ(temporaries(dir.path()), std::vector<std::string>());
}

// Words stored past the processor's range: one report per line that
// stores them, however many words it stores, also in every pass of a WHILE.
TEST(KyasmwinSafeIo, ARunOfWordsPastTheRangeIsReportedOncePerLine)
{
    // The loop runs with i = 0, 1 and 2 and goes back to the same ORG each time, so its second and
    // third FILL meet words already stored. 0x8000 is 32768 words, so a report for each word would
    // run to tens of thousands of lines.
    kytest::TempDir dir;
    kytest::writeFile(dir.file("w.asm"), program("9N1153", {"\tORG 0x400000", "\tFILL 0, 0x8000", "\tDW 1, 2, 3",
                                                            "i = 0", "\tWHILE i < 3", "\tORG 0x500000",
                                                            "\tFILL 0, 0x8000", "i += 1", "\tENDW"}));
    kytest::RunResult run = kytest::runProgram(kytest::binPath("kyasmwin"), {"w.asm"}, dir.path());
    EXPECT_EQ(run.status, 1) << run.err;
    const std::string err = kytest::readFile(dir.file("w.ERR"));
    // The FILL, the DW, and each of the three FILLs of the loop; the second
    // and third of those overwrite the first's words, one report each.
    EXPECT_EQ(count(err, "Warning[220]"), 5u) << err;
    EXPECT_EQ(count(err, "Error[118]"), 2u) << err;
    // Seven reports are expected, five warnings and two errors, which leaves about 140 bytes for
    // each.
    EXPECT_LT(err.size(), 1000u);
}

// Symbols give their section's number in a signed 16-bit field.
TEST(KyasmwinSafeIo, ThePastLastSectionIsRefusedAndNoObjectWritten)
{
    // The names S0 to S32767 all differ, so each CODE line opens a section of its own: 32768 of
    // them, one more than a signed 16-bit number can count.
    kytest::TempDir dir;
    std::string source = "\tPROCESSOR 9N1153\n";
    for (int i = 0; i < 32768; ++i)
        source += "S" + std::to_string(i) + " CODE\n\tNOP\n";
    kytest::writeFile(dir.file("scn.asm"), source + "\tEND\n");
    kytest::RunResult run = kytest::runProgram(kytest::binPath("kyasmwin"), {"/o", "scn.asm"}, dir.path());
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("Errors Found."), std::string::npos) << run.err;
    const std::string err = kytest::readFile(dir.file("scn.ERR"));
    // One error in all: the refusal must not bring further reports after it. The substr keeps a
    // failure's output short should there be thousands.
    EXPECT_EQ(count(err, "Error["), 1u) << err.substr(0, 2000);
    EXPECT_NE(err.find("scn.asm 65536 : Out of memory (more than 32767 sections)\r\n"), std::string::npos) << err;
    EXPECT_FALSE(kytest::fileExists(dir.file("scn.O")));
}

} // namespace
