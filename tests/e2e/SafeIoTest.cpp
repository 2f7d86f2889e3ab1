// kycoff, kylib and ky2hex used as a careful user and as an attacker would:
// inputs that are no object, outputs that must not be lost or widened, runs
// interrupted while they write. One table: each case's command, status,
// messages and the files left afterwards.
#include "ArFile.h"
#include "Coff.h"
#include "Version.h"
#include "support/CoffBuilder.h"
#include "support/HostileRun.h"
#include "support/RunProgram.h"

#include <gtest/gtest.h>

#include <csignal>
#include <iostream>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using kytest::readFile;
using kytest::writeFile;

// --- Fixtures ------------------------------------------------------------------

std::string libBanner()
{
    return std::string(Version::librarian()) + "\n" + Version::notice() + "\n\n";
}

std::string hexBanner()
{
    return std::string(Version::coff2hex()) + "\n" + Version::notice() + "\n";
}

std::string dumpBanner()
{
    return std::string(Version::coffdump()) + "\n" + Version::notice() + "\n\n";
}

std::string summary(int errors)
{
    return "Errors    : " + std::to_string(errors) + "\n\n";
}

// An object of one code section for a 16-bit-word device.
std::string codeObject(size_t bytes, uint8_t fill = 0x5A)
{
    kytest::CoffBuilder b;
    b.coff().cOptHdr.rom_width_bits = 16;
    b.section(".code", STYP_TEXT, std::vector<uint8_t>(bytes, fill));
    return b.image();
}

std::string memberHeader(const std::string &name, uint64_t size)
{
    std::string header = name + "/";
    header.resize(256, ' ');
    std::string date = "0l";
    date.resize(12, '\0');
    std::string length = std::to_string(size) + "l";
    length.resize(10, '\0');
    return header + date + length + "`\n";
}

std::string library(const std::vector<std::pair<std::string, std::string>> &members)
{
    std::string bytes = Archive::magic;
    for (const auto &[name, image] : members)
        bytes += memberHeader(name, image.size()) + image;
    return bytes;
}

// A library whose only member's code section is `contents` bytes long, held
// sparse on disk, followed by `tail` (the next member, say). The member's
// image is its headers, the contents and the 4-byte string table.
void sparseLibrary(const std::string &path, uint32_t contents, const std::string &tail)
{
    std::string image = codeObject(2);
    const size_t headers = FILHSZ + OPTHSZ + SCNHSZ;
    image.resize(headers);
    kytest::patch32(image, kytest::CoffBuilder::scnhdrOffset(1) + 16, contents);
    const uint64_t size = headers + uint64_t(contents) + 4;
    std::ofstream out(path, std::ios::binary);
    out << Archive::magic << memberHeader("a.o", size) << image;
    out.seekp(std::streamoff(Archive::magicSize + Archive::headerSize + headers + uint64_t(contents)));
    out.write("\x04\0\0\0", 4);
    out << tail;
}

// The two sections of one name, made by renaming the second.
std::string twoSectionsOfOneName()
{
    kytest::CoffBuilder b;
    b.section(".code", STYP_TEXT, {1, 2});
    b.section(".cod2", STYP_TEXT, {3, 4});
    b.reloc(".code", 0, 0, RELOCT_CALL);
    std::string image = b.image();
    image[kytest::CoffBuilder::scnhdrOffset(2) + 4] = 'e';
    return image;
}

void unixSocket(const std::string &path)
{
    // Left bound after the test's process ends; the folder goes with it.
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    ASSERT_LT(path.size(), sizeof address.sun_path);
    std::copy(path.begin(), path.end(), address.sun_path);
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
    close(fd);
}

mode_t modeOf(const std::string &path)
{
    struct stat st {};
    EXPECT_EQ(stat(path.c_str(), &st), 0) << path;
    return st.st_mode & 07777;
}

bool isLink(const std::string &path)
{
    struct stat st {};
    return lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

uint64_t availableMemory()
{
    std::ifstream info("/proc/meminfo");
    std::string key;
    uint64_t kb = 0;
    std::string unit;
    while (info >> key >> kb >> unit)
        if (key == "MemAvailable:")
            return kb * 1024;
    return 0;
}


using kytest::countTemporaries;
using kytest::interrupt;
using kytest::Meddling;
using kytest::Outcome;
using kytest::runIn;

// --- The cases -----------------------------------------------------------------

struct SafeIoCase
{
    const char *name;
    std::function<void(const std::string &folder)> setup;
    const char *program;
    std::vector<std::string> args;
    int status;                 // exit status; -1 when `signal` ends the run
    std::string out;            // all of standard output
    std::string err = "";       // all of standard error
    std::set<std::string> left = {};           // every entry of the folder afterwards
    std::vector<std::string> unchanged = {};   // files byte-identical to what setup made
    std::function<void(const std::string &folder)> check = nullptr;
    Meddling meddling = {};
    int signal = 0;
    std::string stdoutTo = "";  // a file in place of the captured output
    uint64_t memory = 0;        // memory the run needs, for the largest inputs
};

const std::string bigHex = "big.hex";

void bigObject(const std::string &folder)
{
    // 12 MB of code make a hex file of about 30 MB: long enough to catch.
    writeFile(folder + "/big.o", codeObject(12u << 20));
    writeFile(folder + "/big.hex", "the earlier hex file\r\n");
}

void bigMember(const std::string &folder)
{
    writeFile(folder + "/lib.lib", library({{"a.o", codeObject(4)}}));
    writeFile(folder + "/big.o", codeObject(48u << 20));
}

// The high half lies in a folder of its own, reached through a link, so the
// test can tell the two temporary files apart.
void splitPair(const std::string &folder)
{
    // As much as the split format reaches: 64 K words.
    writeFile(folder + "/big.o", codeObject(128u << 10));
    writeFile(folder + "/big.hxl", "the earlier low half\r\n");
    std::filesystem::create_directory(folder + "/high");
    writeFile(folder + "/high/big.hxh", "the earlier high half\r\n");
    std::filesystem::create_symlink("high/big.hxh", folder + "/big.hxh");
}

void selfNamedMember(const std::string &folder)
{
    writeFile(folder + "/x.lib", library({{"x.lib", codeObject(4)}, {"y.o", codeObject(2)}}));
}

const std::string smallHex = ":020000040000FA\r\n:020000000101FC\r\n:00000001FF\r\n";

std::vector<SafeIoCase> cases()
{
    const std::string objectOpen = "Error - Could not open Coff file '";
    return {
        // kylib /x never writes a member over the library it reads.
        {.name = "ExtractNamedLikeTheLibrary",
         .setup = selfNamedMember,
         .program = "kylib",
         .args = {"/x", "x.lib"},
         .status = 1,
         .out = libBanner() + "Error - Member 'x.lib' would overwrite library file 'x.lib'.\n" + summary(1),
         .left = {"x.lib"},
         .unchanged = {"x.lib"}},
        {.name = "ExtractOverTheLibraryByAnotherName",
         .setup = selfNamedMember,
         .program = "kylib",
         .args = {"/x", "./x.lib"},
         .status = 1,
         .out = libBanner() + "Error - Member 'x.lib' would overwrite library file './x.lib'.\n" + summary(1),
         .left = {"x.lib"},
         .unchanged = {"x.lib"}},

        // Interrupted while writing: no temporary file, the old output intact.
        // (ky2hex's banner is still in its buffer when the signal ends it.)
        {.name = "Ky2hexSigint", .setup = bigObject, .program = "ky2hex", .args = {"big.o"}, .status = -1,
         .out = "", .left = {"big.o", "big.hex"}, .unchanged = {"big.hex"},
         .meddling = interrupt(SIGINT), .signal = SIGINT},
        {.name = "Ky2hexSigterm", .setup = bigObject, .program = "ky2hex", .args = {"big.o"}, .status = -1,
         .out = "", .left = {"big.o", "big.hex"}, .unchanged = {"big.hex"},
         .meddling = interrupt(SIGTERM), .signal = SIGTERM},
        {.name = "Ky2hexSighup", .setup = bigObject, .program = "ky2hex", .args = {"big.o"}, .status = -1,
         .out = "", .left = {"big.o", "big.hex"}, .unchanged = {"big.hex"},
         .meddling = interrupt(SIGHUP), .signal = SIGHUP},
        {.name = "KylibReplaceSigint", .setup = bigMember, .program = "kylib", .args = {"/r", "lib.lib", "big.o"},
         .status = -1, .out = libBanner(), .left = {"big.o", "lib.lib"}, .unchanged = {"lib.lib"},
         .meddling = interrupt(SIGINT), .signal = SIGINT},
        {.name = "KylibReplaceSigterm", .setup = bigMember, .program = "kylib", .args = {"/r", "lib.lib", "big.o"},
         .status = -1, .out = libBanner(), .left = {"big.o", "lib.lib"}, .unchanged = {"lib.lib"},
         .meddling = interrupt(SIGTERM), .signal = SIGTERM},
        {.name = "KylibReplaceSighup", .setup = bigMember, .program = "kylib", .args = {"/r", "lib.lib", "big.o"},
         .status = -1, .out = libBanner(), .left = {"big.o", "lib.lib"}, .unchanged = {"lib.lib"},
         .meddling = interrupt(SIGHUP), .signal = SIGHUP},

        // Replacing an output keeps its mode; a link keeps leading to it.
        {.name = "PrivateHexStaysPrivate",
         .setup =
             [](const std::string &f) {
                 writeFile(f + "/prog.o", codeObject(2, 1));
                 writeFile(f + "/prog.hex", "old\r\n");
                 chmod((f + "/prog.hex").c_str(), 0600);
             },
         .program = "ky2hex",
         .args = {"prog.o"},
         .status = 0,
         .out = hexBanner() + summary(0),
         .left = {"prog.o", "prog.hex"},
         .check =
             [](const std::string &f) {
                 EXPECT_EQ(readFile(f + "/prog.hex"), smallHex);
                 EXPECT_EQ(modeOf(f + "/prog.hex"), 0600u);
             }},
        {.name = "PrivateLibraryStaysPrivate",
         .setup =
             [](const std::string &f) {
                 writeFile(f + "/lib.lib", library({{"a.o", codeObject(4)}}));
                 writeFile(f + "/b.o", codeObject(2));
                 chmod((f + "/lib.lib").c_str(), 0640);
             },
         .program = "kylib",
         .args = {"/r", "lib.lib", "b.o"},
         .status = 0,
         .out = libBanner() + summary(0),
         .left = {"b.o", "lib.lib"},
         .check =
             [](const std::string &f) {
                 EXPECT_EQ(modeOf(f + "/lib.lib"), 0640u);
                 std::unique_ptr<Archive> lib = Archive::read(f + "/lib.lib");
                 ASSERT_NE(lib, nullptr);
                 EXPECT_EQ(lib->cCoffs.size(), 2u);
             }},
        {.name = "LinkedHexReplacesItsTarget",
         .setup =
             [](const std::string &f) {
                 writeFile(f + "/prog.o", codeObject(2, 1));
                 std::filesystem::create_directory(f + "/out");
                 writeFile(f + "/out/real.hex", "old\r\n");
                 chmod((f + "/out/real.hex").c_str(), 0604);
                 std::filesystem::create_symlink("out/real.hex", f + "/prog.hex");
             },
         .program = "ky2hex",
         .args = {"prog.o"},
         .status = 0,
         .out = hexBanner() + summary(0),
         .left = {"out", "out/real.hex", "prog.hex", "prog.o"},
         .check =
             [](const std::string &f) {
                 EXPECT_TRUE(isLink(f + "/prog.hex"));
                 EXPECT_EQ(readFile(f + "/out/real.hex"), smallHex);
                 EXPECT_EQ(modeOf(f + "/out/real.hex"), 0604u);
             }},
        {.name = "HardLinkedHexIsReplacedByRename",
         .setup =
             [](const std::string &f) {
                 writeFile(f + "/prog.o", codeObject(2, 1));
                 writeFile(f + "/prog.hex", "old\r\n");
                 std::filesystem::create_hard_link(f + "/prog.hex", f + "/other.hex");
             },
         .program = "ky2hex",
         .args = {"prog.o"},
         .status = 0,
         .out = hexBanner() + summary(0),
         .left = {"other.hex", "prog.hex", "prog.o"},
         .unchanged = {"other.hex"},
         .check = [](const std::string &f) { EXPECT_EQ(readFile(f + "/prog.hex"), smallHex); }},

        // Two section headers of one name are refused, not dumped per header.
        {.name = "TwoSectionsOfOneName",
         .setup = [](const std::string &f) { writeFile(f + "/dup.o", twoSectionsOfOneName()); },
         .program = "kycoff",
         .args = {"dup.o"},
         .status = 1,
         .out = dumpBanner() + "Error - Coff file 'dup.o' has more than one section named '.code'.\n" + summary(1),
         .left = {"dup.o"}},

        // Positions beyond what 32 bits reach: refused, never a silent stop.
        {.name = "MemberBeyondTwoGiB",
         .setup = [](const std::string &f) { sparseLibrary(f + "/huge.lib", 0x80000000u, memberHeader("b.o", 40)
                                                                                         + codeObject(0)); },
         .program = "kylib",
         .args = {"/t", "huge.lib"},
         .status = 1,
         .out = libBanner() + "Error - Library file 'huge.lib' has a missing member object file.\n" + summary(1),
         .left = {"huge.lib"},
         .memory = uint64_t(3) << 30},
        {.name = "ExtractedMemberOfFourGiB",
         .setup = [](const std::string &f) { sparseLibrary(f + "/huge.lib", 0xFFFFFFF0u, ""); },
         .program = "kylib",
         .args = {"/x", "huge.lib"},
         .status = 1,
         .out = libBanner() + "Extracting member 'a.o'.\n"
                + "Error - Coff file 'a.o' is too large to be written (4 GiB or more).\n" + summary(1),
         .left = {"huge.lib"},
         .memory = uint64_t(6) << 30},

        // Inputs that are no regular file: the open message, and no waiting.
        {.name = "FifoObject",
         .setup = [](const std::string &f) { mkfifo((f + "/fifo.o").c_str(), 0600); },
         .program = "kycoff",
         .args = {"fifo.o"},
         .status = 1,
         .out = dumpBanner() + objectOpen + "fifo.o' for reading.\n" + summary(1),
         .left = {"fifo.o"}},
        {.name = "FifoLibrary",
         .setup = [](const std::string &f) { mkfifo((f + "/fifo.lib").c_str(), 0600); },
         .program = "kylib",
         .args = {"/t", "fifo.lib"},
         .status = 1,
         .out = libBanner() + "Error - Could not open library file 'fifo.lib' for reading.\n" + summary(1),
         .left = {"fifo.lib"}},
        {.name = "DeviceObject",
         .setup = [](const std::string &) {},
         .program = "ky2hex",
         .args = {"/dev/zero"},
         .status = 1,
         .out = hexBanner() + objectOpen + "/dev/zero' for reading.\n" + summary(1)},
        {.name = "SocketObject",
         .setup = [](const std::string &f) { unixSocket(f + "/sock.o"); },
         .program = "kycoff",
         .args = {"sock.o"},
         .status = 1,
         .out = dumpBanner() + objectOpen + "sock.o' for reading.\n" + summary(1),
         .left = {"sock.o"}},

        // Output that cannot be written is no success.
        {.name = "DumpToFullDisk",
         .setup = [](const std::string &f) { writeFile(f + "/prog.o", codeObject(2)); },
         .program = "kycoff",
         .args = {"prog.o"},
         .status = 1,
         .out = "",
         .err = "Error - Could not write to standard output.\n",
         .left = {"prog.o"},
         .stdoutTo = "/dev/full"},
        {.name = "ListingToFullDisk",
         .setup = [](const std::string &f) { writeFile(f + "/lib.lib", library({{"a.o", codeObject(4)}})); },
         .program = "kylib",
         .args = {"/t", "lib.lib"},
         .status = 1,
         .out = "",
         .err = "Error - Could not write to standard output.\n",
         .left = {"lib.lib"},
         .unchanged = {"lib.lib"},
         .stdoutTo = "/dev/full"},

        // The split pair: checked before writing, replaced together.
        {.name = "SplitPairFolderInTheWay",
         .setup =
             [](const std::string &f) {
                 writeFile(f + "/prog.o", codeObject(2));
                 writeFile(f + "/prog.hxl", "old\r\n");
                 std::filesystem::create_directory(f + "/prog.hxh");
             },
         .program = "ky2hex",
         .args = {"/a", "INHX8S", "prog.o"},
         .status = 1,
         .out = hexBanner() + "Error - Could not open hex file 'prog.hxh' for writing.\n" + summary(1),
         .left = {"prog.hxh", "prog.hxl", "prog.o"},
         .unchanged = {"prog.hxl"}},
        {.name = "SplitPairSecondRenameFails",
         .setup = splitPair,
         .program = "ky2hex",
         .args = {"/a", "INHX8S", "big.o"},
         .status = 1,
         .out = hexBanner() + "Error - Could not write hex file 'big.hxh'.\n" + summary(1),
         .left = {"big.hxh", "big.hxl", "big.o", "high", "high/big.hxh"},
         .unchanged = {"big.hxl", "high/big.hxh"},
         // The high half's temporary file vanishes while the pair is written,
         // so its rename fails after the low half's has succeeded.
         .meddling = {2,
                      [](pid_t, const std::string &f) {
                          for (const auto &entry : std::filesystem::directory_iterator(f + "/high"))
                              if (entry.path().filename().string().rfind(".ky-tmp-", 0) == 0)
                                  std::filesystem::remove(entry.path());
                      }}},

        // A library whose member the writer could not give back as it was
        // read (two sections of one, empty, name) is refused, not rewritten
        // into one that no longer reads.
        {.name = "UnfaithfulMemberRefused",
         .setup =
             [](const std::string &f) {
                 writeFile(f + "/r.lib", readFile(std::string(KY_TEST_FIXTURE_DIR) + "/archive-roundtrip.lib"));
             },
         .program = "kylib",
         .args = {"/r", "r.lib"},
         .status = 1,
         .out = libBanner() + "Error - Coff file 'a.o' has more than one section named ''.\n"
                + "Error - Could not build member 'a.o' in library file 'r.lib'. \n" + summary(2),
         .left = {"r.lib"},
         .unchanged = {"r.lib"}},

        // ky2hex takes an empty name as the object's name.
        {.name = "EmptyObjectName",
         .setup = [](const std::string &) {},
         .program = "ky2hex",
         .args = {""},
         .status = 1,
         .out = hexBanner() + objectOpen + "' for reading.\n" + summary(1)},
        {.name = "EmptyNameThenAnother",
         .setup = [](const std::string &f) { writeFile(f + "/prog.o", codeObject(2)); },
         .program = "ky2hex",
         .args = {"", "prog.o"},
         .status = 1,
         .out = hexBanner()
                + "Usage: ky2hex [/a <hexformat>] [/r 0xBBBB-0xEEEE]... [/q] <coffFile>\n"
                  "   where, <hexformat> is {INHX32, INHX8S, INHX8M} \n"
                  "          0xBBBB is the beginning program memory address of a range to include\n"
                  "          0xEEEE is the ending program memory address of a range to include\n"
                  "   If no /r option is present, all rom sections will be included.\n\n",
         .left = {"prog.o"}},
    };
}

std::set<std::string> entries(const std::string &folder)
{
    std::set<std::string> names;
    for (const auto &entry : std::filesystem::recursive_directory_iterator(folder))
        names.insert(entry.path().lexically_relative(folder).string());
    return names;
}

// Runs the cases of the table with (`huge`) or without inputs of gigabytes.
void runCases(bool huge)
{
    for (const SafeIoCase &c : cases()) {
        if ((c.memory != 0) != huge)
            continue;
        SCOPED_TRACE(c.name);
        if (c.memory && availableMemory() < 2 * c.memory) {
            std::cout << "[ NOTE     ] " << c.name << " left out: it needs " << (c.memory >> 30)
                      << " GiB of memory\n";
            continue;
        }
        Outcome outcome;
        std::map<std::string, std::string> before;
        bool caught = false;
        // A meddled run that ended before it was caught proves nothing: again.
        for (int attempt = 0; attempt < 5 && !caught; ++attempt) {
            kytest::TempDir dir;
            c.setup(dir.path());
            for (const std::string &name : c.unchanged)
                before[name] = readFile(dir.file(name));
            caught = runIn(dir.path(), kytest::binPath(c.program), c.args, c.stdoutTo, c.meddling, outcome);
            if (!caught)
                continue;
            EXPECT_EQ(outcome.status, c.status);
            EXPECT_EQ(outcome.signal, c.signal);
            EXPECT_EQ(outcome.out, c.out);
            EXPECT_EQ(outcome.err, c.err);
            EXPECT_EQ(entries(dir.path()), c.left);
            for (const std::string &name : c.unchanged)
                EXPECT_TRUE(readFile(dir.file(name)) == before[name]) << name << " changed";
            if (c.check)
                c.check(dir.path());
        }
        EXPECT_TRUE(caught) << "the run was never caught while it wrote";
    }
}

TEST(SafeIo, EveryCase)
{
    runCases(false);
}

// Apart, so that ctest runs these slow ones beside the others.
TEST(SafeIo, HugeInputs)
{
    runCases(true);
}

} // namespace
