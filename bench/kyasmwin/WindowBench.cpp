// Times the same large source assembled from the command line and from the
// window (started on a pseudo-terminal, Enter pressed on Assemble, quiet so
// that the program ends by itself half a second after the assembly), each
// run a fresh process, interleaved, best of three: the wall time up to the
// status "Assembly Successful." and the CPU time of the whole process.
// Prints both and the window's over the command line's; the window must
// cost under 5% more CPU time: exit status 1 otherwise. Both runs must
// write the same hex file.
//
// The source mixes instructions (one line in four, filling the program
// memory at the most lines), assignments and comments; it is large so that
// the window's own start and end (about 10 ms) weigh little.
//
//   kyasmwin_window_bench [LINES]   (at most 4,000,000, the default)

#include "ProcessTiming.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

const int kRepetitions = 3;

void writeSource(const fs::path &path, long lines)
{
    std::ofstream out(path, std::ios::binary);
    out << "\tPROCESSOR 9N1153\nn = 0\n";
    static const char *const kinds[] = {"\tADDWF 0x20,F\n", "n = n + 1\n", "; one more line\n", "n = n - 1\n"};
    for (long i = 0; i < lines; ++i) {
        if (i % 1000 == 0)
            out << 'L' << i << '\n';
        out << kinds[i % 4];
    }
    out << "\tEND\n";
}

std::string readAll(const fs::path &path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

} // namespace

int main(int argc, char **argv)
{
    long lines = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 4000000;
    if (lines <= 0 || lines > 4000000) {
        std::fprintf(stderr, "usage: kyasmwin_window_bench [LINES]   (1 to 4000000)\n");
        return 2;
    }
    const fs::path built = KY_BENCH_BIN_DIR "/kyasmwin";
    if (access(built.c_str(), X_OK) != 0) {
        std::fprintf(stderr, "needs %s\n", built.c_str());
        return 2;
    }
    // A copy in a folder of its own keeps the window's settings beside it.
    const fs::path root = fs::temp_directory_path() / ("kyasmwin-window-" + std::to_string(getpid()));
    const fs::path line = root / "line";
    const fs::path window = root / "window";
    fs::create_directories(line);
    fs::create_directories(window);
    const fs::path program = window / "kyasmwin";
    fs::copy_file(built, program);
    writeSource(line / "big.asm", lines);
    fs::copy_file(line / "big.asm", window / "big.asm");
    const std::string settings = "[KYASMWIN]\r\nSourceFile=big.asm\r\nListFile=OFF\r\nExtraOptions=/q\r\n";

    std::printf("load average before: %s\n", loadAverage().c_str());
    Timing lineBest, windowBest;
    bool good = true;
    for (int rep = 0; rep < kRepetitions; ++rep) {
        fs::remove(line / "big.HEX");
        fs::remove(window / "big.HEX");
        std::ofstream(window / "Kyrandel.INI", std::ios::binary) << settings;
        sync();
        Timing l = timeProgram({program.string(), "/q", "/l-", "big.asm"}, line.string());
        sync();
        // The wall time ends when the status shows "Assembly Successful."
        // (drawn word by word).
        Timing w = timeTerminalProgram(program.string(), window.string(), "big.asm", "\r", "Successful.", 600);
        if (l.cStatus != 0 || w.cStatus != 0) {
            std::fprintf(stderr, "exit status: command line %d, window %d\n", l.cStatus, w.cStatus);
            good = false;
        }
        const std::string hex = readAll(line / "big.HEX");
        if (hex.empty() || hex != readAll(window / "big.HEX")) {
            std::fprintf(stderr, "the two runs wrote different hex files\n");
            good = false;
        }
        lineBest = best(lineBest, l);
        windowBest = best(windowBest, w);
    }
    std::printf("load average after: %s\n\n", loadAverage().c_str());
    fs::remove_all(root);
    if (!good) {
        std::printf("a run failed: no figures\n");
        return 1;
    }
    const double cpuRatio = windowBest.cCpu / lineBest.cCpu;
    std::printf("%ld source lines, two passes\n", lines);
    std::printf("%-14s %10s %10s\n", "", "wall s", "cpu s");
    std::printf("%-14s %10.3f %10.3f\n", "command line", lineBest.cWall, lineBest.cCpu);
    std::printf("%-14s %10.3f %10.3f\n", "window", windowBest.cWall, windowBest.cCpu);
    std::printf("%-14s %10.3f %10.3f\n", "window / line", windowBest.cWall / lineBest.cWall, cpuRatio);
    const bool holds = cpuRatio < 1.05;
    std::printf("%s\n", holds ? "under 5%: target holds" : "target missed");
    return holds ? 0 : 1;
}
