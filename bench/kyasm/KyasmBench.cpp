// Times whole assemblies by kyasmwin against GNU as for x86-64 on sources
// generated from one seed and one list of abstract lines, at 200,000 and at
// 400,000 lines: kyasmwin absolute (LST, ERR, COD, HEX) and object mode
// (LST, ERR, .O) against as with a listing and an object file, and the same
// with listings off on both sides. The runs are interleaved, so both sides
// meet the same load, and each starts once the files of the one before are
// on the disk; each time is the best of five. After every run it
// checks that neither side reported an error and that both wrote their
// files. Exit status 1 when kyasmwin is not twice as fast as as in lines
// per second at 200,000 lines, or when 400,000 lines take more than 2.2
// times as long as 200,000.
//
//   kyasm_bench [--keep FOLDER]         run the benchmark
//   kyasm_bench --generate FOLDER LINES write the three sources and stop

#include "../support/FreshRun.h"
#include "SourceGen.h"

#include "SearchPath.h"
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

const uint64_t kSeed = 0x6B7961736DULL;
const int32_t kRepetitions = 5;
const uint64_t kSizes[] = {200000, 400000};

// The assembler for x86-64: the cross one, or the host's own on amd64.
std::string findGas()
{
    std::string gas = findOnPath("x86_64-linux-gnu-as");
#if defined(__x86_64__)
    if (gas.empty())
        gas = findOnPath("as");
#endif
    return gas;
}

std::string loadAverage()
{
    std::ifstream in("/proc/loadavg");
    std::string one, five, fifteen;
    in >> one >> five >> fifteen;
    return one.empty() ? "unknown" : one + " " + five + " " + fifteen;
}

struct RunResult
{
    double cSeconds = -1;
    int cStatus = -1;
};

// Runs the program in the folder, its output kept in run.out and run.err.
RunResult timeRun(const std::vector<std::string> &args, const std::filesystem::path &folder)
{
    const bench::RunTimes run = bench::freshRun(args, folder.string(), (folder / "run.out").string(),
                                                (folder / "run.err").string());
    RunResult result;
    if (run.status < 0)
        return result;
    result.cSeconds = run.wall;
    result.cStatus = run.status;
    return result;
}

uintmax_t sizeOf(const std::filesystem::path &path)
{
    std::error_code ec;
    uintmax_t size = std::filesystem::file_size(path, ec);
    return ec ? std::numeric_limits<uintmax_t>::max() : size;
}

// One thing timed: a side, its mode and whether it writes a listing.
struct Case
{
    std::string cName;
    Flavour cFlavour;
    bool cListing;
    std::vector<std::string> cArgs;
    std::vector<std::string> cOutputs;  // must exist and be non-empty
    std::vector<std::string> cEmpty;    // must exist and be empty (no report)
    std::vector<std::string> cAbsent;   // must not be written
    double cBest[std::size(kSizes)];
};

std::vector<Case> makeCases(const std::string &kyasm, const std::string &gas)
{
    std::vector<Case> cases;
    for (bool listing : {true, false}) {
        std::vector<std::string> listArgs = listing ? std::vector<std::string>{} : std::vector<std::string>{"/L-"};
        Case absolute{"kyasmwin absolute", Flavour::Absolute, listing, {kyasm, "/Q"}, {"bench.COD", "bench.HEX"},
                      {"bench.ERR"}, {}, {}};
        Case object{"kyasmwin object", Flavour::Object, listing, {kyasm, "/Q", "/O"}, {"bench.O"}, {"bench.ERR"},
                    {"bench.COD", "bench.HEX"}, {}};
        for (Case *c : {&absolute, &object}) {
            c->cArgs.insert(c->cArgs.end(), listArgs.begin(), listArgs.end());
            c->cArgs.push_back("bench.asm");
            (listing ? c->cOutputs : c->cAbsent).push_back("bench.LST");
        }
        Case as{"as", Flavour::Gas, listing, {gas}, {"bench.o"}, {"run.err"}, {}, {}};
        if (listing) {
            as.cArgs.push_back("-al=bench.lst");
            as.cOutputs.push_back("bench.lst");
        } else {
            as.cAbsent.push_back("bench.lst");
        }
        as.cArgs.insert(as.cArgs.end(), {"-o", "bench.o", "bench.s"});
        cases.push_back(absolute);
        cases.push_back(object);
        cases.push_back(as);
    }
    return cases;
}

std::filesystem::path caseFolder(const std::filesystem::path &root, uint64_t lines, Flavour flavour)
{
    static const char *const names[] = {"absolute", "object", "gas"};
    return root / std::to_string(lines) / names[static_cast<int>(flavour)];
}

// One timed run with its checks; false (and a note) when a check fails.
bool runCase(const Case &c, const std::filesystem::path &folder, double &seconds)
{
    for (const auto *list : {&c.cOutputs, &c.cEmpty, &c.cAbsent})
        for (const std::string &name : *list)
            std::filesystem::remove(folder / name);
    // The files the last run wrote (a listing of tens of megabytes) go to
    // the disk now, not while this run is timed.
    sync();
    RunResult result = timeRun(c.cArgs, folder);
    bool good = result.cStatus == 0;
    if (!good)
        std::fprintf(stderr, "%s (%s): exit status %d\n", c.cName.c_str(), folder.c_str(), result.cStatus);
    for (const std::string &name : c.cOutputs)
        if (uintmax_t size = sizeOf(folder / name); size == 0 || size == std::numeric_limits<uintmax_t>::max()) {
            std::fprintf(stderr, "%s: %s was not written\n", c.cName.c_str(), (folder / name).c_str());
            good = false;
        }
    for (const std::string &name : c.cEmpty)
        if (sizeOf(folder / name) != 0) {
            std::fprintf(stderr, "%s: %s reports something\n", c.cName.c_str(), (folder / name).c_str());
            good = false;
        }
    for (const std::string &name : c.cAbsent)
        if (std::filesystem::exists(folder / name)) {
            std::fprintf(stderr, "%s: %s was written\n", c.cName.c_str(), (folder / name).c_str());
            good = false;
        }
    seconds = result.cSeconds;
    return good;
}

int generateOnly(const std::filesystem::path &folder, uint64_t lines)
{
    Program program = generateProgram(kSeed, lines);
    for (Flavour flavour : {Flavour::Absolute, Flavour::Object, Flavour::Gas})
        writeProgram(program, flavour, caseFolder(folder, lines, flavour));
    std::printf("%llu lines in %zu files written below %s\n", static_cast<unsigned long long>(program.lineCount()),
                program.cFiles.size(), (folder / std::to_string(lines)).c_str());
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() == 3 && args[0] == "--generate")
        return generateOnly(args[1], std::strtoull(args[2].c_str(), nullptr, 10));
    std::filesystem::path root;
    bool keep = false;
    if (args.size() == 2 && args[0] == "--keep") {
        root = args[1];
        keep = true;
    } else if (args.empty()) {
        root = std::filesystem::temp_directory_path() / ("kyasm-bench-" + std::to_string(getpid()));
    } else {
        std::fprintf(stderr, "usage: kyasm_bench [--keep FOLDER] | --generate FOLDER LINES\n");
        return 2;
    }
    std::string kyasm = KY_BENCH_BIN_DIR "/kyasmwin";
    std::string gas = findGas();
    if (access(kyasm.c_str(), X_OK) != 0 || gas.empty()) {
        std::fprintf(stderr, "needs %s and x86_64-linux-gnu-as\n", kyasm.c_str());
        return 2;
    }

    std::vector<Case> cases = makeCases(kyasm, gas);
    bool good = true;
    std::printf("load average before: %s\n", loadAverage().c_str());
    for (size_t s = 0; s < std::size(kSizes); ++s) {
        Program program = generateProgram(kSeed, kSizes[s]);
        for (Flavour flavour : {Flavour::Absolute, Flavour::Object, Flavour::Gas})
            writeProgram(program, flavour, caseFolder(root, kSizes[s], flavour));
        for (Case &c : cases)
            c.cBest[s] = std::numeric_limits<double>::max();
        for (int32_t rep = 0; rep < kRepetitions; ++rep)
            for (Case &c : cases) {
                double seconds = 0;
                good = runCase(c, caseFolder(root, kSizes[s], c.cFlavour), seconds) && good;
                c.cBest[s] = std::min(c.cBest[s], seconds);
            }
        std::printf("load average after %llu lines: %s\n", static_cast<unsigned long long>(kSizes[s]),
                    loadAverage().c_str());
    }
    if (!keep)
        std::filesystem::remove_all(root);
    if (!good) {
        std::printf("a run failed: no figures\n");
        return 1;
    }

    bool targets = true;
    std::printf("\n%-8s %-18s %-8s %10s %12s %10s %12s %8s\n", "lines", "kyasmwin mode", "listing", "kyasm s",
                "kyasm l/s", "as s", "as l/s", "ratio");
    for (size_t s = 0; s < std::size(kSizes); ++s)
        for (size_t i = 0; i < cases.size(); i += 3)
            for (size_t k = i; k < i + 2; ++k) {
                const Case &ky = cases[k];
                const Case &as = cases[i + 2];
                double lines = static_cast<double>(kSizes[s]);
                double ratio = as.cBest[s] / ky.cBest[s];
                std::printf("%-8llu %-18s %-8s %10.3f %12.0f %10.3f %12.0f %8.2f\n",
                            static_cast<unsigned long long>(kSizes[s]), ky.cName.c_str() + 9,
                            ky.cListing ? "on" : "off", ky.cBest[s], lines / ky.cBest[s], as.cBest[s],
                            lines / as.cBest[s], ratio);
                if (s == 0 && ratio < 2.0)
                    targets = false;
            }
    std::printf("\ntime of %llu lines over time of %llu lines\n", static_cast<unsigned long long>(kSizes[1]),
                static_cast<unsigned long long>(kSizes[0]));
    for (const Case &c : cases) {
        double scale = c.cBest[1] / c.cBest[0];
        std::printf("  %-18s listing %-4s %6.2f\n", c.cName.c_str(), c.cListing ? "on" : "off", scale);
        if (c.cFlavour != Flavour::Gas && scale > 2.2)
            targets = false;
    }
    std::printf("%s\n", targets ? "targets hold" : "targets missed");
    return targets ? 0 : 1;
}
