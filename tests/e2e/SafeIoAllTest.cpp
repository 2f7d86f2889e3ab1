// Every program of the suite through the same hostile cases, as a clumsy
// user or an attacker would try them: an output that is an input (by name,
// "./", a symbolic or a hard link), an output path held by a device node, a
// FIFO or a folder, an input that is a FIFO or /dev/zero, standard output
// on a full disk, a file-size limit and SIGINT while the outputs are being
// written. Each row states the status, the message, that no input changed
// and that no temporary file was left.
#include "support/CoffBuilder.h"
#include "support/HostileRun.h"
#include "support/RunProgram.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using kytest::readFile;
using kytest::writeFile;

constexpr uint16_t kMidro = 0x5A1B;  // 14-bit words

// A linked object: one absolute code section of `bytes` bytes.
std::string linkedObject(size_t bytes)
{
    kytest::CoffBuilder b;
    b.procType(kMidro);
    std::vector<uint8_t> code(bytes);
    // Read low byte first, each word has 0x30 on top and the low byte of its index below: bytes 2
    // and 3 give 0x3002. No word exceeds 0x30FE, so each fits in 14 bits. The index wraps at 256,
    // so byte 258 is 0x02 again.
    for (size_t i = 0; i < bytes; ++i)
        code[i] = uint8_t(i % 2 ? 0x30 : i);
    b.section(".code", STYP_TEXT | STYP_ABS, code, 0);
    // This name is the source that ky2cod looks for beside the object. The rows about a listed
    // source work by changing what prog.asm is.
    b.fileSymbol("prog.asm");
    b.symbol(".eof", 0, -2, 0, 107);
    return b.image();
}

// A relocatable module for the linker, `bytes` bytes of code.
std::string module(size_t bytes)
{
    kytest::CoffBuilder b;
    b.procType(kMidro);
    b.section(".code", STYP_TEXT, std::vector<uint8_t>(bytes, 0));
    return b.image();
}

// The page has 0x800000 addresses. The big main.o has 0x800000 bytes, which at two bytes to an
// address fills half of it, so the link gets past placement and reaches the writing that those
// rows want to disturb.
const std::string script = "CODEPAGE NAME=page START=0x0 END=0x7FFFFF\nDATABANK NAME=gpr START=0x20 END=0x6F\n";

// Every program's ordinary inputs in one folder: prog.o (linked), main.o and
// app.lkr (for the linker), prog.cod (for the COD dump), prog.asm (for the
// assembler). With `big`, the files the writers take long enough over to be
// caught while writing.
void makeInputs(const std::string &f, bool big)
{
    // The big size is 8 MiB, eight times the 1 MiB file-size limit used in the table. These files
    // are written by the test itself, while the limit is handed to runIn for the program.
    writeFile(f + "/prog.o", linkedObject(big ? (8u << 20) : 8));
    writeFile(f + "/main.o", module(big ? (8u << 20) : 8));
    writeFile(f + "/app.lkr", script);
    writeFile(f + "/prog.asm", "        LIST    P=4D1190K\n        ORG     0\n        NOP\n        END\n");
}

// Takes only the folder, so it can stand directly as the setup of a row.
void inputs(const std::string &f)
{
    makeInputs(f, false);
}

// Adds prog.cod, which makeInputs does not write, by running ky2cod on the small object. The kycod
// row that uses it therefore depends on a working ky2cod.
void codFile(const std::string &f)
{
    inputs(f);
    kytest::RunResult made = kytest::runProgram(kytest::binPath("ky2cod"), {"/q", "prog.o"}, f);
    // ASSERT_EQ needs a function that returns void and leaves only this one, so after a failure
    // here the row still runs.
    ASSERT_EQ(made.status, 0) << made.out;
    // The listing is a by-product of making the COD file, and the row should start without it.
    std::filesystem::remove(f + "/prog.lst");
}

// --- Running a program, and interrupting it while it writes ------------------------

using kytest::countTemporaries;
using kytest::interrupt;
using kytest::Meddling;
using kytest::Outcome;
using kytest::runIn;

// --- The table ---------------------------------------------------------------------

struct Row
{
    const char *program;
    const char *hostile;  // the case
    // Called with the path of a new, empty folder before each attempt, so it must create all that
    // the row needs.
    std::function<void(const std::string &)> setup;
    std::vector<std::string> args;
    // With -1 the exit status is not looked at. The signal that ended the program must equal
    // interruptWith instead.
    int status;             // -1: ended by SIGINT
    std::string message;    // a line standard output (or error) holds; empty: none asked
    // Names inside the row's folder, read in full before and after the run. A FIFO must not be
    // listed, because reading it would wait for a writer that never comes.
    std::vector<std::string> unchanged;  // inputs that must stay as they were
    // The rows are filled in by position, so one that sets a later field has to spell out those
    // before it: a SIGINT row writes "" and RLIM_INFINITY first. New fields belong at the end,
    // with a default.
    std::string stdoutTo = "";
    rlim_t fileLimit = RLIM_INFINITY;
    // 0 means the run is left alone.
    int interruptWith = 0;
    bool asRoot = false;    // device nodes can be made only as root
};

// The target is stored as written and resolved from the folder of the link, so a bare name such as
// prog.o works. It need not exist, which the dangling link row relies on.
void symlinkTo(const std::string &target, const std::string &link)
{
    std::filesystem::create_symlink(target, link);
}

// Here both paths are resolved at once from the test's own working folder, so callers pass full
// paths, and the target must already exist.
void hardLink(const std::string &target, const std::string &link)
{
    std::filesystem::create_hard_link(target, link);
}

// A private character device with the numbers of /dev/null.
void deviceNode(const std::string &path)
{
    // A program that deletes or replaces its output would hit this node in the temporary folder
    // and not the system's /dev/null.
    ASSERT_EQ(mknod(path.c_str(), S_IFCHR | 0600, makedev(1, 3)), 0) << path;
}

// Builds the table anew on each call. The helpers at the top return setup functions, which the
// test runs later, so nothing is created on disk here.
std::vector<Row> rows()
{
    // The ordinary inputs are written first, because extra may link to them or take them away. It
    // is captured by value since the returned function outlives this call.
    const auto with = [](std::function<void(const std::string &)> extra) {
        return [extra](const std::string &f) {
            inputs(f);
            extra(f);
        };
    };
    const auto big = [](const std::string &f) { makeInputs(f, true); };
    // No process holds the other end of the FIFO, so a program that simply opened it, for reading
    // or for writing, would hang. The rows expect a prompt error, or for a listed source a
    // warning.
    const auto fifo = [](const std::string &name) {
        return [name](const std::string &f) {
            inputs(f);
            mkfifo((f + "/" + name).c_str(), 0600);
        };
    };
    // Only the start of a message: the rows that use it append the rest, beginning with the file
    // name.
    const std::string linkAsInput = "Error - output file '";
    // Serves both as the argument list and as the list of unchanged files, since many rows pass
    // prog.o alone.
    const std::vector<std::string> obj = {"prog.o"};
    const std::vector<std::string> link = {"app.lkr", "main.o"};
    // A message has to match a whole line of output, so its text is complete up to the final
    // period or quote. Where it is empty, the row rests on the status, the inputs, the special
    // files and the absence of temporaries. The interrupted and size-limited rows use the big
    // inputs, as small ones would be written too quickly or stay below the limit.
    return {
        // kycoff: reads one object, writes only standard output.
        {"kycoff", "input FIFO", fifo("f.o"), {"f.o"}, 1, "Error - Could not open Coff file 'f.o' for reading.", {}},
        {"kycoff", "input /dev/zero", inputs, {"/dev/zero"}, 1,
         "Error - Could not open Coff file '/dev/zero' for reading.", {}},
        {"kycoff", "stdout full", inputs, {"prog.o"}, 1, "Error - Could not write to standard output.", obj,
         "/dev/full"},

        // kylib: the library is the output.
        {"kylib", "output = input by symlink", with([](const std::string &f) { symlinkTo("prog.o", f + "/l.lib"); }),
         {"/c", "l.lib", "prog.o"}, 1, "Error - Library file 'l.lib' would overwrite the object file 'prog.o'.", obj},
        {"kylib", "output = input by hard link",
         with([](const std::string &f) { hardLink(f + "/prog.o", f + "/l.lib"); }), {"/c", "l.lib", "prog.o"}, 1,
         "Error - Library file 'l.lib' would overwrite the object file 'prog.o'.", obj},
        {"kylib", "output FIFO", fifo("f.lib"), {"/c", "f.lib", "prog.o"}, 1,
         "Error - Could not open library file 'f.lib' for writing.", obj},
        {"kylib", "output folder", with([](const std::string &f) { std::filesystem::create_directory(f + "/d.lib"); }),
         {"/c", "d.lib", "prog.o"}, 1, "Error - Could not open library file 'd.lib' for writing.", obj},
        {"kylib", "output device node", with([](const std::string &f) { deviceNode(f + "/n.lib"); }),
         {"/c", "n.lib", "prog.o"}, 1, "Error - Could not open library file 'n.lib' for writing.", obj, "",
         RLIM_INFINITY, 0, true},
        {"kylib", "input FIFO", fifo("f.o"), {"/c", "x.lib", "f.o"}, 1,
         "Error - Could not open Coff file 'f.o' for reading.", {}},
        {"kylib", "input /dev/zero", with([](const std::string &f) { symlinkTo("/dev/zero", f + "/z.o"); }),
         {"/c", "x.lib", "z.o"}, 1, "Error - Could not open Coff file 'z.o' for reading.", {}},
        {"kylib", "file-size limit", big, {"/c", "x.lib", "prog.o"}, 1, "", obj, "", 1u << 20},
        {"kylib", "SIGINT", big, {"/c", "x.lib", "prog.o"}, -1, "", obj, "", RLIM_INFINITY, SIGINT},

        // ky2hex: the hex file lies beside the object under its base name.
        {"ky2hex", "output = input by name", [](const std::string &f) { writeFile(f + "/p.hex", linkedObject(8)); },
         {"p.hex"}, 1, "Error - Hex file 'p.hex' would overwrite the Coff file 'p.hex'.", {"p.hex"}},
        {"ky2hex", "output = input by ./", [](const std::string &f) { writeFile(f + "/p.hex", linkedObject(8)); },
         {"./p.hex"}, 1, "Error - Hex file './p.hex' would overwrite the Coff file './p.hex'.", {"p.hex"}},
        {"ky2hex", "output = input by symlink", with([](const std::string &f) { symlinkTo("prog.o", f + "/prog.hex"); }),
         obj, 1, "Error - Hex file 'prog.hex' would overwrite the Coff file 'prog.o'.", obj},
        {"ky2hex", "output = input by hard link",
         with([](const std::string &f) { hardLink(f + "/prog.o", f + "/prog.hex"); }), obj, 1,
         "Error - Hex file 'prog.hex' would overwrite the Coff file 'prog.o'.", obj},
        {"ky2hex", "output FIFO", fifo("prog.hex"), obj, 1, "Error - Could not open hex file 'prog.hex' for writing.",
         obj},
        {"ky2hex", "output folder",
         with([](const std::string &f) { std::filesystem::create_directory(f + "/prog.hex"); }), obj, 1,
         "Error - Could not open hex file 'prog.hex' for writing.", obj},
        {"ky2hex", "output device node", with([](const std::string &f) { deviceNode(f + "/prog.hex"); }), obj, 1,
         "Error - Could not open hex file 'prog.hex' for writing.", obj, "", RLIM_INFINITY, 0, true},
        {"ky2hex", "input FIFO", fifo("f.o"), {"f.o"}, 1, "Error - Could not open Coff file 'f.o' for reading.", {}},
        {"ky2hex", "input /dev/zero", inputs, {"/dev/zero"}, 1,
         "Error - Could not open Coff file '/dev/zero' for reading.", {}},
        {"ky2hex", "file-size limit", big, obj, 1, "", obj, "", 1u << 20},
        {"ky2hex", "SIGINT", big, obj, -1, "", obj, "", RLIM_INFINITY, SIGINT},

        // kylink: /o and /m against the script, the objects and each other.
        {"kylink", "output = script by name", inputs, {"app.lkr", "main.o", "/o", "app.lkr"}, 1,
         linkAsInput + "app.lkr' is also the input file './app.lkr'.", {"app.lkr", "main.o"}},
        {"kylink", "map = script by ./", inputs, {"app.lkr", "main.o", "/m", "./app.lkr"}, 1,
         "Error - map file './app.lkr' is also the input file './app.lkr'.", {"app.lkr", "main.o"}},
        {"kylink", "map = object by symlink", with([](const std::string &f) { symlinkTo("main.o", f + "/m.map"); }),
         {"app.lkr", "main.o", "/m", "m.map"}, 1, "Error - map file 'm.map' is also the input file './main.o'.", link},
        {"kylink", "output = script by hard link",
         with([](const std::string &f) { hardLink(f + "/app.lkr", f + "/out.o"); }),
         {"app.lkr", "main.o", "/o", "out.o"}, 1, linkAsInput + "out.o' is also the input file './app.lkr'.", link},
        {"kylink", "map = output by dangling link", with([](const std::string &f) { symlinkTo("x.o", f + "/y.map"); }),
         {"app.lkr", "main.o", "/o", "x.o", "/m", "y.map"}, 1,
         "Error - output file 'x.o' and map file 'y.map' are the same file.", link},
        {"kylink", "output FIFO", fifo("f.o"), {"app.lkr", "main.o", "/o", "f.o"}, 1,
         "Error - Could not open Coff file 'f.o' for writing.", link},
        {"kylink", "output folder", with([](const std::string &f) { std::filesystem::create_directory(f + "/d.o"); }),
         {"app.lkr", "main.o", "/o", "d.o"}, 1, "Error - Could not open Coff file 'd.o' for writing.", link},
        {"kylink", "output device node", with([](const std::string &f) { deviceNode(f + "/n.o"); }),
         {"app.lkr", "main.o", "/o", "n.o"}, 1, "Error - Could not open Coff file 'n.o' for writing.", link, "",
         RLIM_INFINITY, 0, true},
        {"kylink", "script FIFO", fifo("f.lkr"), {"f.lkr", "main.o"}, 1, "Error - Could not open './f.lkr'",
         {"main.o"}},
        {"kylink", "script /dev/zero", with([](const std::string &f) { symlinkTo("/dev/zero", f + "/z.lkr"); }),
         {"z.lkr", "main.o"}, 1, "Error - Could not open './z.lkr'", {"main.o"}},
        {"kylink", "file-size limit", big, {"app.lkr", "main.o", "/o", "out.o", "/m", "out.map"}, 1, "", link, "",
         1u << 20},
        {"kylink", "SIGINT", big, {"app.lkr", "main.o", "/o", "out.o", "/m", "out.map"}, -1, "", link, "",
         RLIM_INFINITY, SIGINT},
        // The object and the map go into place together or not at all (a
        // link that fails after placement leaves the partial map, as ever).
        {"kylink", "SIGINT keeps the old object and map",
         [](const std::string &f) {
             // Both outputs exist beforehand and both are listed as unchanged, so a run stopped
             // halfway may replace neither of them.
             makeInputs(f, true);
             writeFile(f + "/out.o", "the old object");
             writeFile(f + "/out.map", "the old map");
         },
         {"app.lkr", "main.o", "/o", "out.o", "/m", "out.map"}, -1, "", {"app.lkr", "main.o", "out.o", "out.map"},
         "", RLIM_INFINITY, SIGINT},
        {"kylink", "file-size limit keeps the old object",
         [](const std::string &f) {
             // The old map is created here too but is not listed as unchanged: this failure comes
             // after placement, when the linker may put a partial map in its place. Only the
             // object has to survive.
             makeInputs(f, true);
             writeFile(f + "/out.o", "the old object");
             writeFile(f + "/out.map", "the old map");
         },
         {"app.lkr", "main.o", "/o", "out.o", "/m", "out.map"}, 1, "", {"app.lkr", "main.o", "out.o"}, "", 1u << 20},

        // kyasmwin: the source and its outputs.
        {"kyasmwin", "listing = source by name", inputs, {"/q", "/l=prog.asm", "prog.asm"}, 1,
         "", {"prog.asm"}, ""},
        {"kyasmwin", "listing = source by symlink",
         with([](const std::string &f) { symlinkTo("prog.asm", f + "/l.lst"); }), {"/q", "/l=l.lst", "prog.asm"},
         1, "", {"prog.asm"}, ""},
        {"kyasmwin", "source FIFO", fifo("f.asm"), {"/q", "f.asm"}, 1, "", {}},
        {"kyasmwin", "source /dev/zero", with([](const std::string &f) { symlinkTo("/dev/zero", f + "/z.asm"); }),
         {"/q", "z.asm"}, 1, "", {}},

        // ky2cod: the COD and the listing lie beside the object.
        {"ky2cod", "output = input by name", [](const std::string &f) { writeFile(f + "/p.cod", linkedObject(8)); },
         {"p.cod"}, 1, "Error - Output file 'p.cod' would overwrite the input file 'p.cod'.", {"p.cod"}},
        {"ky2cod", "listing = input by symlink",
         with([](const std::string &f) { symlinkTo("prog.o", f + "/prog.lst"); }), obj, 1,
         "Error - Output file 'prog.lst' would overwrite the input file 'prog.o'.", obj},
        {"ky2cod", "COD = input by hard link",
         with([](const std::string &f) { hardLink(f + "/prog.o", f + "/prog.cod"); }), obj, 1,
         "Error - Output file 'prog.cod' would overwrite the input file 'prog.o'.", obj},
        {"ky2cod", "listing = listed source",
         [](const std::string &f) {
             // The object names prog.asm as its source, and ky2cod writes its listing to prog.lst.
             // Here prog.asm is a link to prog.lst, so writing the listing would destroy the
             // source, although the two names differ.
             inputs(f);
             std::filesystem::remove(f + "/prog.asm");
             writeFile(f + "/prog.lst", "the source\n");
             symlinkTo("prog.lst", f + "/prog.asm");
         },
         obj, 1, "Error - Output file 'prog.lst' would overwrite the input file 'prog.asm'.", {"prog.o", "prog.lst"}},
        {"ky2cod", "output FIFO", fifo("prog.cod"), obj, 1, "Error - Could not open Cod file 'prog.cod' for writing.",
         obj},
        {"ky2cod", "output folder",
         with([](const std::string &f) { std::filesystem::create_directory(f + "/prog.lst"); }), obj, 1,
         "Error - Could not open list file 'prog.lst' for writing.", obj},
        {"ky2cod", "output device node", with([](const std::string &f) { deviceNode(f + "/prog.cod"); }), obj, 1,
         "Error - Could not open Cod file 'prog.cod' for writing.", obj, "", RLIM_INFINITY, 0, true},
        {"ky2cod", "input FIFO", fifo("f.o"), {"f.o"}, 1, "Error - Could not open Coff file 'f.o' for reading.", {}},
        {"ky2cod", "listed source FIFO",
         [](const std::string &f) {
             inputs(f);
             // The ordinary source has to go first, since mkfifo fails on a name that exists. A
             // source that cannot be opened costs only a warning, so the expected status is 0.
             std::filesystem::remove(f + "/prog.asm");
             mkfifo((f + "/prog.asm").c_str(), 0600);
         },
         {"/v", "prog.o"}, 0, "Warning - Could not open source file 'prog.asm'.", obj},
        {"ky2cod", "listed source /dev/zero",
         [](const std::string &f) {
             inputs(f);
             std::filesystem::remove(f + "/prog.asm");
             // /dev/zero never reaches an end, so reading this source to its end would never
             // finish. As with the FIFO, a warning and status 0 are expected.
             symlinkTo("/dev/zero", f + "/prog.asm");
         },
         {"/v", "prog.o"}, 0, "Warning - Could not open source file 'prog.asm'.", obj},
        {"ky2cod", "file-size limit", big, obj, 1, "", obj, "", 1u << 20},
        {"ky2cod", "SIGINT", big, obj, -1, "", obj, "", RLIM_INFINITY, SIGINT},

        // kydis and kycod: one input, standard output only.
        {"kydis", "input FIFO", fifo("f.o"), {"f.o"}, 1, "Error - Could not open Coff file 'f.o' for reading.", {}},
        {"kydis", "input /dev/zero", inputs, {"/dev/zero"}, 1,
         "Error - Could not open Coff file '/dev/zero' for reading.", {}},
        {"kydis", "stdout full", inputs, obj, 1, "Error - Could not write to standard output.", obj, "/dev/full"},
        {"kycod", "input FIFO", fifo("f.cod"), {"f.cod"}, 1, "Error - Could not open Cod file 'f.cod' for reading.",
         {}},
        {"kycod", "input /dev/zero", inputs, {"/dev/zero"}, 1,
         "Error - Could not open Cod file '/dev/zero' for reading.", {}},
        {"kycod", "stdout full", codFile, {"prog.cod"}, 1, "Error - Could not write to standard output.",
         {"prog.cod"}, "/dev/full"},
    };
}

// The newline put in front lets the first line match like any other. A match must fill the line
// and end in a newline: "b" is found in "a\nb\n" but not in "ab\n", nor in a last line that has no
// newline.
bool holdsLine(const std::string &text, const std::string &line)
{
    return ("\n" + text).find("\n" + line + "\n") != std::string::npos;
}

// Takes each row through setup, a record of the folder, the run and the checks. Only a run that
// runIn reports as caught is checked. Otherwise the row starts again in a new folder, up to five
// times.
TEST(SafeIoAll, EveryProgramThroughTheHostileCases)
{
    // Creating a device node needs root, so for other users those rows are skipped with a printed
    // note and do not count as failures.
    const bool root = geteuid() == 0;
    for (const Row &row : rows()) {
        SCOPED_TRACE(std::string(row.program) + ": " + row.hostile);
        if (row.asRoot && !root) {
            std::cout << "[ NOTE     ] " << row.program << ": " << row.hostile
                      << " left out: device nodes can be made only as root\n";
            continue;
        }
        Outcome outcome;
        bool caught = false;
        // An interrupted run that ended before it was caught proves nothing.
        for (int attempt = 0; attempt < 5 && !caught; ++attempt) {
            // Each attempt needs its own folder, because a run that was not caught may have
            // finished and left its outputs behind.
            kytest::TempDir dir;
            row.setup(dir.path());
            // Contents are taken after the setup and before the program starts, so they include
            // the old outputs that some rows plant.
            std::map<std::string, std::string> before;
            for (const std::string &name : row.unchanged)
                before[name] = readFile(dir.file(name));
            std::map<std::string, bool> special;
            // is_regular_file follows links, so a link to an ordinary file would pass as regular.
            // The separate is_symlink test marks it as special too. Hard links are regular files
            // and are covered by the content check alone.
            for (const auto &entry : std::filesystem::directory_iterator(dir.path()))
                special[entry.path().filename().string()] = !entry.is_regular_file() || entry.is_symlink();
            caught = runIn(dir.path(), kytest::binPath(row.program), row.args, row.stdoutTo,
                           row.interruptWith ? interrupt(row.interruptWith) : Meddling{}, outcome, row.fileLimit);
            if (!caught)
                continue;
            // For an interrupted row the program must have ended by the very signal sent. An
            // ordinary exit does not count, whatever its status.
            const bool statusOk =
                row.status == -1 ? outcome.signal == row.interruptWith : outcome.status == row.status;
            // Either stream may hold the line. When standard output goes to /dev/full every write
            // to it fails, so the message has to arrive on standard error.
            const bool messageOk = row.message.empty() || holdsLine(outcome.out, row.message) ||
                                   holdsLine(outcome.err, row.message);
            // Files are compared by content and not by identity. For a row where the output is a
            // link to the input, this shows whether the program wrote through the link.
            bool inputsOk = true;
            for (const std::string &name : row.unchanged)
                inputsOk = inputsOk && readFile(dir.file(name)) == before[name];
            // Whatever was no regular file before is still there as it was.
            bool specialsOk = true;
            for (const auto &[name, wasSpecial] : special) {
                struct stat st {};
                // lstat looks at the entry itself. With stat, a link that is still in place would
                // look like the regular file it points to and fail the next check.
                if (wasSpecial && lstat(dir.file(name).c_str(), &st) != 0)
                    specialsOk = false;
                // An ordinary file under this name means the program put its output in place of
                // the link, FIFO, folder or device.
                if (wasSpecial && lstat(dir.file(name).c_str(), &st) == 0 && S_ISREG(st.st_mode))
                    specialsOk = false;
            }
            // Counted while the folder still exists, since it is removed at the end of each
            // attempt.
            const bool noTemporaries = countTemporaries(dir.path()) == 0;
            // The results are gathered first and reported with EXPECT, so one failing check does
            // not hide the others of the same row.
            EXPECT_TRUE(statusOk) << "status " << outcome.status << ", signal " << outcome.signal;
            EXPECT_TRUE(messageOk) << "no line \"" << row.message << "\" in:\n" << outcome.out << outcome.err;
            EXPECT_TRUE(inputsOk) << "an input changed";
            EXPECT_TRUE(specialsOk) << "something that was no regular file was replaced or removed";
            EXPECT_TRUE(noTemporaries) << "a temporary file was left";
        }
        // Without this, a row whose five attempts all ended too early would pass with none of its
        // checks made.
        EXPECT_TRUE(caught) << "the run was never caught while it wrote";
    }
}

} // namespace
