// Reads and writes a synthetic object file of about 10 MB (200,000 symbol
// entries, 1,000 sections, 100,000 relocations, 100,000 line numbers) and
// times it against copying the same file with cp, the two measured in turn
// in one run. The peak memory of a run is taken from a fresh process that
// only reads and writes the file, against one that does nothing.
//
//   coff_bench [rounds]

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "Coff.h"
#include "UtError.h"

namespace {

constexpr int SECTIONS = 1000;
constexpr int ENTRIES_PER_SECTION = 200;  // 200,000 symbol-table entries in all
constexpr int FUNCTIONS_PER_SECTION = 40;
constexpr int RELOCS_PER_SECTION = 100;
constexpr int LINES_PER_SECTION = 100;
constexpr int BYTES_PER_SECTION = 3000;

uint32_t addString(Coff &coff, const std::string &text)
{
    uint32_t next = 4;
    if (!coff.cStringTbl.empty()) {
        const auto &last = *coff.cStringTbl.rbegin();
        next = last.first + uint32_t(last.second.size()) + 1;
    }
    coff.cStringTbl.emplace_hint(coff.cStringTbl.end(), next, text);
    return next;
}

void addSymbol(Coff &coff, const std::string &name, uint32_t value, int16_t scnum, uint16_t type, int8_t sclass,
               uint8_t numaux)
{
    syment s;
    if (name.size() > SYMNMLEN) {
        uint32_t offset = addString(coff, name);
        s._n_name[4] = char(offset);
        s._n_name[5] = char(offset >> 8);
        s._n_name[6] = char(offset >> 16);
        s._n_name[7] = char(offset >> 24);
    } else {
        Coff::setName(s, coff.cStringTbl, name);
    }
    s.n_value = value;
    s.n_scnum = scnum;
    s.n_type = type;
    s.n_sclass = sclass;
    s.n_numaux = numaux;
    coff.cSymbolTbl.push_back(s);
    coff.cAuxKind.push_back(0);
}

void addAux(Coff &coff, const syment &aux, int kind)
{
    coff.cSymbolTbl.push_back(aux);
    coff.cAuxKind.push_back(kind);
}

Coff synthetic(const std::string &path)
{
    Coff coff;
    coff.cName = path;
    coff.cFileHdr.f_opthdr = OPTHSZ;
    coff.cOptHdr.magic = OPTMAGIC;
    coff.cOptHdr.vstamp = OPTVSTAMP;
    coff.cOptHdr.proc_type = 0x2550;
    coff.cOptHdr.rom_width_bits = 14;
    coff.cOptHdr.ram_width_bits = 8;
    uint32_t state = 12345;
    auto next = [&state] { return state = state * 1103515245 + 12345; };
    for (int n = 1; n <= SECTIONS; ++n) {
        char name[16];
        std::snprintf(name, sizeof name, ".s%05d", n);
        scnhdr header;
        Coff::setName(header, coff.cStringTbl, name);
        Coff::setScnFlags(header, Coff::text, false, false, false);
        header.s_paddr = header.s_vaddr = uint32_t(n) * BYTES_PER_SECTION;
        coff.cScnNum[n] = name;
        coff.cScnHdr[name] = header;
        Data contents(BYTES_PER_SECTION);
        for (int i = 0; i < BYTES_PER_SECTION; ++i)
            contents.bytes()[i] = static_cast<unsigned char>(next() >> 16);
        coff.cRawData[name] = std::move(contents);

        const uint32_t first = uint32_t(coff.cSymbolTbl.size());
        addSymbol(coff, name, 0, int16_t(n), 0, C_STAT, 1);
        addAux(coff, asSyment(aux_scn{BYTES_PER_SECTION, RELOCS_PER_SECTION, LINES_PER_SECTION}), AUX_SCN);
        std::vector<uint32_t> functions;
        for (int f = 0; f < FUNCTIONS_PER_SECTION; ++f) {
            functions.push_back(uint32_t(coff.cSymbolTbl.size()));
            addSymbol(coff, "function_number_" + std::to_string(n * 100 + f), uint32_t(f * 64), int16_t(n),
                      DT_FCN << 4, C_EXT, 1);
            addAux(coff, asSyment(aux_fcn{}), AUX_FCN);
        }
        for (int l = 0; l < ENTRIES_PER_SECTION - 2 - 2 * FUNCTIONS_PER_SECTION; ++l) {
            char label[16];
            std::snprintf(label, sizeof label, "L%07d", n * 1000 + l);
            addSymbol(coff, label, uint32_t(l * 8), int16_t(n), 0, C_LABEL, 0);
        }
        auto &relocs = coff.cRelocInfo[name];
        for (int r = 0; r < RELOCS_PER_SECTION; ++r) {
            reloc entry;
            entry.r_vaddr = uint32_t(r * 2);
            entry.r_symndx = first + uint32_t(next() % ENTRIES_PER_SECTION);
            entry.r_type = RELOCT_CALL;
            relocs.push_back(entry);
        }
        auto &lines = coff.cLineInfo[name];
        for (int l = 0; l < LINES_PER_SECTION; ++l) {
            coff_lineno entry;
            entry.l_lnno = uint16_t(l + 1);
            entry.l_paddr = uint32_t(l * 2);
            entry.l_flags = LINENO_HASFCN;
            entry.l_fcnndx = functions[size_t(l) * FUNCTIONS_PER_SECTION / LINES_PER_SECTION];
            lines.push_back(entry);
        }
    }
    return coff;
}

using Clock = std::chrono::steady_clock;

double seconds(Clock::time_point since)
{
    return std::chrono::duration<double>(Clock::now() - since).count();
}

// Runs a program and waits; true when it ran and exited with status 0.
bool run(const std::vector<std::string> &argv)
{
    pid_t pid = fork();
    if (pid == 0) {
        std::vector<char *> args;
        for (const auto &a : argv)
            args.push_back(const_cast<char *>(a.c_str()));
        args.push_back(nullptr);
        execvp(args[0], args.data());
        _exit(127);
    }
    int status = 0;
    return waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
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

// Runs this program in one of its child modes, which print their peak.
long childPeak(const std::string &command)
{
    FILE *child = popen(command.c_str(), "r");
    if (!child)
        return -1;
    long peak = -1;
    if (std::fscanf(child, "%ld", &peak) != 1)
        peak = -1;
    return pclose(child) == 0 ? peak : -1;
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
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 15;

    char folder[] = "/tmp/coff-bench-XXXXXX";
    if (!mkdtemp(folder))
        return 1;
    const std::string input = std::string(folder) + "/in.o", output = std::string(folder) + "/out.o",
                      copy = std::string(folder) + "/copy.o";
    {
        Coff coff = synthetic(input);
        if (!coff.preWrite() || !coff.write())
            return 1;
    }
    struct stat info{};
    stat(input.c_str(), &info);
    const double megabytes = double(info.st_size) / 1e6;
    std::printf("object file: %.2f MB, %d sections, %d symbol-table entries, %d relocations, %d line numbers\n",
                megabytes, SECTIONS, SECTIONS * ENTRIES_PER_SECTION, SECTIONS * RELOCS_PER_SECTION,
                SECTIONS * LINES_PER_SECTION);

    // Side by side: each round copies with cp, then reads and writes.
    std::vector<double> cpTimes, coffTimes;
    for (int round = 0; round < rounds; ++round) {
        auto start = Clock::now();
        if (!run({"cp", input, copy}))
            return 1;
        cpTimes.push_back(seconds(start));
        start = Clock::now();
        if (!readAndWrite(input, output))
            return 1;
        coffTimes.push_back(seconds(start));
    }
    const double cpTime = median(cpTimes), coffTime = median(coffTimes);
    std::printf("cp:                 median %8.2f ms over %d rounds\n", cpTime * 1e3, rounds);
    std::printf("read + write:       median %8.2f ms over %d rounds\n", coffTime * 1e3, rounds);
    std::printf("ratio:              %.2f (target below 10)\n", coffTime / cpTime);

    const std::string self = argv[0];
    const long idle = childPeak(self + " --idle");
    const long peak = childPeak(self + " --read-write " + input + " " + output);
    if (idle < 0 || peak < 0)
        return 1;
    std::printf("peak memory:        %.2f MB for a run that reads and writes, %.2f MB for one that does nothing\n",
                double(peak) / 1e6, double(idle) / 1e6);
    std::printf("peak / file size:   %.2f in all, %.2f above the idle process (target below 4)\n",
                double(peak) / double(info.st_size), double(peak - idle) / double(info.st_size));

    std::remove(input.c_str());
    std::remove(output.c_str());
    std::remove(copy.c_str());
    rmdir(folder);
    return 0;
}
