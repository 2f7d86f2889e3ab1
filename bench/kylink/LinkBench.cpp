// Times whole links as fresh processes, the way a user runs them: kylink
// against GNU ld, lld (one thread) and gold on inputs of equal counts, side
// by side in one run:
//
//   - kylink: N objects for the byte-addressed family, each with 10 code
//     sections, 100 symbols (10 definitions, 40 labels, 50 references) and
//     50 relocations, and a library of N/4 members of the same shape that
//     the objects pull in whole;
//   - the others: the same numbers of ELF objects, sections, symbols and
//     relocations, assembled by as, the members put in an archive by ar.
//
// Every linker runs at N/2 and at N, the rounds interleaved; each figure is
// the best of the rounds: CPU time (user + system), wall time and peak
// resident memory, all taken from the kernel when the child is reaped.
// Exit status 1 when kylink takes more than 0.8 times the CPU time of the
// faster of lld and gold at N, or more than 2.2 times its own time at N/2.
//
//   link_bench [objects (2000)] [rounds (5)] [--keep]
//   link_bench --make <objects> <folder>   writes the inputs of one size
//
// With --keep the input folders stay, for profiling. The inputs are written
// by a child, so this process stays small: the kernel counts the spawning
// process's peak into a spawned child's.

#include "../support/FreshRun.h"
#include "ArFile.h"
#include "Coff.h"
#include "UtError.h"
#include "reloctype.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr int sectionsPerObject = 10;
constexpr int labelsPerSection = 4;
constexpr int relocsPerSection = 5;
constexpr int libraryRefsPerObject = 10;  // of the 50 references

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

bool run(const std::vector<std::string> &args, const std::string &folder)
{
    return bench::freshRun(args, folder).ok;
}

// Writes both sides' inputs for `objects` objects into `folder`.
bool makeInputs(int objects, const std::string &folder)
{
    const int members = objects / 4;
    const std::string dir = folder + "/";
    for (int i = 0; i < objects; ++i) {
        std::unique_ptr<Coff> coff = makeObject('o', i, objects, members);
        coff->cName = dir + coff->cName;
        if (!coff->preWrite() || !coff->write())
            return false;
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
    std::ofstream(dir + "app.lkr") << "LIBPATH .\nCODEPAGE NAME=rom START=0x0 END=0x1FFFFF\n";

    std::vector<std::string> memberFiles;
    for (char kind : {'o', 'm'})
        for (int i = 0; i < (kind == 'o' ? objects : members); ++i) {
            const std::string base = name(kind, i, 0);
            std::ofstream(dir + base + ".s") << makeSource(kind, i, objects, members);
            if (!run({"as", "-o", base + "-elf.o", base + ".s"}, folder))
                return false;
            std::filesystem::remove(dir + base + ".s");
            if (kind == 'm')
                memberFiles.push_back(base + "-elf.o");
        }
    std::vector<std::string> ar = {"ar", "rcs", "app.a"};
    ar.insert(ar.end(), memberFiles.begin(), memberFiles.end());
    return run(ar, folder);
}

struct Tool
{
    const char *name;
    std::vector<std::string> command;  // without the inputs
    bool elf;
};

// The command line of one linker on the inputs of `objects` objects.
std::vector<std::string> commandLine(const Tool &linker, int objects)
{
    std::vector<std::string> args = linker.command;
    for (int i = 0; i < objects; ++i)
        args.push_back(name('o', i, 0) + (linker.elf ? "-elf.o" : ".o"));
    args.push_back(linker.elf ? "app.a" : "app.lib");
    return args;
}

struct Size
{
    int objects;
    std::string folder;
};

} // namespace

int main(int argc, char **argv)
{
    Error::quiet(true);
    if (argc == 4 && std::string(argv[1]) == "--make")
        return makeInputs(std::atoi(argv[2]), argv[3]) ? 0 : 1;
    const int objects = argc > 1 ? std::max(8, std::atoi(argv[1])) : 2000;
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    const bool keep = argc > 3 && std::string(argv[3]) == "--keep";
    const std::string kylink = std::string(KY_BENCH_BIN_DIR) + "/kylink";

    const std::vector<Tool> linkers = {
        {"kylink", {kylink, "/q", "/o", "app.out", "app.lkr"}, false},
        {"ld", {"ld", "-o", "app.elf", "-e", "f0_0"}, true},
        {"lld", {"ld.lld", "--threads=1", "-o", "app.elf", "-e", "f0_0"}, true},
        {"gold", {"ld.gold", "-o", "app.elf", "-e", "f0_0"}, true},
    };
    std::vector<Size> sizes = {{objects / 2, {}}, {objects, {}}};
    std::cout << "writing inputs..." << std::endl;
    for (Size &size : sizes) {
        char pattern[] = "/tmp/link-bench-XXXXXX";
        if (!mkdtemp(pattern)) {
            std::cerr << "cannot make a folder for the inputs\n";
            return 2;
        }
        size.folder = pattern;
        if (!run({argv[0], "--make", std::to_string(size.objects), size.folder}, {})) {
            std::cerr << "cannot write the inputs (as, ar, ld.lld and ld.gold must be installed)\n";
            return 2;
        }
    }

    // best[size][linker]; the rounds interleave every link, so a change in
    // the machine's load touches all of them alike.
    std::vector<std::vector<bench::RunTimes>> best(sizes.size(), std::vector<bench::RunTimes>(linkers.size()));
    bool failed = false;
    for (int r = 0; r < rounds && !failed; ++r)
        for (size_t s = 0; s < sizes.size(); ++s)
            for (size_t l = 0; l < linkers.size(); ++l) {
                const bench::RunTimes t =
                    bench::freshRun(commandLine(linkers[l], sizes[s].objects), sizes[s].folder);
                if (!t.ok) {
                    std::cerr << linkers[l].name << " failed on " << sizes[s].objects << " objects\n";
                    failed = true;
                }
                bench::keepBest(best[s][l], t, r == 0);
            }
    if (keep) {
        std::cout << "inputs kept in " << sizes[0].folder << " and " << sizes[1].folder << '\n';
    } else {
        for (const Size &size : sizes)
            std::filesystem::remove_all(size.folder);
    }
    if (failed)
        return 2;

    std::printf("per object and member: %d sections, %d symbols, %d relocations; fresh processes, best of %d\n",
                sectionsPerObject, sectionsPerObject * (1 + labelsPerSection + relocsPerSection),
                sectionsPerObject * relocsPerSection, rounds);
    std::printf("%-7s %7s %7s %10s %10s %10s\n", "linker", "objects", "members", "CPU ms", "wall ms", "peak MB");
    for (size_t s = 0; s < sizes.size(); ++s)
        for (size_t l = 0; l < linkers.size(); ++l)
            std::printf("%-7s %7d %7d %10.1f %10.1f %10.1f\n", linkers[l].name, sizes[s].objects,
                        sizes[s].objects / 4, best[s][l].cpu * 1e3, best[s][l].wall * 1e3,
                        double(best[s][l].peakKib) / 1024.0);
    std::printf("growth for twice the input (CPU):");
    for (size_t l = 0; l < linkers.size(); ++l)
        std::printf("  %s %.2f", linkers[l].name, best[1][l].cpu / best[0][l].cpu);
    std::printf("\n");
    const size_t lld = 2, gold = 3;
    for (size_t s = 0; s < sizes.size(); ++s) {
        const double faster = std::min(best[s][lld].cpu, best[s][gold].cpu);
        std::printf("%5d objects, kylink CPU / faster of lld and gold: %.2f; / ld: %.2f; wall / faster: %.2f\n",
                    sizes[s].objects, best[s][0].cpu / faster, best[s][0].cpu / best[s][1].cpu,
                    best[s][0].wall / std::min(best[s][lld].wall, best[s][gold].wall));
    }
    const double growth = best[1][0].cpu / best[0][0].cpu;
    const double ratio = best[1][0].cpu / std::min(best[1][lld].cpu, best[1][gold].cpu);
    std::printf("kylink: growth %.2f (target at most 2.2), CPU / faster %.2f (target at most 0.8): %s\n", growth,
                ratio, growth <= 2.2 && ratio <= 0.8 ? "met" : "NOT met");
    return growth <= 2.2 && ratio <= 0.8 ? 0 : 1;
}
