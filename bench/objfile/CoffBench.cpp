// Reads and writes two synthetic object files and times each against cp of
// the same file, every round of either a fresh process, measured in turn in
// one run (the best of the rounds, CPU and wall time and peak memory as the
// kernel reports them for the reaped child):
//
//   mix        200,000 symbol-table entries (sections, functions with aux
//              entries, labels), 1,000 sections of 3,000 bytes, 100,000
//              relocations, 100,000 line numbers (about 10 MB)
//   long-name  200,000 symbols with 13-character names in the string table,
//              1,000 sections of 4,000 bytes, 100,000 relocations, 100,000
//              line numbers (about 13 MB)
//
// For each: the written file must equal the input but for its time stamp;
// the ratios of read + write to cp, and of the peak memory of the process
// that reads and writes to the file's size. The process that reads and
// writes does nothing else first, as any program using the object library
// may; it carries the C++ runtime inside rather than loading the shared
// one (see CMakeLists.txt). Then the time to copy a model whose string
// table holds 150,000 strings, and kycoff on the long-name file: its time
// and the number of write calls it makes.
//
//   coff_bench [rounds]
//   coff_bench --make mix|long <path>   writes one of the files (time stamp 0)

#include "../support/FreshRun.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "Coff.h"
#include "UtError.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Shape
{
    const char *name;
    int sections;
    int bytesPerSection;
    int entriesPerSection;    // symbol-table entries, aux entries included
    int functionsPerSection;  // each a symbol with one aux_fcn entry
    bool longLabels;          // labels with 13-character names in the string table
};

constexpr int RELOCS_PER_SECTION = 100;
constexpr int LINES_PER_SECTION = 100;

const Shape MIX{"mix", 1000, 3000, 200, 40, false};
const Shape LONG_NAMES{"long-name", 1000, 4000, 200, 0, true};

void setOptionalHeader(Coff &coff)
{
    coff.cFileHdr.f_opthdr = OPTHSZ;
    coff.cOptHdr.magic = OPTMAGIC;
    coff.cOptHdr.vstamp = OPTVSTAMP;
    coff.cOptHdr.proc_type = 0x2550;
    coff.cOptHdr.rom_width_bits = 14;
    coff.cOptHdr.ram_width_bits = 8;
}

syment symbolEntry(Coff &coff, const std::string &name, uint32_t value, int16_t scnum, uint16_t type, int8_t sclass)
{
    syment s;
    if (name.size() > SYMNMLEN)
        coff.addString(name);
    Coff::setName(s, coff.cStringTbl, name);
    s.n_value = value;
    s.n_scnum = scnum;
    s.n_type = type;
    s.n_sclass = sclass;
    return s;
}

Coff synthetic(const Shape &shape, const std::string &path)
{
    Coff coff;
    coff.cName = path;
    setOptionalHeader(coff);
    uint32_t state = 12345;
    auto next = [&state] { return state = state * 1103515245 + 12345; };
    for (int n = 1; n <= shape.sections; ++n) {
        char name[16];
        std::snprintf(name, sizeof name, ".s%05d", n);
        scnhdr header;
        Coff::setName(header, coff.cStringTbl, name);
        Coff::setScnFlags(header, Coff::text, false, false, false);
        header.s_paddr = header.s_vaddr = uint32_t(n) * uint32_t(shape.bytesPerSection);
        coff.cScnNum[n] = name;
        coff.cScnHdr[name] = header;
        Data contents(uint32_t(shape.bytesPerSection));
        for (int i = 0; i < shape.bytesPerSection; ++i)
            contents.bytes()[i] = static_cast<unsigned char>(next() >> 16);
        coff.cRawData[name] = std::move(contents);

        const uint32_t first = uint32_t(coff.cSymbolTbl.size());
        coff.addSymbol(symbolEntry(coff, name, 0, int16_t(n), 0, C_STAT));
        coff.addAux(aux_scn{uint32_t(shape.bytesPerSection), RELOCS_PER_SECTION, LINES_PER_SECTION});
        std::vector<uint32_t> functions;
        for (int f = 0; f < shape.functionsPerSection; ++f) {
            functions.push_back(coff.addSymbol(symbolEntry(coff, "function_number_" + std::to_string(n * 100 + f),
                                                           uint32_t(f * 64), int16_t(n), DT_FCN << 4, C_EXT)));
            coff.addAux(aux_fcn{});
        }
        if (functions.empty())
            functions.push_back(first);
        const int labels = shape.entriesPerSection - 2 - 2 * shape.functionsPerSection;
        for (int l = 0; l < labels; ++l) {
            char label[24];
            if (shape.longLabels)
                std::snprintf(label, sizeof label, "label_%07d", n * 1000 + l);
            else
                std::snprintf(label, sizeof label, "L%07d", n * 1000 + l);
            coff.addSymbol(symbolEntry(coff, label, uint32_t(l * 8), int16_t(n), 0, shape.longLabels ? C_EXT : C_LABEL));
        }
        auto &relocs = coff.cRelocInfo[name];
        for (int r = 0; r < RELOCS_PER_SECTION; ++r) {
            reloc entry;
            entry.r_vaddr = uint32_t(r * 2);
            entry.r_symndx = first + uint32_t(next() % uint32_t(shape.entriesPerSection));
            entry.r_type = RELOCT_CALL;
            relocs.push_back(entry);
        }
        auto &lines = coff.cLineInfo[name];
        for (int l = 0; l < LINES_PER_SECTION; ++l) {
            coff_lineno entry;
            entry.l_lnno = uint16_t(l + 1);
            entry.l_paddr = uint32_t(l * 2);
            entry.l_flags = LINENO_HASFCN;
            entry.l_fcnndx = functions[size_t(l) * functions.size() / LINES_PER_SECTION];
            lines.push_back(entry);
        }
    }
    return coff;
}

bool makeFile(const Shape &shape, const std::string &path)
{
    Coff coff = synthetic(shape, path);
    if (!coff.preWrite())
        return false;
    coff.cFileHdr.f_timdat = 0;
    return coff.write();
}

double seconds(Clock::time_point since)
{
    return std::chrono::duration<double>(Clock::now() - since).count();
}

struct ChildRun
{
    bool ok = false;
    long writeCalls = -1;  // write system calls the child made
};

// Runs a program, its standard output sent to `out` (none: inherited), and
// waits; the child's write count is read before it is reaped.
ChildRun run(const std::vector<std::string> &argv, const char *out = nullptr)
{
    ChildRun result;
    pid_t pid = fork();
    if (pid == 0) {
        if (out) {
            int fd = open(out, O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (fd < 0 || dup2(fd, STDOUT_FILENO) < 0)
                _exit(127);
            close(fd);
        }
        std::vector<char *> args;
        for (const auto &a : argv)
            args.push_back(const_cast<char *>(a.c_str()));
        args.push_back(nullptr);
        execvp(args[0], args.data());
        _exit(127);
    }
    siginfo_t info{};
    if (waitid(P_PID, id_t(pid), &info, WEXITED | WNOWAIT) == 0) {
        std::string ioPath = "/proc/" + std::to_string(pid) + "/io";
        if (FILE *io = std::fopen(ioPath.c_str(), "r")) {
            char line[128];
            while (std::fgets(line, sizeof line, io))
                if (std::sscanf(line, "syscw: %ld", &result.writeCalls) == 1)
                    break;
            std::fclose(io);
        }
    }
    int status = 0;
    result.ok = waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return result;
}

// This process's peak resident memory in bytes, from the kernel's
// high-water mark of the current program image.
long peakMemory()
{
    FILE *status = std::fopen("/proc/self/status", "r");
    if (!status)
        return -1;
    char line[256];
    long kib = -1;
    while (std::fgets(line, sizeof line, status))
        if (std::sscanf(line, "VmHWM: %ld kB", &kib) == 1)
            break;
    std::fclose(status);
    return kib * 1024;
}

bool readAndWrite(const std::string &in, const std::string &out)
{
    std::unique_ptr<Coff> coff(Coff::make(in));
    if (!coff)
        return false;
    coff->cName = out;
    return coff->preWrite() && coff->write();
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

long fileSize(const std::string &path)
{
    struct stat info{};
    return stat(path.c_str(), &info) == 0 ? long(info.st_size) : -1;
}

// True when the written file is the input again, but for the time stamp
// (bytes 4 to 7) that preWrite sets; compared a block at a time, so this
// process stays small.
bool sameButTimeStamp(const std::string &in, const std::string &out)
{
    FILE *a = std::fopen(in.c_str(), "rb");
    FILE *b = std::fopen(out.c_str(), "rb");
    bool same = a && b;
    uint64_t at = 0;
    while (same) {
        char x[65536], y[65536];
        const size_t got = std::fread(x, 1, sizeof x, a);
        same = std::fread(y, 1, sizeof y, b) == got;
        for (size_t i = 0; same && i < got; ++i)
            same = x[i] == y[i] || (at + i >= 4 && at + i < 8);
        at += got;
        if (got < sizeof x)
            break;
    }
    if (a)
        std::fclose(a);
    if (b)
        std::fclose(b);
    return same && at >= FILHSZ;
}

bool benchReadWrite(const Shape &shape, const std::string &folder, const std::string &self, int rounds)
{
    const std::string input = folder + "/" + shape.name + ".o", output = folder + "/out.o",
                      copy = folder + "/copy.o";
    // Made by a child: the kernel counts the spawning process's peak into
    // a spawned child's, so this process stays small.
    if (!bench::freshRun({self, "--make", shape.longLabels ? "long" : "mix", input}).ok)
        return false;
    const long size = fileSize(input);
    std::printf("\n%s object: %.2f MB, %d sections of %d bytes, %d symbol-table entries, %d relocations, "
                "%d line numbers\n",
                shape.name, double(size) / 1e6, shape.sections, shape.bytesPerSection,
                shape.sections * shape.entriesPerSection, shape.sections * RELOCS_PER_SECTION,
                shape.sections * LINES_PER_SECTION);

    // Side by side: each round copies with cp, then reads and writes, each
    // a fresh process.
    bench::RunTimes cp, coff, idle;
    for (int round = 0; round < rounds; ++round) {
        const bench::RunTimes c = bench::freshRun({"cp", input, copy});
        const bench::RunTimes r = bench::freshRun({self, "--read-write", input, output});
        const bench::RunTimes i = bench::freshRun({self, "--idle"});
        if (!c.ok || !r.ok || !i.ok)
            return false;
        bench::keepBest(cp, c, round == 0);
        bench::keepBest(coff, r, round == 0);
        bench::keepBest(idle, i, round == 0);
    }
    if (!sameButTimeStamp(input, output)) {
        std::printf("  the written file differs from the input\n");
        return false;
    }
    std::printf("  best of %d rounds      wall ms    CPU ms    peak MB\n", rounds);
    std::printf("  cp                   %8.2f  %8.2f  %8.2f\n", cp.wall * 1e3, cp.cpu * 1e3,
                double(cp.peakKib) / 1024.0);
    std::printf("  read + write         %8.2f  %8.2f  %8.2f\n", coff.wall * 1e3, coff.cpu * 1e3,
                double(coff.peakKib) / 1024.0);
    std::printf("  a run doing nothing  %8.2f  %8.2f  %8.2f\n", idle.wall * 1e3, idle.cpu * 1e3,
                double(idle.peakKib) / 1024.0);
    const double wallRatio = coff.wall / cp.wall, cpuRatio = coff.cpu / cp.cpu;
    const double peakRatio = double(coff.peakKib) * 1024.0 / double(size);
    std::printf("  read + write / cp:   %.2f wall, %.2f CPU (target at most 3)\n", wallRatio, cpuRatio);
    std::printf("  peak / file size:    %.2f, %.2f above the idle process (target at most 2)\n", peakRatio,
                double(coff.peakKib - idle.peakKib) * 1024.0 / double(size));
    std::remove(output.c_str());
    std::remove(copy.c_str());
    return true;
}

void benchModelCopy(int rounds)
{
    Coff model;
    setOptionalHeader(model);
    for (int i = 0; i < 150000; ++i)
        model.addString("string_" + std::to_string(i));
    std::vector<double> times;
    for (int round = 0; round < rounds; ++round) {
        auto start = Clock::now();
        Coff copy(model);
        times.push_back(seconds(start));
        if (copy.cStringTbl.size() != model.cStringTbl.size())
            std::abort();
    }
    std::printf("\ncopy of a model with 150,000 strings: median %.3f ms over %d rounds (target under 1 ms)\n",
                median(times) * 1e3, rounds);
}

bool benchDump(const std::string &folder, int rounds)
{
    const std::string input = folder + "/long-name.o", dump = folder + "/dump.txt";
    const std::string kycoff = std::string(KY_BENCH_BIN_DIR) + "/kycoff";
    std::vector<double> times;
    long writes = -1;
    for (int round = 0; round < rounds; ++round) {
        auto start = Clock::now();
        ChildRun result = run({kycoff, input}, dump.c_str());
        times.push_back(seconds(start));
        if (!result.ok)
            return false;
        writes = result.writeCalls;
    }
    std::printf("\nkycoff on the long-name object: median %.2f ms over %d rounds, %ld write calls, %.2f MB of text\n",
                median(times) * 1e3, rounds, writes, double(fileSize(dump)) / 1e6);
    std::remove(dump.c_str());
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    // Child modes: one read and write, or nothing, for the memory figures.
    if (argc == 4 && std::string(argv[1]) == "--read-write") {
        if (!readAndWrite(argv[2], argv[3]))
            return 1;
        std::printf("%ld\n", peakMemory());
        return 0;
    }
    if (argc == 2 && std::string(argv[1]) == "--idle") {
        std::printf("%ld\n", peakMemory());
        return 0;
    }
    if (argc == 4 && std::string(argv[1]) == "--make") {
        const std::string kind = argv[2];
        return kind == "mix" ? !makeFile(MIX, argv[3]) : kind == "long" ? !makeFile(LONG_NAMES, argv[3]) : 2;
    }
    const int rounds = argc > 1 ? std::max(11, std::atoi(argv[1])) : 15;

    char folder[] = "/tmp/coff-bench-XXXXXX";
    if (!mkdtemp(folder))
        return 1;
    const std::string self = argv[0];
    bool ok = benchReadWrite(MIX, folder, self, rounds) && benchReadWrite(LONG_NAMES, folder, self, rounds);
    if (ok) {
        benchModelCopy(rounds);
        ok = benchDump(folder, rounds);
    }
    std::remove((std::string(folder) + "/mix.o").c_str());
    std::remove((std::string(folder) + "/long-name.o").c_str());
    rmdir(folder);
    return ok ? 0 : 1;
}
