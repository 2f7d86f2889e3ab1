// Times object-mode assemblies of sources with 10,000, 20,000 and 40,000
// one-word CODE sections, each run a fresh process, best of three, and
// prints each time and its ratio to the run with half as many sections.
// Twice the sections must cost at most 2.2 times the CPU time: exit status
// 1 otherwise. (Past 32,767 sections the object file cannot number them:
// such a run may end in an error, and is timed all the same.)
//
//   kyasmwin_sections_bench [SECTIONS...]

#include "ProcessTiming.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

const int kRepetitions = 3;

void writeSource(const std::string &path, long sections)
{
    std::ofstream out(path, std::ios::binary);
    out << "\tPROCESSOR 9N1153\n";
    for (long i = 0; i < sections; ++i)
        out << 'S' << i << " CODE\n\tNOP\n";
    out << "\tEND\n";
}

} // namespace

int main(int argc, char **argv)
{
    std::vector<long> sizes;
    for (int i = 1; i < argc; ++i)
        sizes.push_back(std::strtol(argv[i], nullptr, 10));
    if (sizes.empty())
        sizes = {10000, 20000, 40000};
    const std::string kyasm = KY_BENCH_BIN_DIR "/kyasmwin";
    if (access(kyasm.c_str(), X_OK) != 0) {
        std::fprintf(stderr, "needs %s\n", kyasm.c_str());
        return 2;
    }
    const std::filesystem::path root =
        std::filesystem::temp_directory_path() / ("kyasmwin-sections-" + std::to_string(getpid()));
    std::filesystem::create_directories(root);

    std::printf("load average before: %s\n", loadAverage().c_str());
    std::vector<Timing> times;
    for (long sections : sizes) {
        const std::string name = "scn" + std::to_string(sections);
        writeSource((root / (name + ".asm")).string(), sections);
        Timing fastest;
        for (int rep = 0; rep < kRepetitions; ++rep) {
            sync();
            fastest = best(fastest, timeProgram({kyasm, "/q", "/o", name + ".asm"}, root.string()));
        }
        times.push_back(fastest);
    }
    std::printf("load average after: %s\n\n", loadAverage().c_str());
    std::filesystem::remove_all(root);

    bool holds = true;
    std::printf("%10s %8s %10s %10s %10s %10s\n", "sections", "status", "wall s", "cpu s", "wall x", "cpu x");
    for (size_t i = 0; i < sizes.size(); ++i) {
        const Timing &t = times[i];
        if (t.cWall < 0) {
            std::printf("%10ld did not run\n", sizes[i]);
            holds = false;
            continue;
        }
        std::printf("%10ld %8d %10.3f %10.3f", sizes[i], t.cStatus, t.cWall, t.cCpu);
        if (i > 0 && times[i - 1].cWall > 0 && times[i - 1].cCpu > 0) {
            const double wallRatio = t.cWall / times[i - 1].cWall;
            const double cpuRatio = t.cCpu / times[i - 1].cCpu;
            const double scale = static_cast<double>(sizes[i]) / static_cast<double>(sizes[i - 1]);
            std::printf(" %10.2f %10.2f", wallRatio, cpuRatio);
            if (cpuRatio > 1.1 * scale)
                holds = false;
        }
        std::printf("\n");
    }
    std::printf("%s\n", holds ? "near-linear: target holds" : "target missed");
    return holds ? 0 : 1;
}
