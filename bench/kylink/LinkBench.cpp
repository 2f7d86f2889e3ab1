// Times whole links by kylink against GNU ld on inputs of equal counts,
// side by side in one run:
//
//   - kylink: N objects for the byte-addressed family, each with 10 code
//     sections, 100 symbols (10 definitions, 40 labels, 50 references) and
//     50 relocations, and a library of N/4 members of the same shape that
//     the objects pull in whole;
//   - ld: the same numbers of ELF objects, sections, symbols and
//     relocations, assembled by as, the members put in an archive by ar.
//
// kylink runs at N/2 and N, so the growth for twice the input shows; ld at
// N. Exit status 1 when doubling the input costs kylink more than 2.5 times
// the time, or when kylink takes half of ld's time or more.
//
//   link_bench [objects (2000)] [rounds (5)] [--keep]
//
// With --keep the input folders stay, for profiling.

#include "ArFile.h"
#include "Coff.h"
#include "UtError.h"
#include "reloctype.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace {

constexpr int sectionsPerObject = 10;
constexpr int labelsPerSection = 4;
constexpr int relocsPerSection = 5;
constexpr int libraryRefsPerObject = 10;  // of the 50 references

// Runs the program with its output thrown away; the wall time in seconds, or
// a negative value when it failed.
double timeRun(const std::vector<std::string> &args, const std::string &folder)
{
    std::vector<char *> argv;
    for (const std::string &a : args)
        argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    const auto stop = std::chrono::steady_clock::now();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return -1;
    return std::chrono::duration<double>(stop - start).count();
}

std::string name(char kind, int object, int k)
{
    std::string text(1, kind);
    text += std::to_string(object);
    text += '_';
    text += std::to_string(k);
    return text;
}

// One input of the kylink side: "o" objects define f<i>_<k>, library
// members ("m") define g<i>_<k>. Each section's first five words take the
// low byte of a function of another input.
std::unique_ptr<Coff> makeObject(char kind, int index, int objects, int members)
{
    auto coff = std::make_unique<Coff>();
    coff->cName = name(kind, index, 0) + ".o";
    coff->cFileHdr.f_magic = COFF_MAGIC;
    coff->cFileHdr.f_opthdr = OPTHSZ;
    coff->cOptHdr.magic = OPTMAGIC;
    coff->cOptHdr.vstamp = OPTVSTAMP;
    coff->cOptHdr.proc_type = 0x1584;
    coff->cOptHdr.rom_width_bits = 8;
    coff->cOptHdr.ram_width_bits = 8;
    const char def = kind == 'o' ? 'f' : 'g';
    const auto symbol = [&](const std::string &text, uint32_t value, int16_t section, int8_t sclass) {
        syment entry;
        if (text.size() > SYMNMLEN)
            coff->addString(text);
        Coff::setName(entry, coff->cStringTbl, text);
        entry.n_value = value;
        entry.n_scnum = section;
        entry.n_sclass = sclass;
        return coff->addSymbol(entry);
    };
    std::vector<uint8_t> words;
    for (int w = 0; w < 8; ++w) {
        words.push_back(0x00);
        words.push_back(0x0E);  // MOVLW 0
    }
    for (int k = 0; k < sectionsPerObject; ++k) {
        const std::string scn = name(kind == 'o' ? 's' : 't', index, k);
        scnhdr header;
        if (scn.size() > SYMNMLEN)
            coff->addString(scn);
        Coff::setName(header, coff->cStringTbl, scn);
        header.s_flags = STYP_TEXT;
        coff->cScnNum[k + 1] = scn;
        coff->cScnHdr[scn] = header;
        coff->cRawData[scn] = Data(uint32_t(words.size()), reinterpret_cast<const char *>(words.data()));
        symbol(name(def, index, k), 0, int16_t(k + 1), C_EXT);
        for (int l = 0; l < labelsPerSection; ++l)
            symbol(name('l', index, k * labelsPerSection + l), uint32_t(2 * l + 2), int16_t(k + 1), C_LABEL);
    }
    for (int k = 0; k < sectionsPerObject; ++k)
        for (int r = 0; r < relocsPerSection; ++r) {
            // References from objects: 40 to other objects, 10 to members;
            // members refer to objects.
            const int n = k * relocsPerSection + r;
            std::string target;
            if (kind == 'o' && n < libraryRefsPerObject)
                target = name('g', (index + n) % members, k);
            else
                target = name('f', (index + 1 + n) % objects, k);
            ::reloc entry;
            entry.r_vaddr = uint32_t(2 * r);
            entry.r_symndx = symbol(target, 0, N_UNDEF, C_EXT);
            entry.r_type = RELOCT_LOW;
            coff->cRelocInfo[coff->cScnNum[k + 1]].push_back(entry);
        }
    return coff;
}

// The same input as assembler text for x86-64: 8-byte data words in place
// of program words.
std::string makeSource(char kind, int index, int objects, int members)
{
    const char def = kind == 'o' ? 'f' : 'g';
    std::string text;
    for (int k = 0; k < sectionsPerObject; ++k) {
        text += "\t.section .text." + name(kind == 'o' ? 's' : 't', index, k) + ",\"ax\",@progbits\n";
        text += "\t.globl " + name(def, index, k) + "\n" + name(def, index, k) + ":\n";
        for (int r = 0; r < relocsPerSection; ++r) {
            const int n = k * relocsPerSection + r;
            if (r < labelsPerSection && r > 0)
                text += name('l', index, k * labelsPerSection + r - 1) + ":\n";
            const std::string target = kind == 'o' && n < libraryRefsPerObject
                                           ? name('g', (index + n) % members, k)
                                           : name('f', (index + 1 + n) % objects, k);
            text += "\t.quad " + target + "\n";
        }
        text += name('l', index, k * labelsPerSection + labelsPerSection - 1) + ":\n\t.quad 0\n";
    }
    return text;
}

struct Inputs
{
    std::string folder;
    std::vector<std::string> kylinkArgs;
    std::vector<std::string> ldArgs;
};

bool run(const std::vector<std::string> &args, const std::string &folder)
{
    return timeRun(args, folder) >= 0;
}

// Writes both sides' inputs for `objects` objects into a new folder.
bool makeInputs(Inputs &in, int objects, const std::string &kylink, bool withElf)
{
    const int members = objects / 4;
    char pattern[] = "/tmp/link-bench-XXXXXX";
    if (!mkdtemp(pattern))
        return false;
    in.folder = pattern;
    const std::string dir = in.folder + "/";

    in.kylinkArgs = {kylink, "/q", "/o", "app.out", "app.lkr"};
    for (int i = 0; i < objects; ++i) {
        std::unique_ptr<Coff> coff = makeObject('o', i, objects, members);
        const std::string file = coff->cName;
        coff->cName = dir + file;
        if (!coff->preWrite() || !coff->write())
            return false;
        in.kylinkArgs.push_back(file);
    }
    Archive library;
    library.cName = dir + "app.lib";
    for (int m = 0; m < members; ++m) {
        std::unique_ptr<Coff> member = makeObject('m', m, objects, members);
        if (!member->preWrite())
            return false;
        library.addMember(std::move(member));
    }
    if (!library.makeSymbols() || !library.write())
        return false;
    in.kylinkArgs.push_back("app.lib");
    std::ofstream(dir + "app.lkr") << "LIBPATH .\nCODEPAGE NAME=rom START=0x0 END=0x1FFFFF\n";

    if (!withElf)
        return true;
    in.ldArgs = {"/usr/bin/ld", "-o", "app.elf", "-e", "f0_0"};
    std::vector<std::string> memberFiles;
    for (char kind : {'o', 'm'})
        for (int i = 0; i < (kind == 'o' ? objects : members); ++i) {
            const std::string base = name(kind, i, 0);
            std::ofstream(dir + base + ".s") << makeSource(kind, i, objects, members);
            if (!run({"/usr/bin/as", "-o", base + "-elf.o", base + ".s"}, in.folder))
                return false;
            std::filesystem::remove(dir + base + ".s");
            (kind == 'o' ? in.ldArgs : memberFiles).push_back(base + "-elf.o");
        }
    std::vector<std::string> ar = {"/usr/bin/ar", "rcs", "app.a"};
    ar.insert(ar.end(), memberFiles.begin(), memberFiles.end());
    if (!run(ar, in.folder))
        return false;
    in.ldArgs.push_back("app.a");
    return true;
}

double median(std::vector<double> times)
{
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    const int objects = argc > 1 ? std::max(8, std::atoi(argv[1])) : 2000;
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    const bool keep = argc > 3 && std::string(argv[3]) == "--keep";
    const std::string kylink = std::string(KY_BENCH_BIN_DIR) + "/kylink";
    Error::quiet(true);

    Inputs half, full;
    std::cout << "writing inputs..." << std::endl;
    if (!makeInputs(half, objects / 2, kylink, false) || !makeInputs(full, objects, kylink, true)) {
        std::cerr << "cannot write the inputs\n";
        return 2;
    }

    std::vector<double> halfTimes, fullTimes, ldTimes;
    bool failed = false;
    // Interleaved, so a change in machine load touches all three alike.
    for (int r = 0; r < rounds && !failed; ++r) {
        const double a = timeRun(half.kylinkArgs, half.folder);
        const double b = timeRun(full.kylinkArgs, full.folder);
        const double c = timeRun(full.ldArgs, full.folder);
        failed = a < 0 || b < 0 || c < 0;
        halfTimes.push_back(a);
        fullTimes.push_back(b);
        ldTimes.push_back(c);
    }
    if (keep) {
        std::cout << "inputs kept in " << half.folder << " and " << full.folder << '\n';
    } else {
        std::filesystem::remove_all(half.folder);
        std::filesystem::remove_all(full.folder);
    }
    if (failed) {
        std::cerr << "a link failed\n";
        return 2;
    }

    const double h = median(halfTimes), f = median(fullTimes), l = median(ldTimes);
    const int members = objects / 4;
    std::printf("per object and member: %d sections, %d symbols, %d relocations; %d rounds, medians\n",
                sectionsPerObject, sectionsPerObject * (1 + labelsPerSection + relocsPerSection),
                sectionsPerObject * relocsPerSection, rounds);
    std::printf("kylink  %5d objects + %4d-member library  %8.1f ms\n", objects / 2, (objects / 2) / 4, h * 1000);
    std::printf("kylink  %5d objects + %4d-member library  %8.1f ms\n", objects, members, f * 1000);
    std::printf("ld      %5d objects + %4d-member archive  %8.1f ms\n", objects, members, l * 1000);
    std::printf("kylink growth for twice the input: %.2f (target at most 2.5)\n", f / h);
    std::printf("kylink / ld: %.2f (target below 0.5)\n", f / l);
    return f / h <= 2.5 && f / l < 0.5 ? 0 : 1;
}
